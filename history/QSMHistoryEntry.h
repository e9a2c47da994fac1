#pragma once

#include "QSMTallierStats.h"

#include <QDateTime>
#include <QMetaType>
#include <QString>

// One count of a document: when (UTC), which file (its path and the device and inode that
// follow it through a rename) and the eight figures.
struct QSMHistoryEntry
{
    QDateTime countedAt;
    QString path;
    quint64 device = 0;
    quint64 inode = 0;
    QSMTallierStats stats;

    bool hasFileNode() const { return inode != 0; }
};
Q_DECLARE_METATYPE(QSMHistoryEntry)
