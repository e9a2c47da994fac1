/*
 * Checks the stepped paste against Qt's own paste. compareWithQtsPaste takes a reference by
 * pasting into a QTextEdit set up by the fixture, then runs a QSMSteppedPaste in pieces of 2, 3
 * and 7 characters at each of the five places. It requires the same HTML, the same cursor, and one
 * undo step that redo restores. Other tests drive QSMTextView with clipboards of hundreds of
 * thousands of characters or more, whose paste is still going when control returns: keys typed
 * meanwhile, a second paste, an undo or an edit elsewhere, HTML read on a worker, and a long copy
 * pasted back.
 */
#include "QSMFragmentMimeData.h"
#include "QSMPasteFixture.h"
#include "QSMSteppedPaste.h"
#include "QSMTextView.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QTextDocumentFragment>

using namespace QSMPasteFixture;

namespace {

// Each returns a new QMimeData, which the clipboard takes over on setMimeData.
QMimeData *plainText(const QString &text)
{
    auto *data = new QMimeData;
    data->setText(text);
    return data;
}

QMimeData *html(const QString &markup)
{
    auto *data = new QMimeData;
    data->setHtml(markup);
    return data;
}

// What Qt's editor makes of the clipboard at the given place.
struct Reference
{
    QString pasted;
    int cursor = 0;
};

// A fresh editor prepared like the stepped one, so both start from the same document, cursor and
// empty undo stack; its HTML and final cursor position are kept.
Reference qtPaste(QMimeData *data, Place place)
{
    QTextEdit editor;
    prepare(editor, place);
    QApplication::clipboard()->setMimeData(data);
    editor.paste();
    return {editor.document()->toHtml(), editor.textCursor().position()};
}

// Paragraphs of prose, the longest about the given number of characters.
QString prose(qsizetype characters, const QString &separator = QStringLiteral("\n"))
{
    // Paragraph n holds the 59-character sentence 1 + n % 7 times, then the separator, until the
    // text reaches the requested size; for example, 100 characters gives 60 and then 119 more, 179
    // in all.
    const QString sentence = QStringLiteral("The words went in one piece at a time, and none were lost. ");
    QString text;
    for (int paragraph = 0; text.size() < characters; ++paragraph)
        text += sentence.repeated(1 + paragraph % 7) + separator;
    return text;
}

QString htmlOfParagraphs(const QString &text)
{
    QString markup = QStringLiteral("<html><body>");
    // Empty lines are skipped, so the trailing separator adds no paragraph; each paragraph gets a
    // 12px left margin and ends with a bold word.
    for (const QStringView paragraph : QStringView(text).split(u'\n', Qt::SkipEmptyParts))
        markup += QStringLiteral("<p style=\"margin-left:12px\">") + paragraph.toString() +
                  QStringLiteral(" <b>bold</b></p>");
    return markup + QStringLiteral("</body></html>");
}

} // namespace

class SteppedPasteTest : public QObject
{
    Q_OBJECT

    // Pasted in pieces of a few characters, at every place: the document, the cursor after the
    // paste, one undo and one redo are those of Qt's paste of the whole.
    void
    compareWithQtsPaste(const std::function<QMimeData *()> &data,
                        const std::function<std::unique_ptr<QSMSteppedPaste>(QTextEdit &, qsizetype)> &paste)
    {
        // data() is called once for the reference and once for each piece size, since the
        // clipboard takes each mime object it is given.
        for (const Place place : {Start, InsideAFormattedParagraph, OverASelection, AtABlockStart, End}) {
            const Reference reference = qtPaste(data(), place);
            for (const qsizetype piece : {2, 3, 7}) {
                QTextEdit editor;
                prepare(editor, place);
                const QString before = editor.document()->toHtml();
                // The factory gets the freshly prepared editor and the piece size; the spy is
                // attached before start so that the single finished signal is caught.
                const std::unique_ptr<QSMSteppedPaste> stepped = paste(editor, piece);
                QSignalSpy finished(stepped.get(), &QSMSteppedPaste::finished);
                stepped->start();
                QTRY_VERIFY(stepped->isFinished());
                QCOMPARE(finished.count(), 1);
                const QString where = QStringLiteral("place %1, pieces of %2").arg(place).arg(piece);
                QVERIFY2(editor.document()->toHtml() == reference.pasted, qPrintable(where));
                QVERIFY2(editor.textCursor().position() == reference.cursor, qPrintable(where));
                // The stepped paste's own cursor must end where the editor's does.
                QVERIFY2(stepped->cursor().position() == reference.cursor, qPrintable(where));
                // One undo restores the prepared document and leaves nothing more to undo; because
                // prepare cleared the stack, the whole stepped paste must be a single undo step.
                editor.document()->undo();
                QVERIFY2(editor.document()->toHtml() == before, qPrintable(where));
                QVERIFY2(!editor.document()->isUndoAvailable(), qPrintable(where));
                editor.document()->redo();
                QVERIFY2(editor.document()->toHtml() == reference.pasted, qPrintable(where));
            }
        }
    }

