#pragma once

#include <QByteArrayView>
#include <QString>
#include <memory>

struct UConverter;

// Decodes bytes in a Windows code page (1252, 1250, 932, 10000 for Mac Roman, 437, ...) through an
// ICU converter. Unknown code pages fall back to Windows-1252. Bytes that the code page does not map
// become U+FFFD; bytes that Windows maps to C1 controls (0x81 in 1252) decode the same way here.
class QSMCodePageDecoder
{
public:
    static constexpr int kWindowsLatin1 = 1252;

    explicit QSMCodePageDecoder(int codePage = kWindowsLatin1);

    int codePage() const { return m_codePage; }
    QString decode(QByteArrayView bytes) const;

    // The code page of an RTF \fcharset value, or 0 when the charset means "the document's code page"
    // (1, DEFAULT_CHARSET) or is unknown.
    static int codePageForCharset(int charset);

private:
    struct ConverterDeleter
    {
        void operator()(UConverter *converter) const;
    };

    int m_codePage = kWindowsLatin1;
    std::unique_ptr<UConverter, ConverterDeleter> m_converter;
};
