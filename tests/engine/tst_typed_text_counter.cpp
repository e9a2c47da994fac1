/*
 * Checks that the figures a QSMTypedTextCounter keeps up to date from its document's edits equal a
 * fresh count of the whole text by a new TallierModel. Each test edits a QTextDocument through
 * QTextCursor, undo or redo, waits with settle or a QSignalSpy until no count is pending, then
 * compares counter.figures() with freshCount. Other tests pin down how figuresChanged lands: once
 * for a large edit even with typing in between, once when a newer edit replaces an older count,
 * once on releasing held figures. The last tests check that preferences are read again at the next
 * edit and that the counter and its document can be destroyed in either order. cleanup restores
 * the two counting preferences so each test starts from the same settings.
 */
#include "QSMTypedTextCounter.h"
#include "QSMUserDefaultsController.h"
#include "TallierModel.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// Reference figures: a new TallierModel is given the whole document at once, so nothing carried
// over from earlier edits can affect them.
QSMTallierStats freshCount(const QTextDocument &document)
{
    TallierModel model;
    model.setAttributedStringToCount(QSMAttributedString::fromTextDocument(document));
    return model.statsRepresentation();
}

// Joins the eight figures with spaces, words first and indented paragraphs last, so a failing
// comparison shows both sets side by side.
QString describe(const QSMTallierStats &s)
{
    return QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8")
        .arg(s.numberOfWords)
        .arg(s.numberOfCharacters)
        .arg(s.numberOfCharactersIncludingWhitespace)
        .arg(s.numberOfSentences)
        .arg(s.numberOfLines)
        .arg(s.numberOfHardLineBreaks)
        .arg(s.numberOfParagraphs)
        .arg(s.numberOfIndentedParagraphs);
}

// Waits until the counter has counted every edit.
bool settle(QSMTypedTextCounter &counter)
{
    // With no count pending there is nothing to wait for, so it returns at once instead of waiting
    // 20 seconds for a signal that may not come.
    if (!counter.isCounting())
        return true;
    QSignalSpy spy(&counter, &QSMTypedTextCounter::figuresChanged);
    // Succeeds only if a landing arrives within 20 seconds and no newer count is still running
    // after it; a false result fails the caller's QVERIFY2 with the name of the last action.
    return spy.wait(20000) && !counter.isCounting();
}

// Each paragraph is a tab, two sentences and a newline, 130 characters plus the digits of its
// index, so 3 paragraphs give 3 × 131 = 393 characters.
QString book(int paragraphs)
{
    QString text;
    for (int i = 0; i < paragraphs; ++i)
        text += QStringLiteral("\tIn the beginning was paragraph %1. It had two sentences, and some words "
                               "to wrap across a line or two of the page at twelve points.\n")
                    .arg(i);
    return text;
}

} // namespace

