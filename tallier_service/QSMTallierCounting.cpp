#include "QSMTallierCounting.h"

#include "QSMRTFReader.h"
#include "TallierModel.h"
#include "TallierServiceProtocol.h"

#include <optional>

namespace QSMTallierCounting {

namespace {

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

} // namespace

Result countRTFData(const QByteArray &data)
{
    if (const auto failure = checkSize(data))
        return *failure;
    if (!QSMRTFReader::isRTF(data))
        return unreadable(QStringLiteral("The data is not an RTF document."));
    QString error;
    const std::optional<QSMAttributedString> string = QSMRTFReader::read(data, &error);
    if (!string)
        return unreadable(QStringLiteral("The RTF document cannot be read: %1").arg(error));
    TallierModel model;
    model.setAttributedStringToCount(*string);
    return model.statsRepresentation();
}

Result countDocXData(const QByteArray &data)
{
    if (const auto failure = checkSize(data))
        return *failure;
    return unreadable(QStringLiteral("DOCX documents cannot be counted yet."));
}

} // namespace QSMTallierCounting
