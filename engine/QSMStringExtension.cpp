/*
 * Counts words, sentences, paragraphs, hard line breaks and non-white-space characters with ICU's
 * word and sentence break iterators under the root locale. QSMTextCounter takes its options once,
 * and countAll walks the text paragraph by paragraph, adding each paragraph's words and counted
 * sentences; a paragraph itself counts only when it is not blank and has at least the minimum of
 * counted sentences. Sentence counting reuses the paragraph's word boundaries to decide whether a
 * sentence holds a word, and counts the sentence's words again where the two segmentations
 * disagree. Each QSMExtension counting function builds a counter from the current preferences and
 * system locale for its call.
 */
#include "QSMStringExtension.h"

#include "QSMAttributedString.h"
#include "QSMUserDefaultsController.h"

#include <QLocale>
#include <unicode/ubrk.h>
#include <unicode/utypes.h>

#include <memory>
#include <vector>

namespace {

// Lets std::unique_ptr release an iterator through ubrk_close.
struct BreakIteratorCloser
{
    void operator()(UBreakIterator *iterator) const { ubrk_close(iterator); }
};
using BreakIterator = std::unique_ptr<UBreakIterator, BreakIteratorCloser>;

// Opening an ICU break iterator loads its rules; each thread keeps one of each kind and points it
// at new text for every pass.
UBreakIterator *threadBreakIterator(UBreakIteratorType type)
{
    // Each thread owns its iterators, which hold the state of the text they are pointed at, so no
    // two threads share one; they are closed when the thread ends.
    thread_local BreakIterator word;
    thread_local BreakIterator sentence;
    // Any type other than UBRK_WORD gets the sentence slot; only these two kinds are asked for in
    // this file.
    BreakIterator &slot = type == UBRK_WORD ? word : sentence;
    if (!slot) {
        UErrorCode status = U_ZERO_ERROR;
        slot.reset(ubrk_open(type, "root", nullptr, 0, &status));
        // qFatal ends the process: no counting goes on without an iterator.
        if (U_FAILURE(status))
            qFatal("ICU break iterator unavailable: %s", u_errorName(status));
    }
    return slot.get();
}

// Points the iterator at the text; the iterator must not outlive the text.
void setText(UBreakIterator *iterator, QStringView text)
{
    UErrorCode status = U_ZERO_ERROR;
    // ICU works in UTF-16 units, as QStringView does, so the offsets the iterator returns index
    // the view directly.
    ubrk_setText(iterator, reinterpret_cast<const UChar *>(text.utf16()), static_cast<int32_t>(text.size()),
                 &status);
}

// Under the en_US filter a one-unit word counts only if it is one of these letters: "a" and "I"
// count, "b" does not.
bool isSingleUnitWordKeptUnderEnUS(char16_t unit)
{
    switch (unit) {
    case u'a':
    case u'A':
    case u'i':
    case u'I':
    case u'o':
    case u'O':
    case u'x':
    case u'X':
        return true;
    default:
        return false;
    }
}

bool isLineTerminator(char16_t unit)
{
    // LF, CR, NEL, line separator and paragraph separator each end a hard line.
    return unit == u'\n' || unit == u'\r' || unit == u'\u0085' || unit == u'\u2028' || unit == u'\u2029';
}

QStringView trimmedOfWhitespace(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && QSMTextCounter::isWhitespace(text[begin].unicode()))
        ++begin;
    while (end > begin && QSMTextCounter::isWhitespace(text[end - 1].unicode()))
        --end;
    return text.sliced(begin, end - begin);
}

bool endsWithMark(QStringView text, char16_t mark)
{
    const QStringView trimmed = trimmedOfWhitespace(text);
    if (trimmed.isEmpty())
        return false;
    const qsizetype n = trimmed.size();
    if (trimmed[n - 1] == mark)
        return true;
    // A mark followed by one closing straight quote also counts: 'Stop." ' trims to 'Stop."' and
    // ends with a period.
    return n >= 2 && trimmed[n - 1] == u'"' && trimmed[n - 2] == mark;
}

} // namespace

QSMCountingOptions QSMCountingOptions::current()
{
    QSMCountingOptions options;
    options.enforceTrailingPeriod = QSMUserDefaultsController::shouldEnforceTrailingPeriodForSentencesCount();
    options.minNumberOfSentencesForParagraph =
        QSMUserDefaultsController::minNumberOfSentencesForParagraphCount();
    options.localeIdentifier = QLocale::system().name();
    return options;
}

QSMTextCounter::QSMTextCounter(QSMCountingOptions options)
    : m_options(std::move(options)), m_filterSingleUnitWords(m_options.localeIdentifier == u"en_US")
{
}

