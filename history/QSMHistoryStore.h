#pragma once

#include "QSMHistoryEntry.h"

#include <QList>
#include <QString>

// One connection to the history database, used from the thread that opened it. The schema is
// versioned with PRAGMA user_version and brought up to date on opening; the journal is a WAL, so
// readers never wait for the writer, and a writer waits for another program's write to finish.
class QSMHistoryStore
{
public:
    static constexpr int SchemaVersion = 1;

    // ${XDG_DATA_HOME:-~/.local/share}/Inkhollow/quillsum/history.sqlite
    static QString defaultPath();

    explicit QSMHistoryStore(QString path, int busyTimeoutMs = 5000);
    ~QSMHistoryStore();
    QSMHistoryStore(const QSMHistoryStore &) = delete;
    QSMHistoryStore &operator=(const QSMHistoryStore &) = delete;

    // Opens (creating the file and its folder when missing) and migrates. On failure, error()
    // says why in words meant for the user.
    bool open();
    bool append(const QSMHistoryEntry &entry);
    bool clear();
    // Every entry, oldest first; ok is false when the database could not be read.
    QList<QSMHistoryEntry> entries(bool *ok = nullptr);

    QString error() const { return m_error; }
    QString path() const { return m_path; }

private:
    bool exec(const QString &statement);
    bool migrate();
    bool fail(const QString &what, const QString &detail);

    QString m_path;
    QString m_connectionName;
    int m_busyTimeoutMs;
    QString m_error;
};
