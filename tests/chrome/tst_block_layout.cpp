/*
 * Checks the custom block layout against Qt's own document layout. TwoLayouts keeps one document
 * with Qt's default layout and a copy with the block layout, both given the same font, page width
 * and content, and applies each edit to both. compareLayouts lays out every block of the copy and
 * requires matching block rects, line starts, line rects and document size. Other tests cover the
 * height tree of running sums, idle completion of large edits, painting, hit testing, caret
 * movement in the view, and the view's switch to Qt's layout when a table appears.
 */
#include "QSMBlockLayout.h"
#include "QSMHeightTree.h"
#include "QSMTextView.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextTable>

namespace {

// Cut to varying lengths by proseParagraphs and repeated in the HTML rows.
const QString Prose = QStringLiteral(
    "It was late in the year when the letters came, and nobody in the house could say who had sent "
    "them, nor why they were written in a hand that none of them knew.");

// Documents in the formats a paste brings, from HTML.
QString html(const QString &body)
{
    // Wraps body markup in html and body tags for setHtml.
    return QStringLiteral("<html><body>%1</body></html>").arg(body);
}

// A document laid out by Qt's own layout and its copy laid out by the block layout, on one page.
struct TwoLayouts
{
    // qt keeps the layout the document makes for itself; ours gets the block layout, and layout
    // points at it so tests can ask whether it is complete.
    QTextDocument qt;
    QTextDocument ours;
    QSMBlockLayout *layout = nullptr;

    explicit TwoLayouts(const QString &content, bool isHtml = true)
    {
        // Font and page width are set before the content, so both documents wrap at the same width
        // with the same metrics; a page height of -1 means no pagination.
        for (QTextDocument *document : {&qt, &ours}) {
            document->setDefaultFont(QFont(QStringLiteral("DejaVu Sans"), 11));
            document->setPageSize(QSizeF(360, -1));
            if (isHtml)
                document->setHtml(content);
            else
                document->setPlainText(content);
        }
        // The block layout is installed on ours after its content is loaded.
        layout = new QSMBlockLayout(&ours);
        ours.setDocumentLayout(layout);
    }

    // Both documents get the same edit.
    template <typename Edit> void edit(Edit edit)
    {
        for (QTextDocument *document : {&qt, &ours}) {
            // Each document gets a fresh cursor at position 0, so the edit places the cursor
            // itself and both edits start from the same state.
            QTextCursor cursor(document);
            edit(cursor);
        }
    }
};

// Every block laid out in order, as a view that scrolled through the document would.
void layOutAll(const QTextDocument &document)
{
    // blockBoundingRect is asked of every block in document order, and its result is dropped.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        document.documentLayout()->blockBoundingRect(block);
}

bool sameRect(const QRectF &a, const QRectF &b)
{
    // A tolerance of 0.01 on each coordinate absorbs floating-point differences between the two
    // layouts' arithmetic.
    return qAbs(a.x() - b.x()) < 0.01 && qAbs(a.y() - b.y()) < 0.01 && qAbs(a.width() - b.width()) < 0.01 &&
           qAbs(a.height() - b.height()) < 0.01;
}

// The same blocks in the same places with the same lines, and the same document size.
void compareLayouts(const TwoLayouts &documents)
{
    // Only ours is laid out here; Qt's layout answers for theirs as each block's rect is asked
    // below.
    layOutAll(documents.ours);
    QCOMPARE(documents.ours.blockCount(), documents.qt.blockCount());
    QTextBlock mine = documents.ours.begin();
    for (QTextBlock theirs = documents.qt.begin(); theirs.isValid();
         theirs = theirs.next(), mine = mine.next()) {
        const QRectF expected = documents.qt.documentLayout()->blockBoundingRect(theirs);
        const QRectF actual = documents.ours.documentLayout()->blockBoundingRect(mine);
        // On a mismatch the message gives the block number, then the actual rect, then the
        // expected one.
        if (!sameRect(actual, expected))
            QFAIL(qPrintable(QStringLiteral("block %1: %2,%3 %4x%5, expected %6,%7 %8x%9")
                                 .arg(theirs.blockNumber())
                                 .arg(actual.x())
                                 .arg(actual.y())
                                 .arg(actual.width())
                                 .arg(actual.height())
                                 .arg(expected.x())
                                 .arg(expected.y())
                                 .arg(expected.width())
                                 .arg(expected.height())));
        const QTextLayout *expectedLines = theirs.layout();
        const QTextLayout *actualLines = mine.layout();
        // Each line must start at the same character and have the same natural text rect, so both
        // layouts break lines at the same places.
        QCOMPARE(actualLines->lineCount(), expectedLines->lineCount());
        for (int i = 0; i < expectedLines->lineCount(); ++i) {
            QCOMPARE(actualLines->lineAt(i).textStart(), expectedLines->lineAt(i).textStart());
            QVERIFY(sameRect(actualLines->lineAt(i).naturalTextRect(),
                             expectedLines->lineAt(i).naturalTextRect()));
        }
    }
    // The document size is compared exactly, not within the rect tolerance.
    QCOMPARE(documents.ours.documentLayout()->documentSize(), documents.qt.documentLayout()->documentSize());
}

// Paragraph i is its number and then the first 40 + (i * 37) % length characters of Prose; for
// example, i = 0 takes 40 and i = 1 takes 77, and a count past the length takes all of it. The
// last newline is chopped, so no empty block trails.
QString proseParagraphs(int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("%1 %2\n").arg(i).arg(Prose.left(40 + (i * 37) % Prose.size()));
    text.chop(1);
    return text;
}

// Paragraphs in every format the table of documents holds, for the edits.
const QString Mixed =
    html(QStringLiteral("<p>%1</p>"
                        "<p style=\"margin-left:30px; text-indent:25px; margin-top:12px; "
                        "margin-bottom:18px\">%1</p>"
                        "<p align=\"center\">%1</p>"
                        "<p></p>"
                        "<p align=\"justify\" style=\"margin-right:40px\">%1 %1</p>"
                        "<p dir=\"rtl\">%2</p>"
                        "<p><span style=\"font-size:22pt\">Big</span> and <b>bold</b> %1</p>")
             .arg(Prose, QStringLiteral("שלום עולם, זהו משפט ארוך מספיק כדי לעבור לשורה הבאה "
                                        "בעמוד צר, ועוד מילים אחריו.")));

} // namespace

