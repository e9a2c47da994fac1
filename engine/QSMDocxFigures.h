#pragma once

#include <QtGlobal>

// The figures of a DOCX package, as the DOCX reader computes them.
struct QSMDocxFigures
{
    quint64 numberOfPages = 0;
    quint64 numberOfWords = 0;
    quint64 numberOfCharacters = 0;
    quint64 numberOfCharactersWithWhitespace = 0;
    quint64 numberOfLines = 0;
    quint64 numberOfParagraphs = 0;
    quint64 numberOfSentences = 0;
    quint64 numberOfIndentedParagraphs = 0;
    quint64 numberOfHardLineBreaks = 0;
    friend bool operator==(const QSMDocxFigures &, const QSMDocxFigures &) = default;
};
