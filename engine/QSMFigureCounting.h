#pragma once

#include "QSMAttributedString.h"
#include "QSMTallierStats.h"

#include <stop_token>

// The one way from a text to its eight figures, for every program: the window, the command, the
// counting service and the DOCX figures. The counting rules and the line measuring read the
// preferences and the measuring paper once per count.
namespace QSMFigureCounting {

// A text counted once (a document): long texts are counted on every core, in pieces of whole
// paragraphs (paragraphs are counted and laid out each on its own, so the pieces' figures add up
// to the text's). Runs on any thread.
//
// Once stop is requested, pieces not yet measured count no lines and the result is to be
// discarded.
QSMTallierStats statsOfAttributedString(const QSMAttributedString &string, std::stop_token stop = {});

} // namespace QSMFigureCounting
