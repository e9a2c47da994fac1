#pragma once

#include "QSMAttributedString.h"
#include "QSMDocxFigures.h"
#include "QSMTallierStats.h"

#include <QString>
#include <QStringList>
#include <optional>

// The eight figures of one text (the fields it inherits) and the eight label strings that show
// them.
class TallierModel : public QSMTallierStats
{
public:
    enum Style : qint64
    {
        LongStyle = 0,
        ShortStyle = 1
    };

    const std::optional<QSMAttributedString> &attributedStringToCount() const
    {
        return m_attributedStringToCount;
    }

    // Stores the string and counts it.
    void setAttributedStringToCount(const std::optional<QSMAttributedString> &string);

    const std::optional<QSMDocxFigures> &docXMetaDataToFormat() const { return m_docXMetaDataToFormat; }
    // Stores the DOCX figures and takes them over.
    void setDocXMetaDataToFormat(const std::optional<QSMDocxFigures> &figures);

    // true: count the stored attributed string; false: copy the stored DOCX figures.
    void updateStatsUsingAttributedString(bool useAttributedString);
    void updateModelWithPrepopulatedStats(const QSMTallierStats &stats);
    QSMTallierStats statsRepresentation() const;
    void doUpdateDisplayStrings();
    // The eight label strings in record order.
    QStringList formattedStrings() const;

    qint64 formattedStringStyle() const { return m_formattedStringStyle; }
    void setFormattedStringStyle(qint64 style) { m_formattedStringStyle = style; }

    // Null until the first update.
    QString wordCountFormattedString;
    QString characterCountFormattedString;
    QString characterCountFormattedStringIncludingWhiteSpace;
    QString numberOfSentencesCountFormattedString;
    QString numberOfLinesFormattedString;
    QString numberOfHardLineBreaksFormattedString;
    QString numberOfParagraphsFormattedString;
    QString numberOfIndentedParagraphsFormattedString;

private:
    void setStats(const QSMTallierStats &stats);

    std::optional<QSMAttributedString> m_attributedStringToCount;
    std::optional<QSMDocxFigures> m_docXMetaDataToFormat;
    qint64 m_formattedStringStyle = LongStyle;
};