// The figures kept from the editor's change notices against a fresh count of the whole text.
class TypedTextCounterTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs once, before the first test, so the preferences exist before any counter or
    // TallierModel is built.
    void initTestCase() { QSMUserDefaultsController::configureUserDefaultsOnApplicationLaunch(); }

    // Runs after every test and puts back the two preferences that preferencesAreReadAtEveryEdit
    // changes, so a failing assertion there cannot leave them set for the tests after it.
    void cleanup()
    {
        QSMUserDefaultsController::setMinNumberOfSentencesForParagraphCount(0);
        QSMUserDefaultsController::setShouldEnforceTrailingPeriodForSentencesCount(false);
    }

    // Random edits anywhere (start, middle, end, across paragraphs, formats, undo and redo, large
    // pastes counted off the main thread); after each the figures equal a fresh count.
    void randomEditsGiveTheFiguresOfAFreshCount()
    {
        QTextDocument document;
        QSMTypedTextCounter counter(&document);
        // Before any edit, the figures for an empty document already match a fresh count.
        QCOMPARE(counter.figures(), freshCount(document));
        // The pieces mix words, sentence ends, tabs, several kinds of line and paragraph break, a
        // no-break space, non-Latin text and a long word; one insertion joins 1 to 7 of them.
        const QStringList pieces = {QStringLiteral("word "),
                                    QStringLiteral("Sentence one. "),
                                    QStringLiteral("Is it? Yes! "),
                                    QStringLiteral("\n"),
                                    QStringLiteral("\t"),
                                    QStringLiteral("\u2028"),
                                    QStringLiteral("\r"),
                                    QStringLiteral("\u2029"),
                                    QStringLiteral("\u0085"),
                                    QStringLiteral("a"),
                                    QStringLiteral(" "),
                                    QStringLiteral("\u4e2d\u6587\u5b57\u3002"),
                                    QStringLiteral("US."),
                                    QStringLiteral("\u00a0"),
                                    QStringLiteral("supercalifragilisticexpialidocious ")};
        // A fixed seed makes the 400 rounds the same on every run, so a failing round can be
        // replayed.
        QRandomGenerator random(20261217);
        // A quarter of the time the start, a quarter the end, otherwise anywhere in 0..end
        // inclusive; bounded(end + 1) gives that range.
        const auto position = [&] {
            // characterCount includes the document's closing paragraph separator, so the last
            // valid cursor position is one less; an empty document gives 0.
            const int end = document.characterCount() - 1;
            switch (random.bounded(4)) {
            case 0:
                return 0;
            case 1:
                return end;
            default:
                return end > 0 ? random.bounded(end + 1) : 0;
            }
        };
        for (int round = 0; round < 400; ++round) {
            QTextCursor cursor(&document);
            // Values 0 to 4 insert (5 in 12), 5 and 6 delete a range, 7 sets a character format, 8
            // a block format, 9 undoes, 10 redoes, and 11 pastes a book on every fourth round or
            // otherwise deletes everything.
            const int action = random.bounded(12);
            QString what;
            if (action <= 4) {
                QString text;
                for (int n = random.bounded(1, 8); n > 0; --n)
                    text += pieces[random.bounded(pieces.size())];
                cursor.setPosition(position());
                cursor.insertText(text);
                what = QStringLiteral("insert");
            } else if (action <= 6) {
                cursor.setPosition(position());
                // Anchor and position are drawn separately, so the range may run backwards, be
                // empty or span several paragraphs.
                cursor.setPosition(position(), QTextCursor::KeepAnchor);
                cursor.removeSelectedText();
                what = QStringLiteral("delete");
            } else if (action == 7) {
                cursor.setPosition(position());
                cursor.setPosition(position(), QTextCursor::KeepAnchor);
                QTextCharFormat format;
                // A format change leaves the characters as they were; the comparison after it
                // catches any figure that moves anyway.
                format.setFontPointSize(random.bounded(8, 30));
                format.setFontWeight(random.bounded(2) ? QFont::Bold : QFont::Normal);
                cursor.mergeCharFormat(format);
                what = QStringLiteral("format");
            } else if (action == 8) {
                cursor.setPosition(position());
                QTextBlockFormat format;
                format.setLeftMargin(random.bounded(200));
                format.setTextIndent(random.bounded(60));
                cursor.mergeBlockFormat(format);
                what = QStringLiteral("block format");
            } else if (action == 9) {
                // Undo or redo may have nothing to do, in which case the round checks unchanged
                // text.
                document.undo();
                what = QStringLiteral("undo");
            } else if (action == 10) {
                document.redo();
                what = QStringLiteral("redo");
            } else if (round % 4 == 0) {
                cursor.setPosition(position());
                // 300 to 899 paragraphs of about 131 characters, some 39,000 to 120,000
                // characters.
                cursor.insertText(book(random.bounded(300, 900)));
                what = QStringLiteral("paste of a book");
            } else {
                cursor.select(QTextCursor::Document);
                cursor.removeSelectedText();
                what = QStringLiteral("delete all");
            }
            // Every round waits for pending counts first; comparing earlier would see figures from
            // before the edit.
            QVERIFY2(settle(counter), qPrintable(what));
            const QSMTallierStats fresh = freshCount(document);
            // QVERIFY2 rather than QCOMPARE, so the message names the round, the action and both
            // sets of eight figures.
            QVERIFY2(counter.figures() == fresh,
                     qPrintable(QStringLiteral("round %1 after %2: %3 against %4")
                                    .arg(round)
                                    .arg(what, describe(counter.figures()), describe(fresh))));
        }
    }

    // A large paste is counted off the main thread; typing goes on meanwhile, and the figures land
    // once, for the text as it stands, never for a mix of old and new.
    void largeEditsLandOnceWhenCounted()
    {
        QTextDocument document;
        document.setPlainText(QStringLiteral("Before."));
        QSMTypedTextCounter counter(&document);
        // Figures for the one sentence; they must not move until the paste's count lands.
        const QSMTallierStats before = counter.figures();
        QSignalSpy spy(&counter, &QSMTypedTextCounter::figuresChanged);

        QTextCursor cursor(&document);
        cursor.movePosition(QTextCursor::End);
        // 2000 paragraphs, over 260,000 characters, leave a count pending when insertText returns,
        // which the next line asserts.
        cursor.insertText(book(2000));
        QVERIFY(counter.isCounting());
        QCOMPARE(counter.figures(), before);
        // Typing while the book is counted.
        cursor.setPosition(3);
        // Both small edits go in while the book is still counting, one inside the old text and one
        // after the book.
        cursor.insertText(QStringLiteral("x"));
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(QStringLiteral(" more"));
        QCOMPARE(counter.figures(), before);
        // Typing during the count published nothing of its own.
        QCOMPARE(spy.count(), 0);

        QVERIFY(spy.wait(20000));
        // A single landing covers the book and both small edits.
        QCOMPARE(spy.count(), 1);
        QVERIFY(!counter.isCounting());
        QCOMPARE(counter.figures(), freshCount(document));
        // The signal carries the figures as its first argument, and they match what figures()
        // returns.
        QCOMPARE(spy.first().first().value<QSMTallierStats>(), counter.figures());
    }

    // A newer large edit cancels the count of an older one: one landing, for the newest text.
    void aNewerLargeEditReplacesAnOlderCount()
    {
        QTextDocument document;
        QSMTypedTextCounter counter(&document);
        QSignalSpy spy(&counter, &QSMTypedTextCounter::figuresChanged);
        QTextCursor cursor(&document);
        // A count for 3000 paragraphs is pending when the whole text is replaced by 1500
        // paragraphs.
        cursor.insertText(book(3000));
        cursor.select(QTextCursor::Document);
        cursor.insertText(book(1500));
        QVERIFY(spy.wait(20000));
        // A further 200 ms gives a late landing for the older text time to show up as a second
        // signal.
        QTest::qWait(200);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(counter.figures(), freshCount(document));
    }

    // Held figures are not published while an edit goes in over several turns, whether its steps
    // are counted on the main thread or by workers; released, they land once, for all of it.
    void heldFiguresLandOnceOnRelease()
    {
        // Paragraphs of about 130 characters, in steps of a few hundred or about 64,000.
        for (const auto &[paragraphs, steps] : {std::pair(3, 10), std::pair(2000, 4)}) {
            // First pass: 3 paragraphs in 10 pieces; second pass: 2000 paragraphs in 4.
            QTextDocument document;
            document.setPlainText(QStringLiteral("Before."));
            QSMTypedTextCounter counter(&document);
            const QSMTallierStats before = counter.figures();
            QSignalSpy spy(&counter, &QSMTypedTextCounter::figuresChanged);
            counter.setFiguresHeld(true);
            const QString text = book(paragraphs);
            // The +1 keeps the number of pieces at most steps: 393 / 10 + 1 = 40 gives nine pieces
            // of 40 and a last of 33, where a step of 39 would have made eleven.
            const qsizetype step = text.size() / steps + 1;
            QTextCursor cursor(&document);
            cursor.movePosition(QTextCursor::End);
            for (qsizetype at = 0; at < text.size(); at += step) {
                cursor.insertText(text.mid(at, step));
                // Each piece goes in on its own turn of the event loop, so counts run between
                // pieces while the figures are held.
                QTest::qWait(50);
            }
            // All counting is finished before release, so the single landing checked next cannot
            // be a late count.
            QTRY_VERIFY_WITH_TIMEOUT(!counter.isCounting(), 20000);
            QCOMPARE(spy.count(), 0);
            QCOMPARE(counter.figures(), before);

            counter.setFiguresHeld(false);
            // Checked without waiting: releasing the hold emits figuresChanged once before
            // setFiguresHeld returns.
            QCOMPARE(spy.count(), 1);
            QCOMPARE(counter.figures(), freshCount(document));
        }
    }

    // A change of the counting preferences is seen at the next edit, which counts everything again.
    void preferencesAreReadAtEveryEdit()
    {
        QTextDocument document;
        // With the defaults that cleanup restores, this text has three sentences.
        document.setPlainText(QStringLiteral("One. Two\n\tThree."));
        QSMTypedTextCounter counter(&document);
        QCOMPARE(counter.figures().numberOfSentences, 3u);
        QSMUserDefaultsController::setShouldEnforceTrailingPeriodForSentencesCount(true);
        QSMUserDefaultsController::setMinNumberOfSentencesForParagraphCount(2);
        QTextCursor cursor(&document);
        cursor.movePosition(QTextCursor::End);
        // A single space is the edit that makes the counter count the whole text again under the
        // new preferences.
        cursor.insertText(QStringLiteral(" "));
        QVERIFY(settle(counter));
        QCOMPARE(counter.figures(), freshCount(document));
        // The count falls from 3 to 2; "Two" ends at a line break, not at a period.
        QCOMPARE(counter.figures().numberOfSentences, 2u);
    }

    // The counter may go before its document, and the document before the counter.
    void eitherMayGoFirst()
    {
        {
            auto document = std::make_unique<QTextDocument>();
            document->setPlainText(book(10));
            QSMTypedTextCounter counter(document.get());
            // The document is destroyed while the counter lives; the counter's destructor then
            // runs at the end of the block.
            document.reset();
        }
        {
            QTextDocument document;
            document.setPlainText(book(1000));
            auto counter = std::make_unique<QSMTypedTextCounter>(&document);
            // 1000 paragraphs leave a count pending right after construction, so the counter is
            // destroyed in the middle of a count.
            QVERIFY(counter->isCounting());
            counter.reset();
            // The document stays editable after its counter is gone, and the wait gives any late
            // result a chance to arrive with no counter to receive it.
            QTextCursor(&document).insertText(QStringLiteral("still editable"));
            QTest::qWait(100);
        }
    }
};

QTEST_MAIN(TypedTextCounterTest)
#include "tst_typed_text_counter.moc"
