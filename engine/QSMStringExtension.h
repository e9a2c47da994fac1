#pragma once

#include <QString>
#include <QStringView>
#include <vector>

// What the counting rules depend on besides the text: two preferences and the locale identifier.
struct QSMCountingOptions
{
    bool enforceTrailingPeriod = false;
    qint64 minNumberOfSentencesForParagraph = 0;
    QString localeIdentifier;

    // Reads the two preferences from the shared store and the user's current locale identifier.
    static QSMCountingOptions current();
};

// The six text figures of the counting rules (characters including whitespace is the length).
struct QSMTextCounts
{
    qint64 words = 0;
    qint64 charactersNotIncludingWhiteSpace = 0;
    qint64 sentences = 0;
    qint64 hardLineBreaks = 0;
    qint64 paragraphs = 0;
    qint64 indentedParagraphs = 0;
    friend bool operator==(const QSMTextCounts &, const QSMTextCounts &) = default;
};

// The counting rules over UTF-16 text, with the options fixed for the counter's life.
// Reentrant: one counter may be used from several threads.
class QSMTextCounter
{
public:
    explicit QSMTextCounter(QSMCountingOptions options);

    // All six figures in one word pass and one sentence pass.
    QSMTextCounts countAll(QStringView text) const;

    qint64 numberOfWords(QStringView text) const;
    qint64 numberOfSentences(QStringView text) const;
    qint64 numberOfParagraphs(QStringView text) const;
    qint64 numberOfParagraphsIndented(QStringView text) const;

    static qint64 numberOfCharactersNotIncludingWhiteSpace(QStringView text);
    static qint64 numberOfHardLineBreaks(QStringView text);
    static bool endsWithPeriod(QStringView text);
    static bool endsWithQuestionMark(QStringView text);
    static bool endsWithExclamationPoint(QStringView text);
    static bool endsWithTerminalPunctuationMark(QStringView text);
    // Zs, Zl, Zp, U+0009 to U+000D and U+0085.
    static bool isWhitespace(char16_t unit);

private:
    struct ParagraphFigures
    {
        qint64 words = 0;
        qint64 countedSentences = 0;
        bool blank = true;
    };
    struct Word
    {
        qsizetype start;
        qsizetype end;
    };
    // The counted words, and every boundary of the word segmentation (counted words or not).
    qsizetype countWords(QStringView text, std::vector<Word> *words,
                         std::vector<qsizetype> *boundaries = nullptr) const;
    ParagraphFigures paragraphFigures(QStringView paragraph) const;

    QSMCountingOptions m_options;
    bool m_filterSingleUnitWords;
};

// The counting rules as operations on a string; each reads the preferences and the locale anew.
namespace QSMExtension {
qint64 numberOfWords(QStringView text);
qint64 numberOfCharactersNotIncludingWhiteSpace(QStringView text);
qint64 numberOfSentences(QStringView text);
qint64 numberOfHardLineBreaks(QStringView text);
qint64 numberOfParagraphs(QStringView text);
qint64 numberOfParagraphsIndented(QStringView text);
bool endsWithPeriod(QStringView text);
bool endsWithQuestionMark(QStringView text);
bool endsWithExclamationPoint(QStringView text);
bool endsWithTerminalPunctuationMark(QStringView text);
} // namespace QSMExtension