// The block layout places blocks and lines as Qt's own layout does, and edits move only what they
// change; the typing view falls back to Qt's layout for what the block layout does not draw.
class BlockLayoutTest : public QObject
{
    Q_OBJECT

private slots:
    // The running sums against a plain sum, through replacements that add and remove blocks.
    void heightTreeSums()
    {
        // Each round replaces a random range of the tree with up to five random heights, mirrors
        // that on a plain vector, and sets one random entry; every prefix, indexAt lookup and the
        // total must then agree with the vector.
        QSMHeightTree tree;
        std::vector<qint64> plain;
        // Seed 7 makes the rounds the same on every run.
        QRandomGenerator random(7);
        for (int round = 0; round < 200; ++round) {
            // first is in [0, size) and removed in [0, size - first], so the range never runs past
            // the end; with an empty vector both are 0 and the round only inserts.
            const int first = plain.empty() ? 0 : int(random.bounded(quint32(plain.size())));
            const int removed = int(random.bounded(quint32(plain.size() - size_t(first) + 1)));
            // bounded(6) gives 0 to 5 new heights, and each height is 0 to 99, so both pure
            // removals and zero heights occur.
            std::vector<qint64> inserted(random.bounded(6));
            for (qint64 &height : inserted)
                height = random.bounded(100);
            tree.replace(first, removed, inserted);
            plain.erase(plain.begin() + first, plain.begin() + first + removed);
            plain.insert(plain.begin() + first, inserted.begin(), inserted.end());
            if (!plain.empty()) {
                const int changed = int(random.bounded(quint32(plain.size())));
                plain[size_t(changed)] = random.bounded(100);
                tree.set(changed, plain[size_t(changed)]);
            }
            QCOMPARE(tree.size(), int(plain.size()));
            qint64 sum = 0;
            for (int i = 0; i < int(plain.size()); ++i) {
                QCOMPARE(tree.prefix(i), sum);
                // The first and last offsets covered by entry i, sum and sum + height - 1, must
                // both map back to i; an entry of height zero covers no offset and is skipped.
                if (plain[size_t(i)] > 0) {
                    QCOMPARE(tree.indexAt(sum), i);
                    QCOMPARE(tree.indexAt(sum + plain[size_t(i)] - 1), i);
                }
                sum += plain[size_t(i)];
            }
            QCOMPARE(tree.total(), sum);
            if (!plain.empty())
                QCOMPARE(tree.indexAt(sum + 5), int(plain.size()) - 1);
        }
    }

