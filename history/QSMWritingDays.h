#pragma once

#include "QSMHistoryEntry.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QPair>
#include <QSet>
#include <QStringList>
#include <QTimeZone>

// The writing on one file: the words written each local day it was counted.
struct QSMFileWriting
{
    QString path;                        // where the file was last counted
    QStringList paths;                   // every path it was counted at, oldest first
    QSet<QPair<quint64, quint64>> nodes; // every device and inode it had
    QMap<QDate, qint64> wordsPerDay;
};

// Words written on a day = the growth of the file's word count over that day: each change
// between two consecutive counts belongs to the local day of the later count, so a deletion
// is negative and moving text about writes nothing. A file's first count is its starting point.
//
// Counts belong to one file when they share a device and inode (a renamed file) or, failing
// that, a path (an editor that saves by replacing the file gets a new inode each time).
class QSMWritingDays
{
public:
    static QList<QSMFileWriting> files(QList<QSMHistoryEntry> entries,
                                       const QTimeZone &zone = QTimeZone::systemTimeZone());

    // Sum over all files, per day.
    static QMap<QDate, qint64> wordsPerDay(const QList<QSMFileWriting> &files);
    static qint64 wordsBetween(const QList<QSMFileWriting> &files, QDate first, QDate last);
};
