#pragma once

#include <QMetaType>
#include <QtGlobal>

// The eight figures of a text, in the order the counting service replies with them.
struct QSMTallierStats
{
    quint64 numberOfWords = 0;
    quint64 numberOfCharacters = 0;
    quint64 numberOfCharactersIncludingWhitespace = 0;
    quint64 numberOfSentences = 0;
    quint64 numberOfLines = 0;
    quint64 numberOfHardLineBreaks = 0;
    quint64 numberOfParagraphs = 0;
    quint64 numberOfIndentedParagraphs = 0;

    friend bool operator==(const QSMTallierStats &, const QSMTallierStats &) = default;

    // Field-by-field sum, as the grand total of several documents.
    QSMTallierStats &operator+=(const QSMTallierStats &other)
    {
        numberOfWords += other.numberOfWords;
        numberOfCharacters += other.numberOfCharacters;
        numberOfCharactersIncludingWhitespace += other.numberOfCharactersIncludingWhitespace;
        numberOfSentences += other.numberOfSentences;
        numberOfLines += other.numberOfLines;
        numberOfHardLineBreaks += other.numberOfHardLineBreaks;
        numberOfParagraphs += other.numberOfParagraphs;
        numberOfIndentedParagraphs += other.numberOfIndentedParagraphs;
        return *this;
    }
    friend QSMTallierStats operator+(QSMTallierStats a, const QSMTallierStats &b) { return a += b; }
};
Q_DECLARE_METATYPE(QSMTallierStats)
