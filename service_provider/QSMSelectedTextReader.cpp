/*
 * Turns the bytes another program hands over into text by their type: RTF goes straight to the RTF
 * reader, HTML and plain text are first decoded to a string, and any other type or empty data
 * gives none.
 */
#include "QSMSelectedTextReader.h"

#include "QSMHTMLReader.h"
#include "QSMPlainTextDecoder.h"
#include "QSMRTFReader.h"

std::optional<QSMAttributedString> QSMSelectedTextReader::attributedString(const QString &mimeType,
                                                                           const QByteArray &data)
{
    if (data.isEmpty())
        return std::nullopt;
    // Parameters after a semicolon are dropped and case is folded, so "Text/HTML; charset=utf-8"
    // becomes "text/html".
    const QString type = mimeType.section(QLatin1Char(';'), 0, 0).trimmed().toLower();
    if (type == QLatin1String("text/rtf") || type == QLatin1String("application/rtf"))
        return QSMRTFReader::read(data);
    if (type != QLatin1String("text/html") && type != QLatin1String("text/plain"))
        return std::nullopt;
    // Bytes that cannot be decoded give none for both HTML and plain text.
    const std::optional<QString> text = QSMPlainTextDecoder::decode(data);
    if (!text)
        return std::nullopt;
    if (type == QLatin1String("text/html"))
        return QSMHTMLReader::read(*text);
    return QSMAttributedString(*text);
}
