#include "QSMTallierService.h"
#include "QSMFigureCounting.h"
#include "TallierServiceProtocol.h"

#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QLoggingCategory>
#include <QThread>
#include <dbus/dbus.h>
#include <malloc.h>

Q_LOGGING_CATEGORY(qsmTallierServiceLog, "com.QSM.TallierService")

namespace {

// Sends the reply to the request, and lets both go, on the thread that owns the connection. The
// connection counts the bytes and files of the messages it has read until they are let go; over
// its limit it stops reading, and only on its own thread can it start again. A QDBusMessage cannot
// be moved, only copied or swapped: the caller's references are swapped out here, so that the last
// one goes on that thread, and the caller must hold no other.
void sendFromConnectionThread(const QDBusConnection &bus, QDBusMessage &request, QDBusMessage &reply)
{
    struct Outgoing
    {
        QDBusConnection bus;
        QDBusMessage request;
        QDBusMessage reply;
    };
    auto outgoing = std::make_shared<Outgoing>(Outgoing{bus, QDBusMessage(), QDBusMessage()});
    outgoing->request.swap(request);
    outgoing->reply.swap(reply);
    const auto send = [outgoing] {
        outgoing->bus.send(outgoing->reply);
        outgoing->reply = QDBusMessage();
        outgoing->request = QDBusMessage();
    };
    if (QObject *connectionObject = bus.interface())
        QMetaObject::invokeMethod(connectionObject, send, Qt::QueuedConnection);
    else
        send();
}

QDBusMessage replyWithFigures(const QDBusMessage &request, const QSMTallierStats &stats)
{
    return request.createReply(TallierServiceProtocol::argumentsFromStats(stats));
}

} // namespace

// A request taken: the message to answer, and the means to stop its work.
struct QSMTallierService::Job
{
    QDBusConnection bus{QString()};
    QDBusMessage request;
    QString caller;
    qint64 size = 0;
    QSMRequestAdmission::Lane lane = QSMRequestAdmission::Lane::Small;
    bool holdsFile = false;
    std::stop_source stop;
};

QSMTallierService::QSMTallierService(int idleTimeoutMilliseconds, QObject *parent)
    : QObject(parent), m_admission({SmallRequestSize, SmallDocXUnpackedSize, MaximumSmallBytesInFlight,
                                    MaximumBytesInFlight, MaximumFilesInFlight}),
      m_smallWork(this, QSMBackgroundWork::Keep::EveryJob, &m_smallWorkers),
      m_largeWork(this, QSMBackgroundWork::Keep::EveryJob, &m_largeWorkers)
{
    m_callers.setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    // Large requests wait for their pieces, which take every core but one: that one is left to
    // reading requests (and to the bus daemon that passes them on). Small requests always find a
    // worker of their own, and split their text, if ever, on the global pool.
    m_largeWorkers.setMaxThreadCount(LargeRequestsAtOnce);
    m_pieceWorkers.setMaxThreadCount(std::max(1, QThread::idealThreadCount() - 1));
    m_smallWorkers.setMaxThreadCount(QThread::idealThreadCount());
    connect(&m_callers, &QDBusServiceWatcher::serviceUnregistered, this, &QSMTallierService::cancelJobsOf);

    m_idleTimer.setSingleShot(true);
    m_idleTimer.setInterval(idleTimeoutMilliseconds);
    connect(&m_idleTimer, &QTimer::timeout, this, &QSMTallierService::beginDraining);
    m_idleTimer.start();
    m_drainTimer.setSingleShot(true);
    m_drainTimer.setInterval(DrainMilliseconds);
    connect(&m_drainTimer, &QTimer::timeout, this, [this] {
        m_draining = true;
        if (m_jobs.empty())
            Q_EMIT drained();
    });
}

QSMTallierService::~QSMTallierService()
{
    for (auto &[id, job] : m_jobs)
        job.stop.request_stop();
    m_smallWorkers.waitForDone();
    m_largeWorkers.waitForDone();
    m_pieceWorkers.waitForDone();
}

void QSMTallierService::allowBytesInFlight(QDBusConnection &connection)
{
    // Room for the requests in flight, one more of the largest size being read, and the requests
    // refused meanwhile.
    constexpr long limit =
        long(MaximumBytesInFlight + MaximumSmallBytesInFlight + 4 * TallierServiceProtocol::MaximumDataSize);
    // Descriptors beyond the process's limit would be lost on reading, and the connection with them.
    constexpr long files = 4 * MaximumFilesInFlight;
    if (auto *raw = static_cast<DBusConnection *>(connection.internalPointer())) {
        dbus_connection_set_max_received_size(raw, limit);
        dbus_connection_set_max_received_unix_fds(raw, files);
    }
}

void QSMTallierService::beginDraining()
{
    Q_EMIT idleTimeoutExpired();
    m_drainTimer.start();
}

void QSMTallierService::countWordsForAttributedStringRTFDData(const QByteArray &data)
{
    accept(data, nullptr, TallierServiceProtocol::DocumentKind::RTF);
}

void QSMTallierService::countWordsForDocX(const QByteArray &data)
{
    accept(data, nullptr, TallierServiceProtocol::DocumentKind::DocX);
}

void QSMTallierService::countWordsForAttributedStringRTFDFile(const QDBusUnixFileDescriptor &file)
{
    acceptFile(file, TallierServiceProtocol::DocumentKind::RTF);
}

void QSMTallierService::countWordsForDocXFile(const QDBusUnixFileDescriptor &file)
{
    acceptFile(file, TallierServiceProtocol::DocumentKind::DocX);
}

