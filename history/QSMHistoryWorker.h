#pragma once

#include "QSMHistoryEntry.h"
#include "QSMHistoryStore.h"

#include <QAtomicInt>
#include <QObject>

#include <memory>

// Lives on the writer's thread and owns the connection, which is open only while there is work:
// opened for the first of a run of writes and closed once nothing more is queued, so that no
// connection outlives the program's last write (the SQL driver's own clean-up at exit runs on
// the main thread) and the log is folded into the database between runs.
class QSMHistoryWorker : public QObject
{
    Q_OBJECT

public:
    QSMHistoryWorker(QString databasePath, int busyTimeoutMs);
    ~QSMHistoryWorker() override;

    // Called on the caller's thread before each write or clear is queued.
    void willQueue() { m_queued.fetchAndAddOrdered(1); }
    void write(QSMHistoryEntry entry);
    void clear();
    void close();

signals:
    void written(const QSMHistoryEntry &entry);
    void cleared();
    void failed(const QString &message);

private:
    QSMHistoryStore *store();
    // One queued job is done; closes the connection when it was the last.
    void done();

    QString m_databasePath;
    int m_busyTimeoutMs;
    std::unique_ptr<QSMHistoryStore> m_store;
    bool m_failed = false;
    QAtomicInt m_queued;
};
