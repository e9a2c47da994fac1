/*
 * Keeps one text's eight figures, which it inherits, together with the eight label strings built
 * from them. The figures come from one of three sources: counting a stored attributed string,
 * copying stored DOCX figures, or taking ready-made stats. Each path first replaces the figures
 * and then rebuilds the labels in the current style. The style must be 0 or 1 for the labels to
 * change.
 */
#include "TallierModel.h"

#include "QSMFigureCounting.h"
#include "TallierStatStringFormatter.h"

// An empty optional is stored as well, and the text is then counted as an empty string.
void TallierModel::setAttributedStringToCount(const std::optional<QSMAttributedString> &string)
{
    m_attributedStringToCount = string;
    updateStatsUsingAttributedString(true);
}

// When the optional is empty, the earlier figures stay in place and only the labels are rebuilt.
void TallierModel::setDocXMetaDataToFormat(const std::optional<QSMDocxFigures> &figures)
{
    m_docXMetaDataToFormat = figures;
    updateStatsUsingAttributedString(false);
}

void TallierModel::updateStatsUsingAttributedString(bool useAttributedString)
{
    if (useAttributedString) {
        // With no stored string, the figures become those of an empty text instead of keeping the
        // old ones.
        const QSMAttributedString string = m_attributedStringToCount.value_or(QSMAttributedString());
        setStats(QSMFigureCounting::statsOfAttributedString(string));
    } else if (m_docXMetaDataToFormat) {
        setStats(m_docXMetaDataToFormat->stats);
    }
    doUpdateDisplayStrings();
}

void TallierModel::updateModelWithPrepopulatedStats(const QSMTallierStats &stats)
{
    setStats(stats);
    doUpdateDisplayStrings();
}

void TallierModel::setStats(const QSMTallierStats &stats)
{
    // Assigning through the base class replaces only the inherited figures; the labels, the stored
    // sources and the style are kept.
    QSMTallierStats::operator=(stats);
}

QSMTallierStats TallierModel::statsRepresentation() const
{
    // Copying *this as the base type keeps the figures and drops everything the model adds.
    return *this;
}

void TallierModel::doUpdateDisplayStrings()
{
    const qint64 style = m_formattedStringStyle;
    // Any style other than 0 or 1 leaves every label as it was, so labels still null before the
    // first update stay null.
    if (style != LongStyle && style != ShortStyle)
        return;
    using F = TallierStatStringFormatter;
    wordCountFormattedString = F::formattedWordCountStringForStyle(style, numberOfWords);
    characterCountFormattedString = F::formattedCharacterCountStringForStyle(style, numberOfCharacters);
    characterCountFormattedStringIncludingWhiteSpace =
        F::formattedCharacterCountIncludingWhitespaceStringForStyle(style,
                                                                    numberOfCharactersIncludingWhitespace);
    numberOfSentencesCountFormattedString =
        F::formattedSentencesCountStringForStyle(style, numberOfSentences);
    numberOfLinesFormattedString = F::formattedLineCountStringForStyle(style, numberOfLines);
    numberOfHardLineBreaksFormattedString =
        F::formattedHardLineBreakCountStringForStyle(style, numberOfHardLineBreaks);
    numberOfParagraphsFormattedString = F::formattedParagraphCountStringForStyle(style, numberOfParagraphs);
    numberOfIndentedParagraphsFormattedString =
        F::formattedIndentedParagraphCountStringForStyle(style, numberOfIndentedParagraphs);
}

QStringList TallierModel::formattedStrings() const
{
    // The list order follows the declaration order of the label fields, so index 0 is the word
    // count and index 7 is the indented paragraph count.
    return {wordCountFormattedString,
            characterCountFormattedString,
            characterCountFormattedStringIncludingWhiteSpace,
            numberOfSentencesCountFormattedString,
            numberOfLinesFormattedString,
            numberOfHardLineBreaksFormattedString,
            numberOfParagraphsFormattedString,
            numberOfIndentedParagraphsFormattedString};
}
