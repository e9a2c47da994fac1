/*
 * Declares the static label builders, one for each statistic, and each takes a style and an
 * unsigned count. The model calls them to fill its eight label strings.
 */
#pragma once

#include <QString>

// One statistic label from a style (0 long, 1 short) and a count.
class TallierStatStringFormatter
{
public:
    // The class is only a namespace for static methods, so it can't be instantiated.
    TallierStatStringFormatter() = delete;
    // Each method returns a new label with the count in decimal. Any style other than 1 selects
    // the long wording.
    static QString formattedWordCountStringForStyle(qint64 style, quint64 wordCount);
    static QString formattedCharacterCountStringForStyle(qint64 style, quint64 characterCount);
    static QString
    formattedCharacterCountIncludingWhitespaceStringForStyle(qint64 style,
                                                             quint64 characterCountIncludingWhitespace);
    static QString formattedSentencesCountStringForStyle(qint64 style, quint64 sentencesCount);
    static QString formattedLineCountStringForStyle(qint64 style, quint64 lineCount);
    static QString formattedHardLineBreakCountStringForStyle(qint64 style, quint64 hardLineBreakCount);
    static QString formattedParagraphCountStringForStyle(qint64 style, quint64 paragraphCount);
    static QString formattedIndentedParagraphCountStringForStyle(qint64 style,
                                                                 quint64 indentedParagraphCount);
};
