/*
 * Builds one bulleted statistic label from a style and a count. Every public method passes its own
 * long and short patterns to a shared helper, which picks a pattern and puts the count in. Style 1
 * selects the short wording, and every other style value selects the long wording. The patterns
 * are UTF-8 literals that begin with a bullet.
 */
#include "TallierStatStringFormatter.h"

namespace {
// The choice is made only on style == 1, so 0, negative and unknown styles all produce the long
// label.
QString format(qint64 style, const char *longFormat, const char *shortFormat, quint64 count)
{
    // Both styles put the count into a "%li" placeholder; the bullet is U+2022.
    const char *pattern = style == 1 ? shortFormat : longFormat;
    // QString::arg replaces %1 with the count in decimal. For example, style 1 with a count of 42
    // gives "•Words: 42".
    return QString::fromUtf8(pattern).arg(static_cast<qint64>(count));
}
} // namespace

QString TallierStatStringFormatter::formattedWordCountStringForStyle(qint64 style, quint64 wordCount)
{
    // Style 0 with 1200 words gives "•Word Count: 1200".
    return format(style, "\u2022Word Count: %1", "\u2022Words: %1", wordCount);
}

QString TallierStatStringFormatter::formattedCharacterCountStringForStyle(qint64 style,
                                                                          quint64 characterCount)
{
    // This counts characters without whitespace; the label with whitespace comes from the next
    // method.
    return format(style, "\u2022Character Count: %1", "\u2022Characters: %1", characterCount);
}

QString TallierStatStringFormatter::formattedCharacterCountIncludingWhitespaceStringForStyle(
    qint64 style, quint64 characterCountIncludingWhitespace)
{
    // The short form abbreviates the label to "Chars (+Whitespace)", so it fits beside the other
    // short labels.
    return format(style, "\u2022Including Whitespace Count: %1", "\u2022Chars (+Whitespace): %1",
                  characterCountIncludingWhitespace);
}

QString TallierStatStringFormatter::formattedSentencesCountStringForStyle(qint64 style,
                                                                          quint64 sentencesCount)
{
    // Style 1 with 3 sentences gives "•Sentences: 3".
    return format(style, "\u2022Sentence Count: %1", "\u2022Sentences: %1", sentencesCount);
}

QString TallierStatStringFormatter::formattedLineCountStringForStyle(qint64 style, quint64 lineCount)
{
    // These are laid-out lines, which is separate from the hard-break count below.
    return format(style, "\u2022Line Count: %1", "\u2022Lines: %1", lineCount);
}

QString TallierStatStringFormatter::formattedHardLineBreakCountStringForStyle(qint64 style,
                                                                              quint64 hardLineBreakCount)
{
    // The short form shows this count as "Lines (Hard Break)", which sets it apart from the plain
    // line count.
    return format(style, "\u2022Hard Line Break Count: %1", "\u2022Lines (Hard Break): %1",
                  hardLineBreakCount);
}

QString TallierStatStringFormatter::formattedParagraphCountStringForStyle(qint64 style,
                                                                          quint64 paragraphCount)
{
    // Style 0 with 5 paragraphs gives "•Paragraph Count: 5".
    return format(style, "\u2022Paragraph Count: %1", "\u2022Paragraphs: %1", paragraphCount);
}

QString
TallierStatStringFormatter::formattedIndentedParagraphCountStringForStyle(qint64 style,
                                                                          quint64 indentedParagraphCount)
{
    // Style 1 with 2 paragraphs gives "•Indented Paragraphs: 2".
    return format(style, "\u2022Indented Paragraph Count: %1", "\u2022Indented Paragraphs: %1",
                  indentedParagraphCount);
}
