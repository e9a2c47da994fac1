/*
 * Checks QSMTextCounter's six figures: words, characters without whitespace, sentences, hard line
 * breaks, paragraphs and indented paragraphs. A table of small texts gives the expected figures
 * per locale, trailing-period option and sentence minimum. Further tests cover the
 * terminal-punctuation helpers and the QSMExtension operations, which take their options from the
 * shared preferences and the environment. A randomized test builds texts from tricky pieces and
 * compares countAll with literalRules. literalRules is a slower reimplementation on ICU break
 * iterators that segments each paragraph and each sentence separately.
 */
#include "QSMStringExtension.h"
#include "QSMTestSupport.h"
#include "QSMUserDefaultsController.h"

#include <QDir>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>
#include <unicode/ubrk.h>

// The counting rules, checked against the figures writers expect on small texts, and against a
// literal rendering of the rules (each sentence and paragraph segmented on its own) on long mixed
// texts.
class CountingRulesTest : public QObject
{
    Q_OBJECT

private:
    static QSMCountingOptions options(const char *locale, bool trailingPeriod, qint64 minSentences = 0)
    {
        return {trailingPeriod, minSentences, QString::fromLatin1(locale)};
    }

private Q_SLOTS:
    // Runs once before the other tests, so that the tests reading the shared preferences start
    // from the store as the support code resets it.
    void initTestCase() { QSMTestSupport::resetPreferencesStore(); }

    void figures_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("trailingPeriod");
        QTest::addColumn<qint64>("minSentences");
        // words, characters without whitespace, sentences, hard lines, paragraphs, indented
        QTest::addColumn<QList<qint64>>("expected");

