#pragma once

#include "QSMHistoryEntry.h"
#include "QSMHistoryStore.h"

#include <QObject>

#include <memory>

// Lives on the writer's thread and owns the connection, which is opened at the first write.
class QSMHistoryWorker : public QObject
{
    Q_OBJECT

public:
    QSMHistoryWorker(QString databasePath, int busyTimeoutMs);
    ~QSMHistoryWorker() override;

    void write(QSMHistoryEntry entry);
    void clear();
    void close();

signals:
    void written(const QSMHistoryEntry &entry);
    void cleared();
    void failed(const QString &message);

private:
    QSMHistoryStore *store();

    QString m_databasePath;
    int m_busyTimeoutMs;
    std::unique_ptr<QSMHistoryStore> m_store;
    bool m_failed = false;
};
