#pragma once

#include <QTextEdit>

// The editor a paste is tried in, shared by the paste's test and its fuzz target: three paragraphs
// with their own block and character formats, and the cursor (or a selection) at one of five places.
namespace QSMPasteFixture {

enum Place
{
    Start,
    InsideAFormattedParagraph,
    OverASelection,
    AtABlockStart,
    End,
};
constexpr int Places = End + 1;

void prepare(QTextEdit &editor, Place place);

} // namespace QSMPasteFixture