        // Adds one data row; the six expected figures follow the order of the column comment
        // above.
        auto row = [](const char *name, const QString &text, const char *locale, bool period, qint64 min,
                      QList<qint64> expected) {
            QTest::newRow(name) << text << QString::fromLatin1(locale) << period << min << expected;
        };
        row("empty", QString(), "en_US", true, 0, {0, 0, 0, 0, 0, 0});
        row("en_US drops lone letters", u"I saw a b c."_qs, "en_US", false, 0, {3, 8, 1, 1, 1, 0});
        row("en_GB keeps them", u"I saw a b c."_qs, "en_GB", false, 0, {5, 8, 1, 1, 1, 0});
        row("X marks", u"X marks the spot"_qs, "en_US", false, 0, {4, 13, 1, 1, 1, 0});
        // The one-character rule also drops a lone digit, so "5 apples" has 1 word, while "10" has
        // two characters and stays.
        row("lone digit", u"5 apples"_qs, "en_US", false, 0, {1, 7, 1, 1, 1, 0});
        row("two digits", u"10 apples"_qs, "en_US", false, 0, {2, 8, 1, 1, 1, 0});
        // Hyphens split "well-known" and "e-mail" into two words each, while "don't", "3.14" and
        // "1,000" stay whole: 1 + 2 + 2 + 1 + 1 = 7 words and 5 + 10 + 6 + 4 + 5 = 30 characters.
        row("segments", u"don't well-known e-mail 3.14 1,000"_qs, "fr_FR", false, 0, {7, 30, 1, 1, 1, 0});
        row("whitespace set", u"a b\tc\n"_qs, "en_GB", false, 0, {3, 3, 1, 1, 1, 0});
        // No-break, ideographic and thin spaces count as whitespace, so only the 4 letters are
        // counted as characters.
        row("no-break and ideographic spaces", u"a\u00A0b\u3000c\u2009d"_qs, "en_GB", false, 0,
            {4, 4, 1, 1, 1, 0});
        // With the option on, a sentence without a terminal mark is not counted, so "Hello world"
        // has 0 sentences but still 1 paragraph, because the minimum is 0.
        row("no period, option on", u"Hello world"_qs, "en_US", true, 0, {2, 10, 0, 1, 1, 0});
        row("no period, option off", u"Hello world"_qs, "en_US", false, 0, {2, 10, 1, 1, 1, 0});
        // A straight double quote after the period is skipped when looking for the mark, so both
        // sentences count (2). The curly closing quote in the next row is not skipped, so only
        // "Then he left." counts (1).
        row("straight quotes", u"He said \"Stop.\" Then he left."_qs, "en_US", true, 0, {6, 24, 2, 1, 1, 0});
        row("curly quotes", u"He said \u201CStop.\u201D Then he left."_qs, "en_US", true, 0,
            {6, 24, 1, 1, 1, 0});
        row("ellipsis and ?!", u"Wait... Really?!"_qs, "en_US", true, 0, {2, 15, 2, 1, 1, 0});
        // Neither U+2026 nor a closing parenthesis is a terminal mark, so no sentence counts with
        // the option on.
        row("ellipsis character", u"Wait\u2026 Really)"_qs, "en_US", true, 0, {2, 12, 0, 1, 1, 0});
        // The heading ends at a line break and forms its own sentence without a mark: 3 sentences
        // with the option off, 2 with it on.
        row("heading, option off", u"Title\nFirst sentence. Second one."_qs, "en_US", false, 0,
            {5, 29, 3, 2, 2, 0});
        row("heading, option on", u"Title\nFirst sentence. Second one."_qs, "en_US", true, 0,
            {5, 29, 2, 2, 2, 0});
        row("a", u"a"_qs, "en_US", false, 0, {1, 1, 1, 1, 1, 0});
        // A final terminator adds no second hard line or paragraph.
        row("a LF", u"a\n"_qs, "en_US", false, 0, {1, 1, 1, 1, 1, 0});
        row("a LF b", u"a\nb"_qs, "en_GB", false, 0, {2, 2, 2, 2, 2, 0});
        row("a CRLF b", u"a\r\nb"_qs, "en_GB", false, 0, {2, 2, 2, 2, 2, 0});
        row("a CR b", u"a\rb"_qs, "en_GB", false, 0, {2, 2, 2, 2, 2, 0});
        // Two LF give two hard lines, but both paragraphs are empty and neither counts.
        row("two LF", u"\n\n"_qs, "en_GB", false, 0, {0, 0, 0, 2, 0, 0});
        // U+2028 and U+0085 break lines but not paragraphs (2 hard lines, 1 paragraph), unlike
        // U+2029 in the row after.
        row("line separator", u"a\u2028b"_qs, "en_GB", false, 0, {2, 2, 2, 2, 1, 0});
        row("next line", u"a\u0085b"_qs, "en_GB", false, 0, {2, 2, 2, 2, 1, 0});
        row("paragraph separator", u"a\u2029b"_qs, "en_GB", false, 0, {2, 2, 2, 2, 2, 0});
        // The empty paragraph and the spaces-only paragraph add hard lines (4 in all) but are
        // skipped as paragraphs (2).
        row("blank paragraphs", u"One.\n\nTwo.\n   \n"_qs, "en_US", true, 0, {2, 8, 2, 4, 2, 0});
        row("minimum 2 met", u"One. Two."_qs, "en_US", true, 2, {2, 8, 2, 1, 1, 0});
        // The only paragraph has 1 sentence, below the minimum of 2, so it is not counted.
        row("minimum 2 missed", u"One."_qs, "en_US", true, 2, {1, 4, 1, 1, 0, 0});
        // "Two" lacks a period, so with the option on only one sentence counts and the paragraph
        // falls below the minimum.
        row("minimum 2, unpunctuated", u"One. Two"_qs, "en_US", true, 2, {2, 7, 1, 1, 0, 0});
        // Only a paragraph starting with a tab is indented; four spaces do not count, and the
        // tab-only paragraph has no character, so it is skipped entirely: 3 paragraphs, 1
        // indented.
        row("indents", u"\tTabbed.\n    Spaced.\n\t\nPlain."_qs, "en_US", true, 0, {3, 20, 3, 4, 3, 1});
        // The em dash gives a character but no word or sentence; with minimum 0 the paragraph
        // still counts, and its leading tab makes it indented.
        row("minimum 0 counts sentence-less", u"\t\u2014\n"_qs, "en_US", true, 0, {0, 1, 0, 1, 1, 1});
        // The emoji is one character but two UTF-16 code units, and the character figure counts
        // code units: 2.
        row("emoji", u"\U0001F600"_qs, "en_GB", false, 0, {0, 2, 0, 1, 1, 0});
        // Combining marks are counted as characters of their own: "cafe" + U+0301 + "e" + U+0342
        // is 7.
        row("combining marks", u"cafe\u0301 e\u0342"_qs, "en_GB", false, 0, {2, 7, 1, 1, 1, 0});
        // The dictionary segmentation gives 4 words; en_US then drops the two one-character words,
        // leaving 2.
        row("Japanese en_US", u"私は学生です。"_qs, "en_US", false, 0, {2, 7, 1, 1, 1, 0});
        row("Japanese ja_JP", u"私は学生です。"_qs, "ja_JP", false, 0, {4, 7, 1, 1, 1, 0});
        // The ideographic full stop is none of the three accepted marks, so with the option on the
        // sentence is not counted.
        row("Japanese, option on", u"私は学生です。"_qs, "ja_JP", true, 0, {4, 7, 0, 1, 1, 0});
        row("Chinese", u"我是学生。你好吗？"_qs, "zh_CN", false, 0, {4, 9, 2, 1, 1, 0});
        // One of the 4 words is a single ideograph and is dropped under en_US, leaving 3.
        row("Chinese en_US", u"我是学生。你好吗？"_qs, "en_US", false, 0, {3, 9, 2, 1, 1, 0});
        // One word runs across the sentence end after the period, so words counted sentence by
        // sentence would differ from the whole-text figure; both sentences end in an accepted
        // mark.
        row("word across a sentence end", u"He sat.สวัสดี?"_qs, "en_GB", true, 0, {2, 13, 2, 1, 1, 0});
        // The paragraph has no counted word, but its first sentence on its own has one.
        row("uncounted segment across a sentence end", u"US.\u05ea\u202f\u180e"_qs, "en_US", false, 0,
            {0, 5, 1, 1, 1, 0});
        row("Thai", u"สวัสดีครับ ผมชื่อสมชาย"_qs, "th_TH", false, 0, {5, 21, 1, 1, 1, 0});
        // The Arabic question mark is not accepted, so with the option on only the first sentence,
        // which ends in a period, counts.
        row("Arabic", u"مرحبا بالعالم. كيف حالك؟"_qs, "ar_EG", true, 0, {4, 21, 1, 1, 1, 0});
    }

    void figures()
    {
        QFETCH(QString, text);
        QFETCH(QString, locale);
        QFETCH(bool, trailingPeriod);
        QFETCH(qint64, minSentences);
        QFETCH(QList<qint64>, expected);

        // One counter with the row's options serves both the combined pass and the single
        // operations below.
        const QSMTextCounter counter(QSMCountingOptions{trailingPeriod, minSentences, locale});
        const QSMTextCounts all = counter.countAll(text);
        const QList<qint64> got{all.words,      all.charactersNotIncludingWhiteSpace,
                                all.sentences,  all.hardLineBreaks,
                                all.paragraphs, all.indentedParagraphs};
        QCOMPARE(got, expected);
        // The single operations give the same figures as the combined pass.
        QCOMPARE(counter.numberOfWords(text), all.words);
        QCOMPARE(counter.numberOfSentences(text), all.sentences);
        QCOMPARE(counter.numberOfParagraphs(text), all.paragraphs);
        QCOMPARE(counter.numberOfParagraphsIndented(text), all.indentedParagraphs);
        // Hard line breaks depend on no option, so this helper is static.
        QCOMPARE(QSMTextCounter::numberOfHardLineBreaks(text), all.hardLineBreaks);
    }

    void terminalPunctuation_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("mark"); // 0 none, 1 period, 2 question, 3 exclamation
        QTest::newRow("empty") << QString() << 0;
        QTest::newRow("period") << u"End."_qs << 1;
        QTest::newRow("period quote, padded") << u"  \"End.\" \n"_qs << 1;
        QTest::newRow("question quote") << u"Why?\""_qs << 2;
        QTest::newRow("bang") << u"Stop!"_qs << 3;
        // After the mark, only surrounding whitespace and one straight double quote are skipped; a
        // single quote, a curly quote, a parenthesis or a second quote leave no mark at the end.
        QTest::newRow("single quote") << u"End.'"_qs << 0;
        QTest::newRow("curly quote") << u"End.\u201D"_qs << 0;
        QTest::newRow("parenthesis") << u"(End.)"_qs << 0;
        QTest::newRow("two quotes") << u"End.\"\""_qs << 0;
    }

    void terminalPunctuation()
    {
        QFETCH(QString, text);
        QFETCH(int, mark);
        // Each helper is true only for its own mark, and the combined one is true for any of the
        // three.
        QCOMPARE(QSMTextCounter::endsWithPeriod(text), mark == 1);
        QCOMPARE(QSMTextCounter::endsWithQuestionMark(text), mark == 2);
        QCOMPARE(QSMTextCounter::endsWithExclamationPoint(text), mark == 3);
        QCOMPARE(QSMTextCounter::endsWithTerminalPunctuationMark(text), mark != 0);
    }

    // The string operations read the two options from the shared preferences at every call.
    void operationsReadThePreferences()
    {
        QSMUserDefaultsController::setShouldEnforceTrailingPeriodForSentencesCount(true);
        QCOMPARE(QSMExtension::numberOfSentences(u"Hello world"), 0);
        QSMUserDefaultsController::setShouldEnforceTrailingPeriodForSentencesCount(false);
        QCOMPARE(QSMExtension::numberOfSentences(u"Hello world"), 1);

        QSMUserDefaultsController::setMinNumberOfSentencesForParagraphCount(2);
        // With a minimum of 2, "One. Two." counts and the second paragraph, with one sentence,
        // does not, giving 1.
        QCOMPARE(QSMExtension::numberOfParagraphs(u"One. Two.\nOne."), 1);
        QCOMPARE(QSMExtension::numberOfParagraphsIndented(u"\tOne. Two.\n\tOne."), 1);
        QSMUserDefaultsController::setMinNumberOfSentencesForParagraphCount(0);
        QCOMPARE(QSMExtension::numberOfParagraphs(u"One. Two.\nOne."), 2);
    }

    // The locale identifier comes from the environment (LC_ALL is set per test run).
    void localeOfTheEnvironment()
    {
        const bool enUS = QSMCountingOptions::current().localeIdentifier == u"en_US";
        // Under en_US the lone b and c are dropped, giving 3; other locales keep them, giving 5.
        QCOMPARE(QSMExtension::numberOfWords(u"I saw a b c."), enUS ? 3 : 5);
    }

    void combinedPassMatchesRulesAppliedPieceByPiece_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("trailingPeriod");
        QTest::addColumn<qint64>("minSentences");
        QTest::newRow("en_US, period, min 0") << u"en_US"_qs << true << qint64(0);
        QTest::newRow("en_GB, no period, min 2") << u"en_GB"_qs << false << qint64(2);
        QTest::newRow("ja_JP, period, min 1") << u"ja_JP"_qs << true << qint64(1);
    }

    void combinedPassMatchesRulesAppliedPieceByPiece()
    {
        QFETCH(QString, locale);
        QFETCH(bool, trailingPeriod);
        QFETCH(qint64, minSentences);
        // The pieces mix every paragraph and line terminator, quotes, abbreviations, several
        // scripts and combining marks, so random joins put boundaries in unusual places.
        const QStringList pieces = {u"The "_qs,       u"cat"_qs,
                                    u" sat."_qs,      u" "_qs,
                                    u"\n"_qs,         u"\r\n"_qs,
                                    u"\r"_qs,         u"\u2028"_qs,
                                    u"\u2029"_qs,     u"\u0085"_qs,
                                    u"\t"_qs,         u"\"Go!\" "_qs,
                                    u"Mr. Smith"_qs,  u"e.g. this"_qs,
                                    u"3.14"_qs,       u"a"_qs,
                                    u"I"_qs,          u"?"_qs,
                                    u"私は"_qs,       u"学生です。"_qs,
                                    u"สวัสดี"_qs,       u"ครับ"_qs,
                                    u"\U0001F600"_qs, u"e\u0301"_qs,
                                    u"..."_qs,        u"\u201Cq.\u201D"_qs,
                                    u"Wow!?"_qs,      u"   "_qs,
                                    u"(x)"_qs,        u"\u00A0"_qs};
        // A fixed seed makes every run produce the same 300 texts, so a failing text can be
        // reproduced.
        QRandomGenerator random(20261216);
        const QSMTextCounter counter(QSMCountingOptions{trailingPeriod, minSentences, locale});
        for (int round = 0; round < 300; ++round) {
            QString text;
            // The upper bound is exclusive, so each text has 1 to 59 pieces.
            const int n = random.bounded(1, 60);
            for (int i = 0; i < n; ++i)
                text += pieces[random.bounded(pieces.size())];
            const QSMTextCounts all = counter.countAll(text);
            const QSMTextCounts literal = literalRules(text, locale, trailingPeriod, minSentences);
            // On a mismatch, the text is printed as percent-encoded UTF-8 so that control and
            // separator characters stay visible in the message.
            if (!(all == literal))
                QFAIL(qPrintable(u"Figures differ for: "_qs +
                                 QString::fromLatin1(text.toUtf8().toPercentEncoding())));
        }
    }

