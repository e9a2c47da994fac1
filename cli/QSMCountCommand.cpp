/*
 * Implements the command-line counter. Arguments are parsed into Options. Each named file, or
 * standard input for "-", is turned into the eight figures, and each result is printed either as
 * label lines from a TallierModel or as one JSON object per line. Standard input is read in steps
 * under a size limit and a binary check, then decoded as plain text and counted. Files that
 * succeed add to a running total, printed last. Failures go to the error stream, and the returned
 * status records whether any file failed.
 */
#include "QSMCountCommand.h"

#include "QSMDocumentFigures.h"
#include "QSMDocumentImporter.h"
#include "QSMFigureCounting.h"
#include "QSMPlainTextDecoder.h"
#include "QSMUserDefaultsController.h"
#include "TallierModel.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

constexpr auto kUsage = "usage: quillsum-count [--json] [--style long|short] FILE...\n"
                        "Counts words, characters, sentences, lines, hard line breaks, paragraphs and\n"
                        "indented paragraphs of each FILE (- reads text from standard input).\n";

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
        // "-" and any word not starting with '-' are files; after "--" every argument is a file,
        // so "-- --json" counts a file named "--json".
        if (onlyFiles || argument == u"-" || !argument.startsWith(u'-')) {
            options.files << argument;
        } else if (argument == u"--") {
            onlyFiles = true;
        } else if (argument == u"--json") {
            options.json = true;
        } else if (argument == u"--style" || argument.startsWith(u"--style=")) {
            // "--style=short" takes the text after the first '='; "--style short" consumes the
            // next argument, and with none left value() gives an empty string, which falls to the
            // error branch.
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
    // Options alone, such as just "--json", are a usage error.
    if (options.files.isEmpty()) {
        *problem = QStringLiteral("no file given");
        return std::nullopt;
    }
    return options;
}

// A throwaway model in the chosen style is filled with the stats, and its formatted strings become
// the printed lines.
QStringList labels(qint64 style, const QSMTallierStats &stats)
{
    TallierModel model;
    model.setFormattedStringStyle(style);
    model.updateModelWithPrepopulatedStats(stats);
    return model.formattedStrings();
}

// One JSON object on one line, keys in the order of the figures.
QString jsonLine(const QString &file, bool total, const QSMTallierStats &stats)
{
    // The name is JSON-escaped by wrapping it in a one-element array, serialising compactly and
    // cutting the brackets: a"b becomes ["a\"b"], then "a\"b".
    const QByteArray quotedFile =
        QJsonDocument(QJsonArray{file}).toJson(QJsonDocument::Compact).chopped(1).mid(1);
    // The total carries "total":true instead of a "file" key, so it cannot be mistaken for a file
    // named like the title.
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
    // JSON output has no titles or blank separators, only one line per counted file.
    if (options.json) {
        out << jsonLine(title, total, stats) << '\n';
        return;
    }
    // A blank line separates blocks. Because first stays true past failed files, a failure before
    // the first success adds no leading blank line.
    if (!first)
        out << '\n';
    out << title << '\n';
    for (const QString &label : labels(options.style, stats))
        out << label << '\n';
}

// Everything on the descriptor up to its end, read in steps; none when it is more than a file may
// hold, or when its first bytes already show binary data.
std::optional<QByteArray> readToEnd(int descriptor, QString *error)
{
    // The buffer grows by 1 MiB before each read and shrinks back to what read returned.
    constexpr qsizetype step = 1024 * 1024;
    QByteArray bytes;
    bool startChecked = false;
    for (;;) {
        // Checked at the top of each pass, so input is refused as soon as what was read passes the
        // limit, before reading further.
        if (bytes.size() > QSMDocumentImporter::kMaximumFileSize) {
            *error = QStringLiteral("the text is larger than %1 MB")
                         .arg(QSMDocumentImporter::kMaximumFileSize >> 20);
            return std::nullopt;
        }
        const qsizetype before = bytes.size();
        bytes.resize(before + step);
        const ssize_t got = ::read(descriptor, bytes.data() + before, size_t(step));
        // A read interrupted by a signal is retried after dropping the unused room.
        if (got < 0 && errno == EINTR) {
            bytes.resize(before);
            continue;
        }
        if (got < 0) {
            *error = QString::fromLocal8Bit(std::strerror(errno));
            return std::nullopt;
        }
        bytes.resize(before + got);
        // The binary check runs once: on the first read that brings the total to 64 KiB, or, for
        // shorter input, when read reports its end (even with zero bytes).
        if (!startChecked && (got == 0 || bytes.size() >= 64 * 1024)) {
            startChecked = true;
            if (QSMPlainTextDecoder::startLooksBinary(bytes)) {
                *error = QStringLiteral("the input holds binary data, not text");
                return std::nullopt;
            }
        }
        // A read of 0 bytes marks the end of input.
        if (got == 0)
            return bytes;
    }
}

std::optional<QSMTallierStats> figuresOfStandardInput(QString *error)
{
    const auto bytes = readToEnd(STDIN_FILENO, error);
    if (!bytes)
        return std::nullopt;
    // Decoded as a plain-text file is: byte order marks, UTF-16, Windows-1252.
    const auto text = QSMPlainTextDecoder::decode(*bytes, error);
    if (!text)
        return std::nullopt;
    // Standard input is counted as bare text, without character or paragraph formats.
    return QSMFigureCounting::statsOfAttributedString(QSMAttributedString(*text));
}

} // namespace

std::optional<QSMTallierStats> QSMCountCommand::figuresOfFile(const QString &path, QString *error)
{
    if (path == u"-")
        return figuresOfStandardInput(error);
    // An empty reason means the path can be reached; any other text becomes the error.
    if (const QString reason = QSMDocumentImporter::reasonPathCannotBeReached(path); !reason.isEmpty()) {
        *error = reason;
        return std::nullopt;
    }
    // Directories pass here as well as regular files; only what is neither, such as a FIFO or
    // device, is refused.
    if (const QFileInfo info(path); !info.isFile() && !info.isDir()) {
        // A pipe or a device never ends, or is not a document.
        *error = QStringLiteral("not a regular file");
        return std::nullopt;
    }
    // The path is made absolute before it becomes a file URL.
    return QSMDocumentFigures::statsOfURL(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()),
                                          QSMDocumentCaller::CountCommand, error);
}

QSMCountCommand::Status QSMCountCommand::run(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    // Help is looked for before parsing, so it wins over every other argument, even one after
    // "--".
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

    QSMUserDefaultsController::useFirstLaunchValuesInMemory();
    Status status = Status::Success;
    QSMTallierStats total;
    bool first = true;
    int counted = 0;
    for (const QString &path : options->files) {
        QString error;
        const auto stats = figuresOfFile(path, &error);
        if (!stats) {
            // Flushing out before writing to err, and err after, keeps both streams in event order
            // when they share a terminal or file.
            out.flush();
            err << "quillsum-count: " << path << ": " << error << '\n';
            err.flush();
            // A failed file sets the status, but the remaining files are still counted.
            status = Status::SomeFilesFailed;
            continue;
        }
        total += *stats;
        ++counted;
        print(out, *options, path, *stats, false, first);
        first = false;
        out.flush();
    }
    // A total needs two or more named files and at least one success. With three files where two
    // fail, the total still prints, equal to the one file's figures.
    if (options->files.size() >= 2 && counted > 0)
        print(out, *options, QStringLiteral("Total of all documents"), total, true, first);
    return status;
}