bool QSMTextCounter::isWhitespace(char16_t unit)
{
    // ASCII fast path: space, and tab through carriage return (0x09 to 0x0D).
    if (unit < 0x80)
        return unit == u' ' || (unit >= 0x09 && unit <= 0x0D);
    // NEL is a control character, not a separator, so the category test below would miss it.
    if (unit == 0x85)
        return true;
    // The category is taken per UTF-16 unit, so a surrogate is never white space.
    switch (QChar::category(char32_t(unit))) {
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

qsizetype QSMTextCounter::countWords(QStringView text, std::vector<Word> *words,
                                     std::vector<qsizetype> *boundaries) const
{
    // An empty text counts nothing and leaves the iterator untouched.
    if (text.isEmpty())
        return 0;
    UBreakIterator *iterator = threadBreakIterator(UBRK_WORD);
    setText(iterator, text);
    qsizetype count = 0;
    int32_t start = ubrk_first(iterator);
    for (int32_t end = ubrk_next(iterator); end != UBRK_DONE; start = end, end = ubrk_next(iterator)) {
        // Every segment end is recorded, word or not, so paragraphFigures can tell where the word
        // segmentation has boundaries.
        if (boundaries)
            boundaries->push_back(end);
        // Statuses below UBRK_WORD_NONE_LIMIT mark segments that are not words, such as spaces and
        // punctuation.
        if (ubrk_getRuleStatus(iterator) < UBRK_WORD_NONE_LIMIT)
            continue;
        // The length is in UTF-16 units: in "plan b" the "b" is skipped under en_US.
        if (m_filterSingleUnitWords && end - start == 1 &&
            !isSingleUnitWordKeptUnderEnUS(text[start].unicode()))
            continue;
        ++count;
        if (words)
            words->push_back({start, end});
    }
    return count;
}

QSMTextCounter::ParagraphFigures QSMTextCounter::paragraphFigures(QStringView paragraph) const
{
    ParagraphFigures figures;
    // A paragraph of white space alone counts no words and no sentences.
    figures.blank = numberOfCharactersNotIncludingWhiteSpace(paragraph) == 0;
    if (figures.blank)
        return figures;
    // The buffers are kept per thread and reused from paragraph to paragraph; they are emptied on
    // each call.
    thread_local std::vector<Word> words;
    thread_local std::vector<qsizetype> boundaries;
    words.clear();
    // Seeded with 0, so that the paragraph's start is a word boundary like every recorded segment
    // end.
    boundaries.assign(1, 0);
    figures.words = countWords(paragraph, &words, &boundaries);

    UBreakIterator *sentences = threadBreakIterator(UBRK_SENTENCE);
    setText(sentences, paragraph);
    auto word = words.cbegin();
    auto boundary = boundaries.cbegin();
    // Offsets are asked for in increasing order, so each search starts where the last one stopped
    // and the pass over the boundaries is linear overall.
    const auto isWordBoundary = [&](qsizetype offset) {
        boundary = std::lower_bound(boundary, boundaries.cend(), offset);
        return boundary != boundaries.cend() && *boundary == offset;
    };
    int32_t start = ubrk_first(sentences);
    bool startIsWordBoundary = true;
    for (int32_t end = ubrk_next(sentences); end != UBRK_DONE; start = end, end = ubrk_next(sentences)) {
        // Skips the words that start before this sentence; the next one, if it starts before the
        // sentence's end, gives the sentence a word.
        while (word != words.cend() && word->start < start)
            ++word;
        const QStringView sentence = paragraph.sliced(start, end - start);
        // A sentence counts its own words. Where a segment of the paragraph's word segmentation,
        // counted or not, runs across one of the sentence's ends (rare: no space between a full
        // stop and the next script), the sentence's own words are not a slice of the paragraph's,
        // so they are counted again.
        const bool endIsWordBoundary = isWordBoundary(end);
        const bool hasWord = (!startIsWordBoundary || !endIsWordBoundary)
                                 ? countWords(sentence, nullptr) > 0
                                 : (word != words.cend() && word->start < end);
        startIsWordBoundary = endIsWordBoundary;
        // With enforceTrailingPeriod a sentence counts only if it ends, past white space and one
        // closing quote, in ".", "?" or "!".
        if (hasWord && (!m_options.enforceTrailingPeriod || endsWithTerminalPunctuationMark(sentence)))
            ++figures.countedSentences;
    }
    return figures;
}

QSMTextCounts QSMTextCounter::countAll(QStringView text) const
{
    QSMTextCounts counts;
    if (text.isEmpty())
        return counts;
    counts.charactersNotIncludingWhiteSpace = numberOfCharactersNotIncludingWhiteSpace(text);
    counts.hardLineBreaks = numberOfHardLineBreaks(text);

    // Paragraph terminators break words and sentences whatever surrounds them, so the text's
    // words and sentences are the sums of its paragraphs'.
    QSMParagraphs::forEach(text, [&](qsizetype begin, qsizetype end) {
        const QStringView paragraph = text.sliced(begin, end - begin);
        const ParagraphFigures figures = paragraphFigures(paragraph);
        counts.words += figures.words;
        counts.sentences += figures.countedSentences;
        // Example: with a minimum of 2, a paragraph of one counted sentence adds its word and
        // sentence to the totals but is not itself a paragraph.
        if (figures.blank || figures.countedSentences < m_options.minNumberOfSentencesForParagraph)
            return;
        ++counts.paragraphs;
        // Only a leading tab marks an indented paragraph; leading spaces do not. The paragraph is
        // not blank here, so front() has a character.
        if (paragraph.front() == u'\t')
            ++counts.indentedParagraphs;
    });
    return counts;
}

qint64 QSMTextCounter::numberOfWords(QStringView text) const
{
    return countWords(text, nullptr);
}

qint64 QSMTextCounter::numberOfSentences(QStringView text) const
{
    // Each of these three runs the full countAll and keeps one of its figures.
    return countAll(text).sentences;
}

qint64 QSMTextCounter::numberOfParagraphs(QStringView text) const
{
    return countAll(text).paragraphs;
}

qint64 QSMTextCounter::numberOfParagraphsIndented(QStringView text) const
{
    return countAll(text).indentedParagraphs;
}

qint64 QSMTextCounter::numberOfCharactersNotIncludingWhiteSpace(QStringView text)
{
    qint64 count = 0;
    for (const QChar c : text)
        count += isWhitespace(c.unicode()) ? 0 : 1;
    return count;
}

qint64 QSMTextCounter::numberOfHardLineBreaks(QStringView text)
{
    if (text.isEmpty())
        return 0;
    qint64 terminators = 0;
    const qsizetype length = text.size();
    for (qsizetype i = 0; i < length; ++i) {
        const char16_t unit = text[i].unicode();
        if (!isLineTerminator(unit))
            continue;
        ++terminators;
        // CR followed by LF ends one line, not two.
        if (unit == u'\r' && i + 1 < length && text[i + 1] == u'\n')
            ++i;
    }
    // A text that does not end in a terminator has one line more than its terminators: "a\nb"
    // gives 2 and "a\n" gives 1.
    return terminators + (isLineTerminator(text.back().unicode()) ? 0 : 1);
}

bool QSMTextCounter::endsWithPeriod(QStringView text)
{
    return endsWithMark(text, u'.');
}

bool QSMTextCounter::endsWithQuestionMark(QStringView text)
{
    return endsWithMark(text, u'?');
}

bool QSMTextCounter::endsWithExclamationPoint(QStringView text)
{
    return endsWithMark(text, u'!');
}

bool QSMTextCounter::endsWithTerminalPunctuationMark(QStringView text)
{
    return endsWithPeriod(text) || endsWithQuestionMark(text) || endsWithExclamationPoint(text);
}

namespace QSMExtension {

qint64 numberOfWords(QStringView text)
{
    // Each call reads the preferences and system locale anew through QSMCountingOptions::current.
    return QSMTextCounter(QSMCountingOptions::current()).numberOfWords(text);
}

qint64 numberOfCharactersNotIncludingWhiteSpace(QStringView text)
{
    return QSMTextCounter::numberOfCharactersNotIncludingWhiteSpace(text);
}

qint64 numberOfSentences(QStringView text)
{
    return QSMTextCounter(QSMCountingOptions::current()).numberOfSentences(text);
}

qint64 numberOfHardLineBreaks(QStringView text)
{
    return QSMTextCounter::numberOfHardLineBreaks(text);
}

qint64 numberOfParagraphs(QStringView text)
{
    return QSMTextCounter(QSMCountingOptions::current()).numberOfParagraphs(text);
}

qint64 numberOfParagraphsIndented(QStringView text)
{
    return QSMTextCounter(QSMCountingOptions::current()).numberOfParagraphsIndented(text);
}

bool endsWithPeriod(QStringView text)
{
    return QSMTextCounter::endsWithPeriod(text);
}

bool endsWithQuestionMark(QStringView text)
{
    return QSMTextCounter::endsWithQuestionMark(text);
}

bool endsWithExclamationPoint(QStringView text)
{
    return QSMTextCounter::endsWithExclamationPoint(text);
}

bool endsWithTerminalPunctuationMark(QStringView text)
{
    return QSMTextCounter::endsWithTerminalPunctuationMark(text);
}

} // namespace QSMExtension
