#pragma once

#include "QSMTallierStats.h"

// The figures of a DOCX package: the eight figures of every text, and the page count its writer
// stored.
struct QSMDocxFigures
{
    QSMTallierStats stats;
    quint64 numberOfPages = 0;
    friend bool operator==(const QSMDocxFigures &, const QSMDocxFigures &) = default;
};