    // The clipboard is set and the view pastes it, so the view itself decides how the paste goes
    // in.
    static void pasteInto(QSMTextView &view, QMimeData *data)
    {
        QApplication::clipboard()->setMimeData(data);
        view.paste();
    }

private Q_SLOTS:
    void plainTextInPiecesIsQtsPaste_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("lines") << QStringLiteral("alpha\nbeta gamma\n\ndelta\n");
        // These rows put CR LF, a lone CR, leading empty lines and surrogate pairs where pieces of
        // 2, 3 or 7 fall on them; the result must still equal Qt's paste.
        QTest::newRow("CR LF never cut") << QStringLiteral("one\r\ntwo\r\n\r\nthree");
        QTest::newRow("lone CR") << QStringLiteral("lone\rcarriage return");
        QTest::newRow("empty lines first") << QStringLiteral("\n\nz");
        QTest::newRow("surrogate pairs") << QStringLiteral("a😀b😀😀\nc😀");
        QTest::newRow("one character") << QStringLiteral("x");
    }
    void plainTextInPiecesIsQtsPaste()
    {
        QFETCH(QString, text);
        compareWithQtsPaste([&] { return plainText(text); },
                            [&](QTextEdit &editor, qsizetype piece) {
                                // The plain text goes in as the string itself, with nullptr as the
                                // third argument and piece as the size of each step.
                                return std::make_unique<QSMSteppedPaste>(editor.textCursor(), text, nullptr,
                                                                         piece);
                            });
    }

    void htmlInPiecesIsQtsPaste_data()
    {
        QTest::addColumn<QString>("markup");
        QTest::newRow("block formats")
            << QStringLiteral("<p style=\"margin-left:20px; text-indent:10px\">Indented</p><h1>Heading</h1>"
                              "<p align=\"right\">Right <b>bold</b> and <i>italic</i></p>");
        QTest::newRow("empty paragraph first, preformatted")
            << QStringLiteral("<p></p><p>After an empty one</p><pre>  spaced   out\n  lines</pre>");
        QTest::newRow("no paragraph, a break, spans") << QStringLiteral(
            "Text with<br>a break and <span style=\"font-size:20pt; color:#ff0000\">red</span>");
        QTest::newRow("right to left, surrogate pairs")
            << QStringLiteral("<p dir=\"rtl\">مرحبا بالعالم</p><p>x😀y😀😀</p>");
        QTest::newRow("whole document") << QStringLiteral(
            "<html><head><style>p { margin-bottom: 9px }</style></head><body style=\"font-size:14pt\">"
            "<p>One</p><p style=\"background-color:#eeeeee\">Two <a href=\"https://example.org\">link</a></p>"
            "</body></html>");
    }
    void htmlInPiecesIsQtsPaste()
    {
        QFETCH(QString, markup);
        compareWithQtsPaste([&] { return html(markup); },
                            [&](QTextEdit &editor, qsizetype piece) {
                                // The markup is read into a source document with the editor's
                                // default font and style sheet, and that document is moved into
                                // the paste.
                                auto source =
                                    QSMSteppedPaste::documentOfHtml(markup, editor.document()->defaultFont(),
                                                                    editor.document()->defaultStyleSheet());
                                return std::make_unique<QSMSteppedPaste>(editor.textCursor(),
                                                                         std::move(source), nullptr, piece);
                            });
    }

    void listsTablesAndImagesAreNotCut()
    {
        for (const QString &markup : {QStringLiteral("<ul><li>one</li><li>two</li></ul>"),
                                      QStringLiteral("<table><tr><td>cell</td></tr></table>"),
                                      QStringLiteral("<p>an <img src=\"picture.png\"> image</p>")}) {
            // A list, a table and an image must each make canCut false, and a heading with a
            // paragraph must make it true.
            QVERIFY2(
                !QSMSteppedPaste::canCut(QSMSteppedPaste::documentOfHtml(markup, QFont(), QString()).get()),
                qPrintable(markup));
        }
        QVERIFY(QSMSteppedPaste::canCut(
            QSMSteppedPaste::documentOfHtml(QStringLiteral("<h2>Plain</h2><p>blocks</p>"), QFont(), QString())
                .get()));
    }

    // A long paste leaves the window between steps; keys pressed meanwhile are handled in order once
    // all of it is in, at the cursor as it then stands.
    void keysWaitForALongPaste()
    {
        // The reference pastes the same text into a plain QTextEdit and types afterwards; the view
        // must reach the same result, although its keys arrive while the paste is still going in.
        const QString text = prose(2'000'000);
        QApplication::clipboard()->setMimeData(plainText(text));
        QTextEdit reference;
        reference.setPlainText(QStringLiteral("Already here. "));
        reference.moveCursor(QTextCursor::End);
        reference.paste();
        QTest::keyClicks(&reference, QStringLiteral("Typed."));

        QSMTextView view;
        view.show();
        view.setPlainText(QStringLiteral("Already here. "));
        view.moveCursor(QTextCursor::End);
        QSignalSpy pasting(&view, &QSMTextView::pastingChanged);
        view.paste();
        // Right after paste the view reports pasting and holds fewer characters than the
        // clipboard, so the keys below arrive before the paste is all in.
        QVERIFY(view.isPasting());
        QVERIFY(view.document()->characterCount() < text.size());
        QTest::keyClicks(&view, QStringLiteral("Typed."));
        QTRY_VERIFY_WITH_TIMEOUT(!view.isPasting(), 20000);
        QCOMPARE(view.toPlainText(), reference.toPlainText());
        QCOMPARE(view.document()->toHtml(), reference.document()->toHtml());
        // pastingChanged fires exactly twice: true when the paste starts and false when it ends.
        QCOMPARE(pasting.count(), 2);
        QCOMPARE(pasting.at(0).first().toBool(), true);
        QCOMPARE(pasting.at(1).first().toBool(), false);
    }

    // Another paste (or a drop) first completes the one going in.
    void anotherPasteGoesAfterTheFirst()
    {
        const QString first = prose(2'000'000);
        const QString second = QStringLiteral("Second. ") + prose(300'000, QStringLiteral("\r\n"));
        QSMTextView view;
        // The first paste is still going in when the second one arrives.
        pasteInto(view, plainText(first));
        QVERIFY(view.isPasting());
        pasteInto(view, plainText(second));
        QTRY_VERIFY_WITH_TIMEOUT(!view.isPasting(), 20000);
        QString expected = first + second;
        // The second text is separated by CR LF, which goes in as a single block break, so the
        // expected plain text has plain newlines.
        expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        QCOMPARE(view.toPlainText(), expected);
        // Undone one paste at a time.
        view.undo();
        QCOMPARE(view.toPlainText(), first);
    }

    // An undo between two steps takes back what is in and drops the rest; an edit elsewhere keeps
    // the rest, as an undo step of its own.
    void editsBetweenSteps()
    {
        const QString text = prose(2'000'000);
        {
            QSMTextView view;
            view.setPlainText(QStringLiteral("Kept."));
            view.moveCursor(QTextCursor::End);
            pasteInto(view, plainText(text));
            QVERIFY(view.isPasting());
            // An undo mid-paste removes what is already in and drops the rest, and the view still
            // stops pasting.
            view.undo();
            QTRY_VERIFY_WITH_TIMEOUT(!view.isPasting(), 20000);
            QCOMPARE(view.toPlainText(), QStringLiteral("Kept."));
        }
        {
            QSMTextView view;
            view.setPlainText(QStringLiteral("Kept."));
            view.moveCursor(QTextCursor::End);
            pasteInto(view, plainText(text));
            QVERIFY(view.isPasting());
            // A separate cursor inserts at the document's start; the paste carries on after Kept.
            // and keeps all of its text.
            QTextCursor(view.document()).insertText(QStringLiteral("Elsewhere. "));
            QTRY_VERIFY_WITH_TIMEOUT(!view.isPasting(), 20000);
            QCOMPARE(view.toPlainText(), QStringLiteral("Elsewhere. Kept.") + text);
        }
    }

    // Long HTML is read off the window's thread, then pasted in steps; with a table or a linked
    // style sheet it goes in as Qt puts it. Either way the document is Qt's, and the paste goes
    // where it was asked for although the cursor moved meanwhile.
    void longHtmlIsReadOnAWorker()
    {
        // About 300,000 characters of prose become paragraphs with a margin and a bold word in
        // each.
        const QString paragraphs = htmlOfParagraphs(prose(300'000));
        // Three variants: paragraphs alone, paragraphs after a table, and paragraphs after a link
        // to a style sheet.
        for (const QString &markup :
             {paragraphs, QStringLiteral("<table><tr><td>cell</td></tr></table>") + paragraphs,
              QStringLiteral("<link rel=\"stylesheet\" href=\"missing.css\">") + paragraphs}) {
            QTextEdit reference;
            reference.setPlainText(QStringLiteral("Already here."));
            reference.moveCursor(QTextCursor::End);
            QApplication::clipboard()->setMimeData(html(markup));
            reference.paste();

            QSMTextView view;
            view.setPlainText(QStringLiteral("Already here."));
            view.moveCursor(QTextCursor::End);
            pasteInto(view, html(markup));
            QVERIFY(view.isPasting());
            // While pasting, only the original text is in; the cursor then moves to the start, yet
            // the result must equal the reference, whose paste went at the end.
            QCOMPARE(view.toPlainText(), QStringLiteral("Already here."));
            view.moveCursor(QTextCursor::Start);
            QTRY_VERIFY_WITH_TIMEOUT(!view.isPasting(), 20000);
            QCOMPARE(view.document()->toHtml(), reference.document()->toHtml());
        }
    }

    // A long selection is copied with its formats as they are; other programs get it as text and
    // HTML, and pasted back it goes in as the copied text itself, in steps.
    void aLongCopyIsPastedBackAsItWas()
    {
        const QString markup = htmlOfParagraphs(prose(300'000));
        QTextEdit reference;
        reference.setHtml(markup);
        QTextCursor all(reference.document());
        all.select(QTextCursor::Document);
        // The reference copies its whole document as a fragment and inserts it at the end,
        // doubling the text.
        const QTextDocumentFragment copied(all);
        reference.moveCursor(QTextCursor::End);
        reference.textCursor().insertFragment(copied);

        QSMTextView view;
        view.setHtml(markup);
        view.selectAll();
        view.copy();
        // The clipboard's plain text equals the fragment's, and its HTML keeps the bold word as a
        // span with font-weight 700.
        const QMimeData *clipboard = QApplication::clipboard()->mimeData();
        QCOMPARE(clipboard->text(), copied.toPlainText());
        QVERIFY(clipboard->html().contains(QStringLiteral("font-weight:700;\">bold</span>")));
        view.moveCursor(QTextCursor::End);
        view.paste();
        QVERIFY(view.isPasting());
        QTRY_VERIFY_WITH_TIMEOUT(!view.isPasting(), 20000);
        QCOMPARE(view.document()->toHtml(), reference.document()->toHtml());
        QCOMPARE(view.textCursor().position(), reference.textCursor().position());

        // A short selection is copied as Qt copies it.
        QTextCursor some = view.textCursor();
        some.setPosition(0);
        some.setPosition(100, QTextCursor::KeepAnchor);
        view.setTextCursor(some);
        view.copy();
        // A 100-character selection does not go onto the clipboard as a QSMFragmentMimeData, and
        // its text equals the selection's.
        QVERIFY(!qobject_cast<const QSMFragmentMimeData *>(QApplication::clipboard()->mimeData()));
        QCOMPARE(QApplication::clipboard()->mimeData()->text(), some.selection().toPlainText());
    }
};

QTEST_MAIN(SteppedPasteTest)
#include "tst_stepped_paste.moc"
