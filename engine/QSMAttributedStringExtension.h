#pragma once

#include "QSMAttributedString.h"

namespace QSMExtension {

// Number of lines the text occupies on the paper and between the side margins of the
// preferences, with its own fonts and paragraph formats. Runs without a font are set in
// Helvetica 12 pt.
qint64 numberOfLines(const QSMAttributedString &string);

// The width, in points, that lines are measured at: the paper's width between the side margins of
// the preferences. Margins that leave no width keep the width measured before (0 at first), for
// the whole process.
double lineMeasuringTextWidth();

} // namespace QSMExtension
