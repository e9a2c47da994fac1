#include "QSMHistoryWriter.h"

#include "QSMHistoryStore.h"
#include "QSMHistoryWorker.h"
#include "QSMUserDefaultsController.h"

#include <QCoreApplication>
#include <QDir>
#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(qsmHistoryLog, "quillsum.history")

QSMHistoryWriter::QSMHistoryWriter(const QString &databasePath, int busyTimeoutMs, QObject *parent)
    : QObject(parent), m_databasePath(databasePath),
      m_worker(new QSMHistoryWorker(databasePath, busyTimeoutMs))
{
    qRegisterMetaType<QSMHistoryEntry>();
    m_thread.setObjectName(QStringLiteral("QSMHistoryWriter"));
    m_worker->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    connect(m_worker, &QSMHistoryWorker::written, this, &QSMHistoryWriter::recorded);
    connect(m_worker, &QSMHistoryWorker::cleared, this, &QSMHistoryWriter::cleared);
    connect(m_worker, &QSMHistoryWorker::failed, this, &QSMHistoryWriter::noteProblem);
    m_thread.start(QThread::LowPriority);
}

QSMHistoryWriter::~QSMHistoryWriter()
{
    QMetaObject::invokeMethod(m_worker, &QSMHistoryWorker::close, Qt::QueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

QSMHistoryWriter *QSMHistoryWriter::shared()
{
    static QPointer<QSMHistoryWriter> writer;
    if (!writer) {
        writer = new QSMHistoryWriter(QSMHistoryStore::defaultPath(), 5000, QCoreApplication::instance());
        // What is queued is written before the application and the SQL driver go.
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, writer,
                         &QObject::deleteLater);
    }
    return writer;
}

void QSMHistoryWriter::record(const QString &path, const QSMTallierStats &stats)
{
    QSMHistoryEntry entry;
    entry.countedAt = QDateTime::currentDateTimeUtc();
    entry.path = QDir::cleanPath(QDir::current().absoluteFilePath(path));
    entry.stats = stats;
    record(entry);
}

void QSMHistoryWriter::record(const QSMHistoryEntry &entry)
{
    if (!m_problem.isEmpty() || !QSMUserDefaultsController::shouldKeepWritingHistory())
        return;
    m_worker->willQueue();
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker, entry] { worker->write(entry); }, Qt::QueuedConnection);
}

void QSMHistoryWriter::clear()
{
    m_worker->willQueue();
    QMetaObject::invokeMethod(m_worker, &QSMHistoryWorker::clear, Qt::QueuedConnection);
}

void QSMHistoryWriter::waitForQueuedWrites()
{
    QMetaObject::invokeMethod(
        m_worker, [] {}, Qt::BlockingQueuedConnection);
    QCoreApplication::sendPostedEvents(this);
}

void QSMHistoryWriter::noteProblem(const QString &message)
{
    if (!m_problem.isEmpty())
        return;
    m_problem = message;
    qCWarning(qsmHistoryLog, "%s", qUtf8Printable(message));
    emit unavailable(message);
}
