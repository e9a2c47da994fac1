#pragma once

#include "QSMWritingDays.h"

#include <QString>

// Words written per day and file, as a table for people or JSON lines for scripts.
class QSMHistoryReport
{
public:
    struct Row
    {
        QDate day;
        QString path;
        qint64 words = 0;
    };

    // Rows from since on, by day then path; when wanted is not empty, only the files among
    // them (matched by device and inode when the file is there, else by any path it had).
    static QList<Row> rows(const QList<QSMFileWriting> &files, QDate since, const QStringList &wanted);

    static QString table(const QList<Row> &rows);
    static QString jsonLines(const QList<Row> &rows);
};
