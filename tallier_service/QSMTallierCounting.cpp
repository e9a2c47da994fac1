/*
 * Turns RTF data or DOCX package bytes into figures or a named failure. Both counters run the same
 * sequence: the size test first, then reading and counting, then stop checks. The stop checks
 * ensure a withdrawn request answers cancelled() rather than with figures.
 */
#include "QSMTallierCounting.h"

#include "QSMDocumentFigures.h"
#include "QSMFigureCounting.h"
#include "QSMRTFReader.h"
#include "TallierServiceProtocol.h"

#include <optional>

namespace QSMTallierCounting {

namespace {

Failure unreadable(const QString &message)
{
    return {QString::fromLatin1(TallierServiceProtocol::UnreadableDataError), message};
}

} // namespace

// Zero is tested first, so empty data fails as unreadable and never as too large. For example,
// size 0 gives "The document is empty.", and MaximumDataSize plus 1 gives the too-large failure.
std::optional<Failure> sizeFailure(qint64 size)
{
    if (size == 0)
        return unreadable(QStringLiteral("The document is empty."));
    if (size > TallierServiceProtocol::MaximumDataSize)
        return Failure{QString::fromLatin1(TallierServiceProtocol::DataTooLargeError),
                       QStringLiteral("The document has %1 bytes; at most %2 bytes can be counted.")
                           .arg(size)
                           .arg(TallierServiceProtocol::MaximumDataSize)};
    return std::nullopt;
}

Failure cancelled()
{
    return {QString::fromLatin1(TallierServiceProtocol::CancelledError),
            QStringLiteral("The request was withdrawn before it was counted.")};
}

Result countRTFData(const QByteArray &data, std::stop_token stop)
{
    if (const auto failure = sizeFailure(data.size()))
        return *failure;
    if (!QSMRTFReader::isRTF(data))
        return unreadable(QStringLiteral("The data is not an RTF document."));
    QString error;
    const std::optional<QSMAttributedString> string = QSMRTFReader::read(data, &error);
    if (!string)
        return unreadable(QStringLiteral("The RTF document cannot be read: %1").arg(error));
    // Stop is checked after reading and again after counting. A stop that arrives during counting
    // therefore still answers cancelled rather than returning figures.
    if (stop.stop_requested())
        return cancelled();
    const QSMTallierStats stats = QSMFigureCounting::statsOfAttributedString(*string, stop);
    if (stop.stop_requested())
        return cancelled();
    return stats;
}

Result countDocXData(const QByteArray &data, std::stop_token stop)
{
    if (const auto failure = sizeFailure(data.size()))
        return *failure;
    QString error;
    // The DOCX reader takes no stop token, so a stop is noticed only after it finishes, and its
    // error text is passed on unchanged.
    const std::optional<QSMTallierStats> stats = QSMDocumentFigures::statsOfDocxData(data, &error);
    if (!stats)
        return unreadable(error);
    if (stop.stop_requested())
        return cancelled();
    return *stats;
}

} // namespace QSMTallierCounting
