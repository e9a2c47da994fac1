#pragma once

#include "QSMAttributedString.h"

#include <QFont>

class QPaintDevice;

// Lays text out in lines of a given width, in points, with the text's own fonts and paragraph
// formats, and counts the lines. Reentrant.
class QSMLineMeasurer
{
public:
    QSMLineMeasurer() = delete;

    // One layout unit is one point.
    static constexpr double kPointsPerInch = 72.0;

    // Every wrapped line counts, an empty paragraph is one line, and the empty line after a final
    // paragraph terminator does not count.
    static qint64 countLines(const QSMAttributedString &string, double textWidth);
    // The lines of the paragraphs in [begin, end): begin is the start of a paragraph and end the
    // end of the text or the position after a paragraph terminator.
    static qint64 countLines(const QSMAttributedString &string, double textWidth, qsizetype begin,
                             qsizetype end);

    // The font of runs without one: Helvetica 12 pt.
    static QFont defaultFont();
    // A device of 72 dots per inch, so that one layout unit is one point (one per thread).
    static QPaintDevice *layoutDevice();
};
