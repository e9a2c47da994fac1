#include "TallierModel.h"

#include "QSMAttributedStringExtension.h"
#include "QSMStringExtension.h"
#include "TallierStatStringFormatter.h"

void TallierModel::setAttributedStringToCount(const std::optional<QSMAttributedString> &string)
{
    m_attributedStringToCount = string;
    updateStatsUsingAttributedString(true);
}

void TallierModel::setDocXMetaDataToFormat(const std::optional<QSMDocxFigures> &figures)
{
    m_docXMetaDataToFormat = figures;
    updateStatsUsingAttributedString(false);
}

void TallierModel::updateStatsUsingAttributedString(bool useAttributedString)
{
    if (useAttributedString) {
        const QSMAttributedString string = m_attributedStringToCount.value_or(QSMAttributedString());
        const QString &text = string.string();
        const quint64 lines = static_cast<quint64>(QSMExtension::numberOfLines(string, &m_countingCache));
        const QSMTextCounts counts =
            QSMTextCounter(QSMCountingOptions::current()).countAll(text, &m_countingCache);
        m_countingCache.endCount();
        numberOfWords = static_cast<quint64>(counts.words);
        numberOfCharacters = static_cast<quint64>(counts.charactersNotIncludingWhiteSpace);
        numberOfCharactersIncludingWhitespace = static_cast<quint64>(text.size());
        numberOfSentences = static_cast<quint64>(counts.sentences);
        numberOfLines = lines;
        numberOfHardLineBreaks = static_cast<quint64>(counts.hardLineBreaks);
        numberOfParagraphs = static_cast<quint64>(counts.paragraphs);
        numberOfIndentedParagraphs = static_cast<quint64>(counts.indentedParagraphs);
    } else if (m_docXMetaDataToFormat) {
        const QSMDocxFigures &docx = *m_docXMetaDataToFormat;
        numberOfWords = docx.numberOfWords;
        numberOfCharacters = docx.numberOfCharacters;
        numberOfCharactersIncludingWhitespace = docx.numberOfCharactersWithWhitespace;
        numberOfLines = docx.numberOfLines;
        numberOfSentences = docx.numberOfSentences;
        numberOfParagraphs = docx.numberOfParagraphs;
        numberOfHardLineBreaks = docx.numberOfHardLineBreaks;
        numberOfIndentedParagraphs = docx.numberOfIndentedParagraphs;
    }
    doUpdateDisplayStrings();
}

void TallierModel::updateModelWithPrepopulatedStats(const QSMTallierStats &stats)
{
    numberOfWords = stats.numberOfWords;
    numberOfCharacters = stats.numberOfCharacters;
    numberOfCharactersIncludingWhitespace = stats.numberOfCharactersIncludingWhitespace;
    numberOfSentences = stats.numberOfSentences;
    numberOfLines = stats.numberOfLines;
    numberOfHardLineBreaks = stats.numberOfHardLineBreaks;
    numberOfParagraphs = stats.numberOfParagraphs;
    numberOfIndentedParagraphs = stats.numberOfIndentedParagraphs;
    doUpdateDisplayStrings();
}

QSMTallierStats TallierModel::statsRepresentation() const
{
    return {numberOfWords,
            numberOfCharacters,
            numberOfCharactersIncludingWhitespace,
            numberOfSentences,
            numberOfLines,
            numberOfHardLineBreaks,
            numberOfParagraphs,
            numberOfIndentedParagraphs};
}

void TallierModel::doUpdateDisplayStrings()
{
    const qint64 style = m_formattedStringStyle;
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
    return {wordCountFormattedString,
            characterCountFormattedString,
            characterCountFormattedStringIncludingWhiteSpace,
            numberOfSentencesCountFormattedString,
            numberOfLinesFormattedString,
            numberOfHardLineBreaksFormattedString,
            numberOfParagraphsFormattedString,
            numberOfIndentedParagraphsFormattedString};
}
