#pragma once

#include "QSMAttributedString.h"

namespace QSMExtension {

// Number of lines the text occupies on the paper and between the side margins of the
// preferences, with its own fonts and paragraph formats. Runs without a font are set in
// Helvetica 12 pt.
qint64 numberOfLines(const QSMAttributedString &string);

} // namespace QSMExtension
