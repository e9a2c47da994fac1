#include "QSMPlainTextDecoder.h"

#include "QSMCodePageDecoder.h"

#include <QCoreApplication>
#include <QStringDecoder>
#include <algorithm>
#include <vector>

namespace {

// How much of the start of the file the UTF-16 guess looks at.
constexpr qsizetype kSniffLength = 64 * 1024;

bool startsWith(QByteArrayView bytes, std::initializer_list<unsigned char> prefix)
{
    if (bytes.size() < qsizetype(prefix.size()))
        return false;
    qsizetype index = 0;
    for (unsigned char byte : prefix) {
        if (static_cast<unsigned char>(bytes[index++]) != byte)
            return false;
    }
    return true;
}

// UTF-16 without a byte order mark shows as text whose every other byte is zero: mostly at odd
// offsets for little-endian Latin text, at even offsets for big-endian.
std::optional<QSMPlainTextDecoder::Encoding> guessUtf16(QByteArrayView bytes)
{
    const qsizetype length = std::min(bytes.size(), kSniffLength) & ~qsizetype(1);
    if (length < 2)
        return std::nullopt;
    qsizetype evenZeros = 0;
    qsizetype oddZeros = 0;
    for (qsizetype i = 0; i < length; i += 2) {
        evenZeros += bytes[i] == 0;
        oddZeros += bytes[i + 1] == 0;
    }
    const qsizetype units = length / 2;
    // At least 40 % of the units carry a zero on one side and hardly any on the other side.
    const auto looksLike = [units](qsizetype zeros, qsizetype otherZeros) {
        return zeros * 10 >= units * 4 && otherZeros * 50 <= units;
    };
    if (looksLike(oddZeros, evenZeros))
        return QSMPlainTextDecoder::Encoding::Utf16LE;
    if (looksLike(evenZeros, oddZeros))
        return QSMPlainTextDecoder::Encoding::Utf16BE;
    return std::nullopt;
}

// Malformed sequences (a stray byte, an odd final byte of UTF-16) become U+FFFD. The byte order
// mark has been cut off by the caller: a U+FEFF at the start of the rest is text.
QString decodeUnicode(QByteArrayView bytes, QStringConverter::Encoding encoding, bool *hadErrors = nullptr)
{
    QStringDecoder decoder(encoding,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (hadErrors)
        *hadErrors = decoder.hasError();
    return text;
}

// Whether the bytes are well-formed UTF-8, checked in bounded steps without keeping the text.
bool isValidUtf8(QByteArrayView bytes)
{
    constexpr qsizetype step = 64 * 1024;
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    std::vector<QChar> buffer(size_t(decoder.requiredSpace(step)));
    for (qsizetype offset = 0; offset < bytes.size() && !decoder.hasError(); offset += step)
        decoder.appendToBuffer(buffer.data(), bytes.sliced(offset, std::min(step, bytes.size() - offset)));
    // A sequence cut off by the end of the bytes is malformed too: a line feed after it shows it.
    decoder.appendToBuffer(buffer.data(), QByteArrayView("\n"));
    return !decoder.hasError();
}

bool isControl(char16_t unit)
{
    if (unit == u'\t' || unit == u'\n' || unit == u'\v' || unit == u'\f' || unit == u'\r')
        return false;
    return unit < 0x20 || unit == 0x7f;
}

// Binary data: a NUL character anywhere, or control characters in more than a third of the text.
bool looksBinary(QStringView text)
{
    qsizetype controls = 0;
    for (QChar c : text) {
        const char16_t unit = c.unicode();
        if (unit == 0)
            return true;
        controls += isControl(unit);
    }
    return controls * 3 > text.size();
}

QString tr(const char *text)
{
    return QCoreApplication::translate("QSMPlainTextDecoder", text);
}

} // namespace

QSMPlainTextDecoder::Detection QSMPlainTextDecoder::detectEncoding(QByteArrayView bytes)
{
    if (startsWith(bytes, {0xff, 0xfe, 0x00, 0x00}))
        return {Encoding::Utf32LE, 4};
    if (startsWith(bytes, {0x00, 0x00, 0xfe, 0xff}))
        return {Encoding::Utf32BE, 4};
    if (startsWith(bytes, {0xef, 0xbb, 0xbf}))
        return {Encoding::Utf8, 3};
    if (startsWith(bytes, {0xff, 0xfe}))
        return {Encoding::Utf16LE, 2};
    if (startsWith(bytes, {0xfe, 0xff}))
        return {Encoding::Utf16BE, 2};
    if (const auto utf16 = guessUtf16(bytes))
        return {*utf16, 0};
    return {isValidUtf8(bytes) ? Encoding::Utf8 : Encoding::Windows1252, 0};
}

bool QSMPlainTextDecoder::startLooksBinary(QByteArrayView bytes)
{
    const QByteArrayView start = bytes.first(std::min(bytes.size(), kSniffLength));
    const Detection detection = detectEncoding(start);
    const QByteArrayView body = start.sliced(detection.byteOrderMarkLength);
    switch (detection.encoding) {
    case Encoding::Windows1252:
        // The start may end inside a UTF-8 sequence; the control characters and NUL look the
        // same in either reading.
        return looksBinary(QString::fromLatin1(body));
    case Encoding::Utf8:
        return looksBinary(decodeUnicode(body, QStringConverter::Utf8));
    case Encoding::Utf16LE:
        return looksBinary(decodeUnicode(body, QStringConverter::Utf16LE));
    case Encoding::Utf16BE:
        return looksBinary(decodeUnicode(body, QStringConverter::Utf16BE));
    case Encoding::Utf32LE:
        return looksBinary(decodeUnicode(body, QStringConverter::Utf32LE));
    case Encoding::Utf32BE:
        return looksBinary(decodeUnicode(body, QStringConverter::Utf32BE));
    }
    return false;
}

std::optional<QString> QSMPlainTextDecoder::decode(QByteArrayView bytes, QString *error)
{
    const auto fail = [error](const QString &message) -> std::optional<QString> {
        if (error)
            *error = message;
        return std::nullopt;
    };
    if (bytes.size() > kMaximumSize)
        return fail(
            tr("The file is too large to be read as text (more than %1 MB).").arg(kMaximumSize >> 20));

    // Binary data is mostly refused from its start, before the whole is decoded.
    if (startLooksBinary(bytes))
        return fail(tr("The file holds binary data, not text."));

    Detection detection = detectEncoding(bytes.first(std::min(bytes.size(), kSniffLength)));
    if (detection.encoding == Encoding::Windows1252)
        detection = detectEncoding(bytes);
    const QByteArrayView body = bytes.sliced(detection.byteOrderMarkLength);
    QString text;
    switch (detection.encoding) {
    case Encoding::Utf8: {
        // Decoding is the validity check: bytes that are not UTF-8 after all are read again.
        bool hadErrors = false;
        text = decodeUnicode(body, QStringConverter::Utf8, &hadErrors);
        if (hadErrors && detection.byteOrderMarkLength == 0) {
            text.clear();
            text = QSMCodePageDecoder(QSMCodePageDecoder::kWindowsLatin1).decode(body);
        }
        break;
    }
    case Encoding::Utf16LE:
        text = decodeUnicode(body, QStringConverter::Utf16LE);
        break;
    case Encoding::Utf16BE:
        text = decodeUnicode(body, QStringConverter::Utf16BE);
        break;
    case Encoding::Utf32LE:
        text = decodeUnicode(body, QStringConverter::Utf32LE);
        break;
    case Encoding::Utf32BE:
        text = decodeUnicode(body, QStringConverter::Utf32BE);
        break;
    case Encoding::Windows1252:
        text = QSMCodePageDecoder(QSMCodePageDecoder::kWindowsLatin1).decode(body);
        break;
    }
    if (looksBinary(text))
        return fail(tr("The file holds binary data, not text."));
    return text;
}
