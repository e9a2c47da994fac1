#pragma once

#include "QSMAttributedString.h"

#include <QByteArrayView>
#include <QString>
#include <optional>

// Reads RTF into text with character formats (font family, size, bold, italic, underline) and
// paragraph formats (side margins, first-line indent, alignment).
//
// Paragraph breaks (\par, \sect, \page, table cells) become LF, \line becomes U+2028 and \tab a
// tab. Text is decoded through the document's and the fonts' code pages; \uN characters replace
// their fallback. Font and colour tables, style sheets, document information, pictures, objects'
// data, headers, footers, footnotes, annotations, field instructions and every \* destination are
// left out; field results are kept.
//
// Damaged input gives the text that can be recovered: missing or extra closing braces, nesting
// deeper than kMaximumGroupDepth (deeper groups share the state of the last one), \bin counts
// beyond the end of the data and absurd numbers are tolerated. Work and memory are linear in the
// size of the input.
class QSMRTFReader
{
public:
    static constexpr qint64 kMaximumSize = qint64(512) * 1024 * 1024;
    static constexpr int kMaximumGroupDepth = 1000;

    // Whether the bytes begin as an RTF document ("{\rtf").
    static bool isRTF(QByteArrayView bytes);

    // The document, or none with a message in error when the bytes are not RTF or too many.
    static std::optional<QSMAttributedString> read(QByteArrayView rtf, QString *error = nullptr);
};
