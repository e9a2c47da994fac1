#pragma once

#include "QSMWritingDays.h"

#include <QList>

// What the Progress window shows, worked out from the history for a given day.
struct QSMProgressSummary
{
    struct FileTotal
    {
        QString path;
        qint64 words = 0;
    };

    static constexpr int DaysShown = 30;

    QDate firstDay;            // of the DaysShown days that end today
    QList<qint64> wordsPerDay; // DaysShown values, oldest first
    qint64 today = 0;
    qint64 thisWeek = 0;
    QList<FileTotal> filesWorkedOn; // counted in the days shown, most words first

    static QSMProgressSummary make(const QList<QSMFileWriting> &files, QDate today,
                                   Qt::DayOfWeek firstDayOfWeek);
};
