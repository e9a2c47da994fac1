#include "QSMCodePageDecoder.h"

#include <QByteArray>
#include <QList>
#include <map>
#include <unicode/ucnv.h>

namespace {

UConverter *openConverter(int codePage)
{
    // Mac code pages by ICU's names; the Far East ones have no ICU converter and read as their
    // Windows counterparts, which agree for the common characters.
    static const std::map<int, QByteArray> macNames = {
        {10000, "macintosh"},   {10001, "windows-932"},           {10002, "windows-950"},
        {10003, "windows-949"}, {10006, "x-mac-greek"},           {10007, "x-mac-cyrillic"},
        {10008, "windows-936"}, {10029, "x-mac-centraleurroman"}, {10081, "x-mac-turkish"},
    };
    QList<QByteArray> names;
    if (const auto found = macNames.find(codePage); found != macNames.end())
        names << found->second;
    names << "windows-" + QByteArray::number(codePage) << "cp" + QByteArray::number(codePage)
          << "ibm-" + QByteArray::number(codePage);
    for (const QByteArray &name : names) {
        UErrorCode status = U_ZERO_ERROR;
        UConverter *converter = ucnv_open(name.constData(), &status);
        if (U_SUCCESS(status) && converter)
            return converter;
        if (converter)
            ucnv_close(converter);
    }
    return nullptr;
}

} // namespace

void QSMCodePageDecoder::ConverterDeleter::operator()(UConverter *converter) const
{
    ucnv_close(converter);
}

QSMCodePageDecoder::QSMCodePageDecoder(int codePage) : m_codePage(codePage)
{
    // Code page 0 and absurd values from damaged documents have no converter; use the default.
    UConverter *converter = codePage > 0 && codePage < 100000 ? openConverter(codePage) : nullptr;
    if (!converter) {
        m_codePage = kWindowsLatin1;
        converter = openConverter(kWindowsLatin1);
    }
    m_converter.reset(converter);
}

QString QSMCodePageDecoder::decode(QByteArrayView bytes) const
{
    if (bytes.isEmpty())
        return {};
    bool ascii = true;
    for (char byte : bytes) {
        if (static_cast<unsigned char>(byte) >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii || !m_converter)
        return QString::fromLatin1(bytes);

    // Every code page here maps one byte to at most two UTF-16 units.
    QString result(bytes.size() * 2, Qt::Uninitialized);
    ucnv_reset(m_converter.get());
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = ucnv_toUChars(m_converter.get(), reinterpret_cast<UChar *>(result.data()),
                                         static_cast<int32_t>(result.size()), bytes.data(),
                                         static_cast<int32_t>(bytes.size()), &status);
    if (U_FAILURE(status))
        return QString::fromLatin1(bytes);
    result.truncate(length);
    // Some ICU tables substitute unmappable bytes with SUB instead of U+FFFD.
    result.replace(QChar(0x1a), QChar::ReplacementCharacter);
    return result;
}

int QSMCodePageDecoder::codePageForCharset(int charset)
{
    switch (charset) {
    case 0: // ANSI
    case 2: // symbol fonts: their bytes read best as Windows-1252 (0xB7 a bullet-like dot)
        return 1252;
    case 77:
        return 10000;
    case 78:
        return 10001;
    case 79:
        return 10003;
    case 80:
        return 10008;
    case 81:
        return 10002;
    case 85:
        return 10006;
    case 88:
        return 10029;
    case 89:
        return 10007;
    case 128:
        return 932;
    case 129:
        return 949;
    case 130:
        return 1361;
    case 134:
        return 936;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 163:
        return 1258;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    case 254:
        return 437;
    case 255:
        return 850;
    default:
        return 0;
    }
}
