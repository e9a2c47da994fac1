#include "QSMTallierCounting.h"

#include "QSMAttributedStringExtension.h"
#include "QSMDocXUnzipper.h"
#include "QSMDocxMetaData.h"
#include "QSMRTFReader.h"
#include "QSMStringExtension.h"
#include "TallierModel.h"
#include "TallierServiceProtocol.h"

#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QtConcurrent>
#include <algorithm>
#include <optional>

namespace QSMTallierCounting {

namespace {

constexpr qsizetype MinimumPieceLength = 64 * 1024;

Failure unreadable(const QString &message)
{
    return {QString::fromLatin1(TallierServiceProtocol::UnreadableDataError), message};
}

std::optional<Failure> checkSize(const QByteArray &data)
{
    if (data.isEmpty())
        return unreadable(QStringLiteral("The document is empty."));
    if (data.size() > TallierServiceProtocol::MaximumDataSize)
        return Failure{QString::fromLatin1(TallierServiceProtocol::DataTooLargeError),
                       QStringLiteral("The document has %1 bytes; at most %2 bytes can be counted.")
                           .arg(data.size())
                           .arg(TallierServiceProtocol::MaximumDataSize)};
    return std::nullopt;
}

// The part [begin, end) of the string with its character and paragraph formats.
QSMAttributedString piece(const QSMAttributedString &string, qsizetype begin, qsizetype end)
{
    QSMAttributedString result;
    qsizetype offset = begin;
    for (const QTextLayout::FormatRange &range : string.characterFormats()) {
        const qsizetype from = std::max<qsizetype>(range.start, begin);
        const qsizetype to = std::min<qsizetype>(range.start + range.length, end);
        if (to <= from)
            continue;
        if (from > offset)
            result.append(string.string().mid(offset, from - offset));
        result.append(string.string().mid(from, to - from), range.format);
        offset = to;
    }
    if (offset < end)
        result.append(string.string().mid(offset, end - offset));
    result.setParagraphFormat(0, string.paragraphFormatAt(begin));
    for (const QSMAttributedString::ParagraphFormat &format : string.paragraphFormats()) {
        if (format.start > begin && format.start < end)
            result.setParagraphFormat(format.start - begin, format.format);
    }
    return result;
}

// The string cut after paragraph terminators into about one piece per core, none shorter than
// MinimumPieceLength; a short string stays whole.
QList<QSMAttributedString> piecesOfWholeParagraphs(const QSMAttributedString &string)
{
    const qsizetype length = string.length();
    const qsizetype pieceLength =
        std::max<qsizetype>(MinimumPieceLength, length / std::max(1, QThread::idealThreadCount()) + 1);
    if (length <= pieceLength)
        return {string};
    QList<QSMAttributedString> pieces;
    qsizetype begin = 0;
    QSMParagraphs::forEach(string.string(), [&](qsizetype, qsizetype paragraphEnd) {
        const qsizetype next =
            paragraphEnd < length
                ? paragraphEnd + QSMParagraphs::terminatorLengthAt(string.string(), paragraphEnd)
                : length;
        if (next - begin >= pieceLength && next < length) {
            pieces.append(piece(string, begin, next));
            begin = next;
        }
    });
    pieces.append(piece(string, begin, length));
    return pieces;
}

} // namespace

Failure cancelled()
{
    return {QString::fromLatin1(TallierServiceProtocol::CancelledError),
            QStringLiteral("The request was withdrawn before it was counted.")};
}

QSMTallierStats statsOfAttributedString(const QSMAttributedString &string, std::stop_token stop)
{
    // The statistics model's figures. The text rules run beside the line measuring, and long texts
    // are measured in pieces of whole paragraphs at once: paragraphs are laid out each on its own,
    // so the pieces' lines add up to the text's.
    const QString &text = string.string();
    const auto countText = [&text] { return QSMTextCounter(QSMCountingOptions::current()).countAll(text); };
    QSMTextCounts counts;
    quint64 lines = 0;
    if (string.length() <= MinimumPieceLength) {
        // Short texts never wait for the pool that long ones fill.
        counts = countText();
        lines = static_cast<quint64>(QSMExtension::numberOfLines(string));
    } else {
        QFuture<QSMTextCounts> textCounts = QtConcurrent::run(countText);
        const QList<QSMAttributedString> pieces = piecesOfWholeParagraphs(string);
        lines = static_cast<quint64>(QtConcurrent::blockingMappedReduced(
            pieces,
            [stop](const QSMAttributedString &piece) {
                return stop.stop_requested() ? qint64(0) : QSMExtension::numberOfLines(piece);
            },
            [](qint64 &sum, qint64 pieceLines) { sum += pieceLines; }));
        counts = textCounts.result();
    }
    return {static_cast<quint64>(counts.words),
            static_cast<quint64>(counts.charactersNotIncludingWhiteSpace),
            static_cast<quint64>(text.size()),
            static_cast<quint64>(counts.sentences),
            lines,
            static_cast<quint64>(counts.hardLineBreaks),
            static_cast<quint64>(counts.paragraphs),
            static_cast<quint64>(counts.indentedParagraphs)};
}

Result countRTFData(const QByteArray &data, std::stop_token stop)
{
    if (const auto failure = checkSize(data))
        return *failure;
    if (!QSMRTFReader::isRTF(data))
        return unreadable(QStringLiteral("The data is not an RTF document."));
    QString error;
    const std::optional<QSMAttributedString> string = QSMRTFReader::read(data, &error);
    if (!string)
        return unreadable(QStringLiteral("The RTF document cannot be read: %1").arg(error));
    if (stop.stop_requested())
        return cancelled();
    const QSMTallierStats stats = statsOfAttributedString(*string, stop);
    if (stop.stop_requested())
        return cancelled();
    return stats;
}

Result countDocXData(const QByteArray &data, std::stop_token stop)
{
    if (const auto failure = checkSize(data))
        return *failure;
    // The package reader works on a file: a private copy that goes away with its directory.
    const QTemporaryDir directory;
    if (!directory.isValid())
        return unreadable(
            QStringLiteral("No temporary directory for the DOCX document: %1").arg(directory.errorString()));
    const QString path = directory.filePath(QStringLiteral("document.docx"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.flush())
        return unreadable(QStringLiteral("The DOCX document cannot be stored: %1").arg(file.errorString()));
    file.close();

    QSMDocXUnzipper unzipper;
    unzipper.unzipDocXFile(QUrl::fromLocalFile(path));
    QString error;
    const std::optional<QSMDocxMetaData> metaData =
        QSMDocxMetaData::initWithQSMDocXUnzipper(unzipper, &error);
    unzipper.cleanUpAndInvalidateInstance();
    if (!metaData)
        return unreadable(QStringLiteral("The data is not a readable DOCX document: %1").arg(error));
    if (stop.stop_requested())
        return cancelled();
    TallierModel model;
    model.setDocXMetaDataToFormat(metaData->figures());
    return model.statsRepresentation();
}

} // namespace QSMTallierCounting
