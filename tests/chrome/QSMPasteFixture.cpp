/*
 * Builds the three-paragraph document that paste tests start from and puts the cursor, or a
 * selection, at the requested place; undo history is cleared last, so a later undo takes back only
 * what comes after.
 */
#include "QSMPasteFixture.h"

#include <QTextBlock>

namespace QSMPasteFixture {

void prepare(QTextEdit &editor, Place place)
{
    editor.clear();
    QTextCursor cursor(editor.document());
    cursor.insertText(QStringLiteral("first para"));
    QTextBlockFormat indented;
    indented.setTextIndent(20);
    indented.setLeftMargin(10);
    indented.setAlignment(Qt::AlignRight);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    bold.setFontPointSize(20);
    // insertBlock gives the second block the indented right-aligned format and bold as its
    // character format; the text is inserted bold as well.
    cursor.insertBlock(indented, bold);
    cursor.insertText(QStringLiteral("Indented bold middle"), bold);
    QTextBlockFormat spaced;
    spaced.setTopMargin(5);
    QTextCharFormat italic;
    italic.setFontItalic(true);
    cursor.insertBlock(spaced, italic);
    cursor.insertText(QStringLiteral("last italic"), italic);

    QTextCursor at(editor.document());
    // middle is the position of the second block's first character; for InsideAFormattedParagraph,
    // middle + 8 falls right after the word Indented, inside the bold text.
    const int middle = editor.document()->findBlockByNumber(1).position();
    switch (place) {
    case Start:
        break;
    case InsideAFormattedParagraph:
        at.setPosition(middle + 8);
        break;
    case OverASelection:
        at.setPosition(5);
        // The anchor is after the word first and the position four characters into the last
        // paragraph, so the selection spans all three blocks.
        at.setPosition(editor.document()->findBlockByNumber(2).position() + 4, QTextCursor::KeepAnchor);
        break;
    case AtABlockStart:
        at.setPosition(middle);
        break;
    case End:
        at.movePosition(QTextCursor::End);
        break;
    }
    editor.setTextCursor(at);
    editor.document()->clearUndoRedoStacks();
}

} // namespace QSMPasteFixture
