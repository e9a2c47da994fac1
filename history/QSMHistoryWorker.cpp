/*
 * Runs the history jobs that the writer queues onto its thread. store() opens the database on the
 * first job of a run, each write or clear uses that connection, and done() closes it once the last
 * counted job has finished. If opening, appending or clearing fails, m_failed is set, failed() is
 * emitted with the store's message and the connection is dropped. From then on store() returns
 * null, so later jobs only count themselves done.
 */
#include "QSMHistoryWorker.h"

#include <QFileInfo>

#include <sys/stat.h>

QSMHistoryWorker::QSMHistoryWorker(QString databasePath, int busyTimeoutMs)
    : m_databasePath(std::move(databasePath)), m_busyTimeoutMs(busyTimeoutMs)
{
}

QSMHistoryWorker::~QSMHistoryWorker() = default;

QSMHistoryStore *QSMHistoryWorker::store()
{
    if (m_failed)
        return nullptr;
    if (!m_store) {
        m_store = std::make_unique<QSMHistoryStore>(m_databasePath, m_busyTimeoutMs);
        if (!m_store->open()) {
            m_failed = true;
            emit failed(m_store->error());
            m_store.reset();
            return nullptr;
        }
    }
    return m_store.get();
}

void QSMHistoryWorker::write(QSMHistoryEntry entry)
{
    QSMHistoryStore *history = store();
    if (history && !entry.path.isEmpty() && !entry.hasFileNode()) {
        struct stat info
        {
        };
        if (::stat(QFile::encodeName(entry.path).constData(), &info) == 0) {
            entry.device = quint64(info.st_dev);
            entry.inode = quint64(info.st_ino);
        }
    }
    if (history && history->append(entry)) {
        emit written(entry);
    } else if (history) {
        m_failed = true;
        emit failed(history->error());
        m_store.reset();
    }
    done();
}

void QSMHistoryWorker::clear()
{
    if (QSMHistoryStore *history = store()) {
        if (history->clear()) {
            emit cleared();
        } else {
            m_failed = true;
            emit failed(history->error());
            m_store.reset();
        }
    }
    done();
}

void QSMHistoryWorker::done()
{
    // fetchAndSubOrdered returns the value from before the subtraction, so 1 means this was the
    // last job that willQueue() counted.
    if (m_queued.fetchAndSubOrdered(1) == 1)
        close();
}

void QSMHistoryWorker::close()
{
    m_store.reset();
}