void QSMTallierService::acceptFile(const QDBusUnixFileDescriptor &file,
                                   TallierServiceProtocol::DocumentKind kind)
{
    auto mapped = QSMDocumentFile::map(file.fileDescriptor());
    if (const auto *failure = std::get_if<QSMTallierCounting::Failure>(&mapped)) {
        qCWarning(qsmTallierServiceLog, "Refused the file of %s: %s", qUtf8Printable(message().service()),
                  qUtf8Printable(failure->message));
        refuse(failure->name, failure->message);
        return;
    }
    auto document = std::get<std::shared_ptr<const QSMDocumentFile>>(std::move(mapped));
    const QByteArray data = document->bytes();
    accept(data, std::move(document), kind);
}

void QSMTallierService::refuse(const QString &errorName, const QString &text)
{
    setDelayedReply(true);
    // Answered on a later turn, after the bus's own hold on the request has gone.
    QMetaObject::invokeMethod(
        this,
        [bus = connection(), request = message(), errorName, text]() mutable {
            QDBusMessage reply = request.createErrorReply(errorName, text);
            sendFromConnectionThread(bus, request, reply);
        },
        Qt::QueuedConnection);
}

void QSMTallierService::accept(const QByteArray &data, std::shared_ptr<const QSMDocumentFile> file,
                               TallierServiceProtocol::DocumentKind kind)
{
    const QSMRequestAdmission::Lane lane = m_admission.laneFor(kind, data);
    if (!m_admission.admit(lane, data.size(), file != nullptr)) {
        refuse(QString::fromLatin1(TallierServiceProtocol::BusyError),
               QStringLiteral("The counting service holds %1 bytes of other documents; ask again shortly.")
                   .arg(m_admission.bytesInFlight(lane)));
        return;
    }
    Counter counter = kind == TallierServiceProtocol::DocumentKind::DocX ? &QSMTallierCounting::countDocXData
                                                                         : &QSMTallierCounting::countRTFData;

    setDelayedReply(true);
    QDBusMessage request = message();
    const QDBusConnection bus = connection();
    m_idleTimer.stop();
    const quint64 id = m_nextJobId++;
    Job &job = m_jobs[id];
    job.caller = request.service();
    job.request = std::move(request);
    job.size = data.size();
    job.lane = lane;
    job.holdsFile = file != nullptr;
    job.bus = bus;
    watchCaller(bus, job.caller);

    if (job.lane == QSMRequestAdmission::Lane::Small) {
        m_smallWork.start(
            [data, file = std::move(file), counter = std::move(counter), stop = job.stop.get_token()] {
                return stop.stop_requested() ? QSMTallierCounting::Result(QSMTallierCounting::cancelled())
                                             : counter(data, stop);
            },
            [this, id](const QSMTallierCounting::Result &result) { finish(id, result); });
        return;
    }
    m_largeWork.start(
        [data, file = std::move(file), counter = std::move(counter), stop = job.stop.get_token(),
         pieces = &m_pieceWorkers] {
            if (stop.stop_requested())
                return QSMTallierCounting::Result(QSMTallierCounting::cancelled());
            const QSMFigureCounting::PieceWorkers pieceWorkers(pieces);
            return counter(data, stop);
        },
        [this, id](const QSMTallierCounting::Result &result) { finish(id, result); });
}

void QSMTallierService::finish(quint64 jobId, const QSMTallierCounting::Result &result)
{
    auto found = m_jobs.find(jobId);
    if (found == m_jobs.end())
        return;
    Job job = std::move(found->second);
    m_jobs.erase(found);
    m_admission.release(job.lane, job.size, job.holdsFile);

    QDBusMessage reply;
    if (const auto *stats = std::get_if<QSMTallierStats>(&result)) {
        reply = replyWithFigures(job.request, *stats);
    } else {
        const auto &failure = std::get<QSMTallierCounting::Failure>(result);
        qCCritical(qsmTallierServiceLog, "Could not count the request of %s: %s", qUtf8Printable(job.caller),
                   qUtf8Printable(failure.message));
        reply = job.request.createErrorReply(failure.name, failure.message);
    }
    // A client that has left the bus is not an error: the bus drops the reply.
    sendFromConnectionThread(job.bus, job.request, reply);

    if (std::none_of(m_jobs.cbegin(), m_jobs.cend(),
                     [&](const auto &entry) { return entry.second.caller == job.caller; }))
        m_callers.removeWatchedService(job.caller);
    // A large request leaves freed memory with the allocator; give it back to the system.
    if (job.size >= TrimMemoryAfterSize && m_admission.bytesInFlight() < TrimMemoryAfterSize)
        malloc_trim(0);

    if (!m_jobs.empty())
        return;
    if (m_draining)
        Q_EMIT drained();
    else if (!m_drainTimer.isActive())
        m_idleTimer.start();
}

void QSMTallierService::watchCaller(const QDBusConnection &bus, const QString &caller)
{
    if (m_callers.watchedServices().contains(caller))
        return;
    if (m_callers.watchedServices().isEmpty())
        m_callers.setConnection(bus);
    m_callers.addWatchedService(caller);
    // The caller may have left before it was watched (a client killed right after sending).
    QDBusConnectionInterface *daemon = bus.interface();
    if (!daemon)
        return;
    auto *pending =
        new QDBusPendingCallWatcher(daemon->asyncCall(QStringLiteral("NameHasOwner"), caller), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this, caller](QDBusPendingCallWatcher *call) {
        call->deleteLater();
        const QDBusPendingReply<bool> hasOwner = *call;
        if (hasOwner.isValid() && !hasOwner.value())
            cancelJobsOf(caller);
    });
}

void QSMTallierService::cancelJobsOf(const QString &caller)
{
    for (auto &[id, job] : m_jobs) {
        if (job.caller == caller)
            job.stop.request_stop();
    }
}
