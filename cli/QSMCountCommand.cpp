#include "QSMCountCommand.h"

#include "QSMPlainTextDecoder.h"
#include "QSMUserDefaultsController.h"
#include "TallierModel.h"
#include "TallierStatStringFormatter.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

constexpr auto kUsage = "usage: quillsum-count [--json] [--style long|short] FILE...\n"
                        "Counts words, characters, sentences, lines, hard line breaks, paragraphs and\n"
                        "indented paragraphs of each FILE (- reads UTF-8 text from standard input).\n";

struct Options
{
    bool json = false;
    qint64 style = TallierModel::LongStyle;
    QStringList files;
};

std::optional<Options> parse(const QStringList &arguments, QString *problem)
{
    Options options;
    bool onlyFiles = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        if (onlyFiles || argument == u"-" || !argument.startsWith(u'-')) {
            options.files << argument;
        } else if (argument == u"--") {
            onlyFiles = true;
        } else if (argument == u"--json") {
            options.json = true;
        } else if (argument == u"--style" || argument.startsWith(u"--style=")) {
            const QString value = argument.contains(u'=') ? argument.section(u'=', 1) : arguments.value(++i);
            if (value == u"long") {
                options.style = TallierModel::LongStyle;
            } else if (value == u"short") {
                options.style = TallierModel::ShortStyle;
            } else {
                *problem = QStringLiteral("--style takes long or short");
                return std::nullopt;
            }
        } else {
            *problem = QStringLiteral("unknown option %1").arg(argument);
            return std::nullopt;
        }
    }
    if (options.files.isEmpty()) {
        *problem = QStringLiteral("no file given");
        return std::nullopt;
    }
    return options;
}

QStringList labels(qint64 style, const QSMTallierStats &stats)
{
    using F = TallierStatStringFormatter;
    return {F::formattedWordCountStringForStyle(style, stats.numberOfWords),
            F::formattedCharacterCountStringForStyle(style, stats.numberOfCharacters),
            F::formattedCharacterCountIncludingWhitespaceStringForStyle(
                style, stats.numberOfCharactersIncludingWhitespace),
            F::formattedSentencesCountStringForStyle(style, stats.numberOfSentences),
            F::formattedLineCountStringForStyle(style, stats.numberOfLines),
            F::formattedHardLineBreakCountStringForStyle(style, stats.numberOfHardLineBreaks),
            F::formattedParagraphCountStringForStyle(style, stats.numberOfParagraphs),
            F::formattedIndentedParagraphCountStringForStyle(style, stats.numberOfIndentedParagraphs)};
}

// One JSON object on one line, keys in the order of the figures.
QString jsonLine(const QString &file, bool total, const QSMTallierStats &stats)
{
    const QByteArray quotedFile =
        QJsonDocument(QJsonArray{file}).toJson(QJsonDocument::Compact).chopped(1).mid(1);
    QString line = total ? QStringLiteral("{\"total\":true")
                         : QStringLiteral("{\"file\":%1").arg(QString::fromUtf8(quotedFile));
    const std::pair<const char *, quint64> fields[] = {
        {"words", stats.numberOfWords},
        {"characters", stats.numberOfCharacters},
        {"charactersIncludingWhitespace", stats.numberOfCharactersIncludingWhitespace},
        {"sentences", stats.numberOfSentences},
        {"lines", stats.numberOfLines},
        {"hardLineBreaks", stats.numberOfHardLineBreaks},
        {"paragraphs", stats.numberOfParagraphs},
        {"indentedParagraphs", stats.numberOfIndentedParagraphs}};
    for (const auto &[key, value] : fields)
        line += QStringLiteral(",\"%1\":%2").arg(QLatin1String(key)).arg(value);
    return line + QLatin1Char('}');
}

void print(QTextStream &out, const Options &options, const QString &title, const QSMTallierStats &stats,
           bool total, bool first)
{
    if (options.json) {
        out << jsonLine(title, total, stats) << '\n';
        return;
    }
    if (!first)
        out << '\n';
    out << title << '\n';
    for (const QString &label : labels(options.style, stats))
        out << label << '\n';
}

std::optional<QByteArray> readBytes(const QString &path, QString *error)
{
    QFile file;
    const bool standardInput = path == u"-";
    if (standardInput) {
        if (!file.open(stdin, QIODevice::ReadOnly)) {
            *error = file.errorString();
            return std::nullopt;
        }
    } else {
        file.setFileName(path);
        if (QFileInfo(path).isDir()) {
            *error = QStringLiteral("is a directory");
            return std::nullopt;
        }
        if (!file.open(QIODevice::ReadOnly)) {
            *error = file.errorString();
            return std::nullopt;
        }
    }
    QByteArray bytes = file.read(QSMPlainTextDecoder::kMaximumSize + 1);
    if (bytes.size() > QSMPlainTextDecoder::kMaximumSize) {
        *error = QStringLiteral("the file is too large to count");
        return std::nullopt;
    }
    return bytes;
}

} // namespace

std::optional<QSMTallierStats> QSMCountCommand::figuresOfFile(const QString &path, QString *error)
{
    const auto bytes = readBytes(path, error);
    if (!bytes)
        return std::nullopt;
    const auto text = path == u"-" ? std::optional<QString>(QString::fromUtf8(*bytes))
                                   : QSMPlainTextDecoder::decode(*bytes, error);
    if (!text)
        return std::nullopt;
    TallierModel model;
    model.setAttributedStringToCount(QSMAttributedString(*text));
    return model.statsRepresentation();
}

QSMCountCommand::Status QSMCountCommand::run(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    if (arguments.contains(u"--help"_qs) || arguments.contains(u"-h"_qs)) {
        out << kUsage;
        return Status::Success;
    }
    QString problem;
    const auto options = parse(arguments, &problem);
    if (!options) {
        err << "quillsum-count: " << problem << '\n' << kUsage;
        return Status::BadUsage;
    }

    QSMUserDefaultsController::configureUserDefaultsOnApplicationLaunch();
    Status status = Status::Success;
    QSMTallierStats total;
    bool first = true;
    for (const QString &path : options->files) {
        QString error;
        const auto stats = figuresOfFile(path, &error);
        if (!stats) {
            out.flush();
            err << "quillsum-count: " << path << ": " << error << '\n';
            err.flush();
            status = Status::SomeFilesFailed;
            continue;
        }
        total += *stats;
        print(out, *options, path, *stats, false, first);
        first = false;
        out.flush();
    }
    if (options->files.size() >= 2)
        print(out, *options, QStringLiteral("Total of all documents"), total, true, first);
    return status;
}
