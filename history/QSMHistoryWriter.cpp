#include "QSMHistoryWriter.h"

#include "QSMHistoryStore.h"
#include "QSMHistoryWorker.h"
#include "QSMUserDefaultsController.h"

#include <QCoreApplication>
#include <QDir>
#include <QLoggingCategory>
#include <QPointer>
#include <QSqlDatabase>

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
    // Queued writes come first: the connection closes after the last of them.
    QMetaObject::invokeMethod(m_worker, &QSMHistoryWorker::close, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

namespace {

QPointer<QSMHistoryWriter> &sharedWriter()
{
    static QPointer<QSMHistoryWriter> writer;
    return writer;
}

void deleteSharedWriter()
{
    delete sharedWriter().data();
}

} // namespace

QSMHistoryWriter *QSMHistoryWriter::shared()
{
    QPointer<QSMHistoryWriter> &writer = sharedWriter();
    if (!writer) {
        writer = new QSMHistoryWriter(QSMHistoryStore::defaultPath(), 5000, QCoreApplication::instance());
        // What is queued is written before the application and the SQL driver go. The SQL module
        // drops every connection in a clean-up routine at the application's end, set up when a
        // first connection is added; routines added later run earlier. Adding and removing one
        // here sets the module's routine up first, so the writer's thread has closed its
        // connection before it runs, even when the event loop never ran.
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, writer,
                         &QObject::deleteLater);
        const QString setUp = QStringLiteral("qsm-history-set-up");
        QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), setUp);
        QSqlDatabase::removeDatabase(setUp);
        qAddPostRoutine(deleteSharedWriter);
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
