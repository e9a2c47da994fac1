#pragma once

#include "QSMAttributedString.h"

#include <QByteArray>

// Writes text as RTF that QSMRTFReader reads back to the same text and the formats that line
// measuring uses: font family, point size, bold, italic and underline, paragraph side margins,
// first-line indent and alignment.
//
// Paragraph terminators (LF, CR, CR LF, U+2029) become \par and so read back as LF; U+2028 becomes
// \line and a tab \tab. Characters outside ASCII are written as \uN with "?" as the fallback, those
// outside the Basic Multilingual Plane as their two UTF-16 halves. Runs without a font family are
// set in Helvetica, the first font of the table; runs without a size in 12 pt.
class QSMRTFWriter
{
public:
    static QByteArray write(const QSMAttributedString &string);
};
