#pragma once

#include "QSMHistoryEntry.h"

#include <QObject>
#include <QThread>

class QSMHistoryWorker;

// Keeps every count in the history without ever making the caller wait: entries go through a
// queue to a thread of their own, which owns the database connection. When the database cannot
// be used (damaged, locked, unwritable) the writer says so once through unavailable() and
// drops what follows; counting is not affected.
class QSMHistoryWriter : public QObject
{
    Q_OBJECT

public:
    explicit QSMHistoryWriter(const QString &databasePath, int busyTimeoutMs = 5000,
                              QObject *parent = nullptr);
    // Writes what is still queued, then stops the thread.
    ~QSMHistoryWriter() override;

    // The program's writer, on the default database; it lives as long as the application.
    static QSMHistoryWriter *shared();

    QString databasePath() const { return m_databasePath; }
    QString problem() const { return m_problem; }

    // Keeps a count of the file at path, made now, unless the preference turns the history off.
    void record(const QString &path, const QSMTallierStats &stats);
    void record(const QSMHistoryEntry &entry);
    void clear();
    // Returns once everything queued so far is written.
    void waitForQueuedWrites();

signals:
    void recorded(const QSMHistoryEntry &entry);
    void cleared();
    void unavailable(const QString &message);

private:
    void noteProblem(const QString &message);

    QString m_databasePath;
    QString m_problem;
    QThread m_thread;
    QSMHistoryWorker *m_worker = nullptr;
};