private:
    // The rules as written: paragraphs enumerated one by one, each segmented into sentences on its
    // own, each sentence segmented into words on its own.
    static QList<std::pair<int, int>> segments(UBreakIteratorType type, QStringView text, bool wordsOnly)
    {
        QList<std::pair<int, int>> result;
        // An empty text returns no segments without opening an iterator.
        if (text.isEmpty())
            return result;
        UErrorCode status = U_ZERO_ERROR;
        // The "root" rules are used for every locale; the locale only matters through the en_US
        // filter in words.
        UBreakIterator *it = ubrk_open(type, "root", reinterpret_cast<const UChar *>(text.utf16()),
                                       static_cast<int32_t>(text.size()), &status);
        int start = ubrk_first(it);
        // Each boundary after the first closes the segment that starts at the previous boundary.
        for (int end = ubrk_next(it); end != UBRK_DONE; start = end, end = ubrk_next(it))
            if (!wordsOnly || ubrk_getRuleStatus(it) >= UBRK_WORD_NONE_LIMIT)
                result.append({start, end});
        ubrk_close(it);
        return result;
    }

    static qint64 words(QStringView text, const QString &locale)
    {
        qint64 count = 0;
        for (auto [s, e] : segments(UBRK_WORD, text, true)) {
            const QStringView word = text.sliced(s, e - s);
            // size() counts UTF-16 code units, so a one-code-unit word other than a, i, o or x (in
            // any case) is dropped under en_US, while a surrogate pair has size 2 and is kept.
            if (locale == u"en_US" && word.size() == 1 &&
                !QStringView(u"aiox").contains(word.toString().toLower()))
                continue;
            ++count;
        }
        return count;
    }

    static qint64 sentences(QStringView text, const QString &locale, bool trailingPeriod)
    {
        qint64 count = 0;
        for (auto [s, e] : segments(UBRK_SENTENCE, text, false)) {
            const QStringView sentence = text.sliced(s, e - s);
            // A sentence counts only if it holds a counted word and, with the option on, ends in a
            // terminal mark, so a sentence of punctuation alone never counts.
            if (words(sentence, locale) > 0 &&
                (!trailingPeriod || QSMTextCounter::endsWithTerminalPunctuationMark(sentence)))
                ++count;
        }
        return count;
    }

    static QSMTextCounts literalRules(const QString &text, const QString &locale, bool trailingPeriod,
                                      qint64 minSentences)
    {
        QSMTextCounts counts;
        // Total words are counted over the whole text, and characters and hard line breaks come
        // from the counter's own static helpers, since they need no segmentation.
        counts.words = words(text, locale);
        counts.charactersNotIncludingWhiteSpace =
            QSMTextCounter::numberOfCharactersNotIncludingWhiteSpace(text);
        counts.sentences = sentences(text, locale, trailingPeriod);
        counts.hardLineBreaks = QSMTextCounter::numberOfHardLineBreaks(text);
        // Paragraphs end at CR LF, LF, CR or U+2029; U+2028 and U+0085 stay inside their
        // paragraph.
        static const QRegularExpression terminator(u"\r\n|[\n\r\u2029]"_qs);
        QStringList paragraphs = text.split(terminator);
        // A final terminator leaves an empty last piece, which is dropped: "a\n" splits into "a"
        // and "", leaving only "a".
        if (!text.isEmpty() && paragraphs.last().isEmpty())
            paragraphs.removeLast();
        // Splitting an empty text yields one empty piece, which is cleared so there is no
        // paragraph.
        if (text.isEmpty())
            paragraphs.clear();
        for (const QString &paragraph : paragraphs) {
            // Whitespace-only paragraphs are never counted, whatever the minimum.
            if (QSMTextCounter::numberOfCharactersNotIncludingWhiteSpace(paragraph) == 0)
                continue;
            if (sentences(paragraph, locale, trailingPeriod) < minSentences)
                continue;
            ++counts.paragraphs;
            // Only a leading tab marks a paragraph as indented.
            if (paragraph.startsWith(u'\t'))
                ++counts.indentedParagraphs;
        }
        return counts;
    }
};

// A QCoreApplication is enough, since nothing here needs widgets or fonts.
QTEST_GUILESS_MAIN(CountingRulesTest)
#include "tst_counting_rules.moc"