    // Rows cover plain text and HTML with margins, indents, block indent, the four alignments,
    // right-to-left text, mixed font sizes and weights, and each line-height type.
    void matchesQtLayout_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<bool>("isHtml");
        QTest::newRow("plain prose") << proseParagraphs(12) << false;
        // Plain text with leading, repeated and trailing newlines, each of which makes an empty
        // block.
        QTest::newRow("empty blocks") << QStringLiteral("\n\nOne\n\n\nTwo\n") << false;
        QTest::newRow("indents and margins")
            << html(QStringLiteral(
                        "<p style=\"margin-top:20px\">%1</p>"
                        "<p style=\"margin-left:30px; margin-right:20px; text-indent:25px\">%1</p>"
                        "<p style=\"margin-top:6px; margin-bottom:14px\">%1</p>"
                        "<p style=\"margin-top:10px; -qt-block-indent:2\">%1</p>"
                        "<p style=\"text-indent:-15px; margin-left:40px; margin-bottom:30px\">%1</p>")
                        .arg(Prose))
            << true;
        QTest::newRow("alignments") << html(QStringLiteral(
                                                "<p align=\"center\">%1</p><p align=\"right\">%1</p>"
                                                "<p align=\"justify\">%1 %1</p><p align=\"center\">short</p>")
                                                .arg(Prose))
                                    << true;
        QTest::newRow("right to left")
            << html(QStringLiteral("<p dir=\"rtl\" style=\"text-indent:20px; margin-right:15px\">%1</p>"
                                   "<p dir=\"rtl\" align=\"left\">%1</p><p>%2</p>")
                        .arg(QStringLiteral(
                                 "مرحبا بالعالم، هذه جملة طويلة بما يكفي لتنتقل إلى السطر التالي في "
                                 "صفحة ضيقة، وبعدها كلمات أخرى كثيرة."),
                             Prose))
            << true;
        QTest::newRow("mixed fonts")
            << html(QStringLiteral(
                        "<p><span style=\"font-size:26pt\">Large</span> then <b>bold</b>, "
                        "<i>italic</i>, <u>underlined</u>, <span style=\"font-family:serif; "
                        "font-size:8pt\">small serif</span> %1</p><p style=\"font-size:18pt\">%1</p>")
                        .arg(Prose))
            << true;
        QTest::newRow("line heights")
            << html(QStringLiteral("<p style=\"line-height:150%\">%1</p><p style=\"line-height:80%\">%1</p>"
                                   "<p style=\"line-height:30px; -qt-line-height-type:fixed\">%1</p>"
                                   "<p style=\"line-height:24px; -qt-line-height-type:minimum\">%1</p>"
                                   "<p style=\"line-height:6px; -qt-line-height-type:line-distance\">%1</p>")
                        .arg(Prose))
            << true;
    }

    void matchesQtLayout()
    {
        QFETCH(QString, content);
        QFETCH(bool, isHtml);
        TwoLayouts documents(content, isHtml);
        compareLayouts(documents);
    }

    // Edits at the start, in the middle and at the end, within a block, across blocks and of a
    // block's format: afterwards the blocks stand where a fresh layout puts them.
    void editsMatchAFreshLayout_data()
    {
        // place is a fraction of the document's length and edit an index into the edit names; six
        // edits at three places make 18 rows.
        QTest::addColumn<double>("place");
        QTest::addColumn<int>("edit");
        const std::pair<const char *, double> places[] = {{"start", 0.0}, {"middle", 0.5}, {"end", 1.0}};
        const char *edits[] = {
            "type",          "new paragraph",        "delete across blocks", "centre the block",
            "bottom margin", "paste many paragraphs"};
        for (const auto &[placeName, place] : places) {
            for (int edit = 0; edit < int(std::size(edits)); ++edit)
                QTest::addRow("%s, %s", edits[edit], placeName) << place << edit;
        }
    }

    void editsMatchAFreshLayout()
    {
        QFETCH(double, place);
        QFETCH(int, edit);
        TwoLayouts documents(Mixed);
        // Both documents are laid out before the edit, so the block layout must update a finished
        // layout instead of building one from nothing.
        layOutAll(documents.ours);
        layOutAll(documents.qt);
        // characterCount counts the final paragraph separator, so characterCount - 1 is the last
        // cursor position and place 1.0 puts the cursor at the end.
        const int position = int(place * (documents.qt.characterCount() - 1));
        documents.edit([&](QTextCursor &cursor) {
            cursor.setPosition(position);
            switch (edit) {
            case 0:
                cursor.insertText(QStringLiteral("word "));
                break;
            case 1:
                cursor.insertBlock();
                cursor.insertText(Prose);
                break;
            case 2:
                // The 150 characters are selected backward when there is room before the cursor
                // and forward otherwise, so the selection stays inside the document at the start
                // and at the end.
                cursor.movePosition(position >= 150 ? QTextCursor::PreviousCharacter
                                                    : QTextCursor::NextCharacter,
                                    QTextCursor::KeepAnchor, 150);
                cursor.removeSelectedText();
                break;
            case 3: {
                QTextBlockFormat format;
                format.setAlignment(Qt::AlignHCenter);
                // mergeBlockFormat changes only the alignment of the cursor's block and keeps its
                // margins and other properties.
                cursor.mergeBlockFormat(format);
                break;
            }
            case 4: {
                QTextBlockFormat format;
                format.setBottomMargin(40);
                cursor.mergeBlockFormat(format);
                break;
            }
            case 5:
                // insertText turns each newline into a block break, so one call adds 150
                // paragraphs.
                cursor.insertText(proseParagraphs(150));
                break;
            }
        });
        compareLayouts(documents);
    }

    // A large edit is estimated first and laid out while idle; the size settles at Qt's.
    void largeEditsSettleWhileIdle()
    {
        TwoLayouts documents(proseParagraphs(3));
        documents.edit([](QTextCursor &cursor) {
            cursor.movePosition(QTextCursor::End);
            cursor.insertText(QStringLiteral("\n") + proseParagraphs(2000));
        });
        // Right after 2000 paragraphs go in, the layout is not complete; QTRY lets the event loop
        // run until it is, and the size is then compared exactly.
        QVERIFY(!documents.layout->isComplete());
        QTRY_VERIFY(documents.layout->isComplete());
        QCOMPARE(documents.ours.documentLayout()->documentSize(),
                 documents.qt.documentLayout()->documentSize());
    }

    // Painted as Qt's layout paints it, pixel for pixel: text in its formats, a block's background, a
    // selection across blocks and the cursor.
    void drawsAsQtLayout()
    {
        // Mixed plus one more paragraph with a background colour, so a block background is
        // painted.
        TwoLayouts documents(Mixed +
                             html(QStringLiteral("<p style=\"background-color:#ffe0a0\">%1</p>").arg(Prose)));
        layOutAll(documents.ours);
        // Both images take the size of Qt's document.
        const QSizeF size = documents.qt.documentLayout()->documentSize();
        QImage images[2];
        int i = 0;
        for (QTextDocument *document : {&documents.qt, &documents.ours}) {
            QAbstractTextDocumentLayout::PaintContext context;
            QTextCursor selection(document);
            // Both paint contexts get the same selection, 60 to 420, which runs well past the
            // first paragraph, and the cursor at 500.
            selection.setPosition(60);
            selection.setPosition(420, QTextCursor::KeepAnchor);
            context.selections.append({selection, QTextCharFormat()});
            context.selections.last().format.setBackground(Qt::darkBlue);
            context.selections.last().format.setForeground(Qt::white);
            context.cursorPosition = 500;
            QImage &image = images[i++];
            // Each image starts white, so the comparison with a blank image proves Qt drew
            // something and the equality is not between two empty pictures.
            image = QImage(size.toSize(), QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            // The clip covers the whole document, so nothing is left out of either drawing.
            context.clip = QRectF(QPointF(0, 0), size);
            document->documentLayout()->draw(&painter, context);
        }
        QImage blank(size.toSize(), QImage::Format_RGB32);
        blank.fill(Qt::white);
        QVERIFY(images[0] != blank);
        QCOMPARE(images[1], images[0]);
    }

    // A click lands where it lands in Qt's layout: at the start, middle and past the end of each line.
    void hitTestsMatchQtLayout()
    {
        TwoLayouts documents(Mixed);
        layOutAll(documents.ours);
        for (QTextBlock block = documents.qt.begin(); block.isValid(); block = block.next()) {
            const QRectF rect = documents.qt.documentLayout()->blockBoundingRect(block);
            const QTextLayout *lines = block.layout();
            for (int i = 0; i < lines->lineCount(); ++i) {
                // Points come from Qt's line rects moved to the block's position: 2 past the left
                // edge, the centre, and 30 beyond the right edge, all at the line's vertical
                // centre.
                const QRectF line = lines->lineAt(i).naturalTextRect().translated(rect.topLeft());
                for (const qreal x : {line.left() + 2, line.center().x(), line.right() + 30}) {
                    const QPointF point(x, line.center().y());
                    // FuzzyHit returns the nearest position even outside the text, so the point
                    // past the line's end is compared too.
                    QCOMPARE(documents.ours.documentLayout()->hitTest(point, Qt::FuzzyHit),
                             documents.qt.documentLayout()->hitTest(point, Qt::FuzzyHit));
                }
            }
        }
    }

    // The caret moves by lines and pages, and a long document scrolled to its end while it is laid
    // out keeps the caret in view.
    void viewMovesTheCaretAndKeepsItInView()
    {
        QSMTextView view;
        view.resize(400, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // 3000 paragraphs go in after the view is shown; waiting for completion and then for the
        // cursor rect to lie inside the viewport checks that the caret stays in view as the layout
        // finishes.
        view.setPlainText(proseParagraphs(3000));
        QVERIFY(view.blockLayout());
        view.moveCursor(QTextCursor::End);
        view.ensureCursorVisible();
        QTRY_VERIFY(view.blockLayout()->isComplete());
        QTRY_VERIFY(view.viewport()->rect().contains(view.cursorRect()));

        view.moveCursor(QTextCursor::Start);
        // Down from the start goes to the start of the second line, in the first block or the next.
        const QTextBlock first = view.document()->begin();
        const int secondLine =
            first.layout()->lineCount() > 1 ? first.layout()->lineAt(1).textStart() : first.next().position();
        QTest::keyClick(&view, Qt::Key_Down);
        QCOMPARE(view.textCursor().position(), secondLine);
        // PageDown must scroll the bar and move the caret further, with the caret still inside the
        // viewport.
        const int top = view.verticalScrollBar()->value();
        QTest::keyClick(&view, Qt::Key_PageDown);
        QVERIFY(view.verticalScrollBar()->value() > top);
        QVERIFY(view.textCursor().position() > secondLine);
        QVERIFY(view.viewport()->rect().contains(view.cursorRect()));
    }

    // A table needs Qt's layout, with the text kept; an emptied document gets the block layout back.
    void tablesFallBackToQtLayout()
    {
        QSMTextView view;
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.setPlainText(QStringLiteral("Before the table."));
        QVERIFY(view.blockLayout());
        view.moveCursor(QTextCursor::End);
        // A table inserted at the end makes the view give up the block layout; the switch is
        // polled, and the text before the table must survive it.
        view.textCursor().insertTable(2, 2);
        QTRY_VERIFY(!view.blockLayout());
        QVERIFY(view.toPlainText().startsWith(QStringLiteral("Before the table.")));
        // The editor follows Qt's layout: its size reaches the scroll bar.
        view.moveCursor(QTextCursor::End);
        // 200 paragraphs overflow the view, so a positive scroll maximum shows that sizes from
        // Qt's layout reach the scroll bar.
        view.insertPlainText(proseParagraphs(200));
        QTRY_VERIFY(view.verticalScrollBar()->maximum() > 0);
        // Clearing the document brings the block layout back; the typed text must then be there
        // with a height above zero.
        view.clear();
        QTRY_VERIFY(view.blockLayout());
        view.insertPlainText(QStringLiteral("Typed again."));
        QCOMPARE(view.toPlainText(), QStringLiteral("Typed again."));
        QVERIFY(view.document()->documentLayout()->documentSize().height() > 0);
    }
};

QTEST_MAIN(BlockLayoutTest)
#include "tst_block_layout.moc"
