#pragma once

#include "QSMBackgroundWork.h"
#include "QSMDocumentFile.h"
#include "QSMRequestAdmission.h"
#include "QSMTallierCounting.h"
#include "TallierServiceIntrospection.h"
#include "TallierServiceProtocol.h"

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QThreadPool>
#include <QTimer>
#include <functional>
#include <map>
#include <stop_token>

// The counting service's object on the bus. Every request is answered exactly once: with the eight
// figures, counted by a worker thread, or with an error reply. Replies are sent, and requests let
// go, on the thread that owns the bus connection, which is where the connection must resume
// reading once it held too many bytes. The bytes of requests in flight are bounded; the work of a
// caller that leaves the bus stops. After a time without requests (and none running)
// idleTimeoutExpired() is emitted.
//
// Requests arrive as one stream of bytes from the bus, read by the connection's thread: a request
// is read only after the requests before it, so large documents should come as files (the "File"
// methods), which pass the bus as a few bytes. Once read, small requests wait neither for large
// ones nor for their bytes: they have workers and a bound of their own (see QSMRequestAdmission).
// A few large requests are counted at a time, their pieces on workers of their own that leave a
// core to reading.
class QSMTallierService : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "Inkhollow.TallierServiceProtocol")
    Q_CLASSINFO("D-Bus Introspection", QSM_TALLIER_SERVICE_INTROSPECTION)
public:
    static constexpr int DefaultIdleTimeoutMilliseconds = 60 * 1000;
    // After giving up its name, the service still answers what the bus had already sent it.
    static constexpr int DrainMilliseconds = 2000;
    // Bytes of large requests taken and not yet answered. A request that would go over this is
    // answered at once with a busy error.
    static constexpr qint64 MaximumBytesInFlight = 2 * TallierServiceProtocol::MaximumDataSize;
    // Requests up to this size are small: their text is counted whole, on one thread.
    static constexpr qint64 SmallRequestSize = TallierServiceProtocol::SmallRequestSize;
    // ...when they are RTF documents, or DOCX packages whose parts unpack to at most this many
    // bytes (their XML holds a few bytes of markup for each character of text).
    static constexpr qint64 SmallDocXUnpackedSize = 4 * SmallRequestSize;
    // The bound of small requests' bytes in flight.
    static constexpr qint64 MaximumSmallBytesInFlight = 256 * SmallRequestSize;
    // Requests holding a file taken and not yet answered; over this, a request with a file is
    // answered at once with a busy error. Each holds two descriptors (the bus library's and ours).
    static constexpr int MaximumFilesInFlight = 64;
    // Large requests counted at the same time; the others wait for a worker.
    static constexpr int LargeRequestsAtOnce = 2;
    // After a request of at least this size the memory it took is given back to the system.
    static constexpr qint64 TrimMemoryAfterSize = 8 * 1024 * 1024;

    explicit QSMTallierService(int idleTimeoutMilliseconds = DefaultIdleTimeoutMilliseconds,
                               QObject *parent = nullptr);
    ~QSMTallierService() override;

    // Lets the connection read as many bytes and files of messages as the service may hold at once,
    // plus room for the requests it refuses; with more, it waits until some are answered. Call once
    // the service's connection is set up.
    static void allowBytesInFlight(QDBusConnection &connection);

public Q_SLOTS:
    Q_SCRIPTABLE void countWordsForAttributedStringRTFDData(const QByteArray &data);
    Q_SCRIPTABLE void countWordsForDocX(const QByteArray &data);
    Q_SCRIPTABLE void countWordsForAttributedStringRTFDFile(const QDBusUnixFileDescriptor &file);
    Q_SCRIPTABLE void countWordsForDocXFile(const QDBusUnixFileDescriptor &file);

Q_SIGNALS:
    // No request for the idle time: the owner gives the bus name up, so that new requests start a
    // new instance.
    void idleTimeoutExpired();
    // After that, every request that reached this instance has been answered: it may quit.
    void drained();

private:
    using Counter = std::function<QSMTallierCounting::Result(const QByteArray &, std::stop_token)>;
    struct Job;

    // Takes the request for `data` (the bytes of `file` when there is one, which the work keeps
    // mapped), or answers it at once with busy.
    void accept(const QByteArray &data, std::shared_ptr<const QSMDocumentFile> file,
                TallierServiceProtocol::DocumentKind kind);
    void acceptFile(const QDBusUnixFileDescriptor &file, TallierServiceProtocol::DocumentKind kind);
    // Answers the current request with an error, on a later turn.
    void refuse(const QString &errorName, const QString &message);
    void finish(quint64 jobId, const QSMTallierCounting::Result &result);
    void watchCaller(const QDBusConnection &bus, const QString &caller);
    void cancelJobsOf(const QString &caller);
    void beginDraining();

    QTimer m_idleTimer;
    QTimer m_drainTimer;
    bool m_draining = false;
    QDBusServiceWatcher m_callers;
    std::map<quint64, Job> m_jobs;
    quint64 m_nextJobId = 0;
    QSMRequestAdmission m_admission;
    // Counting on the workers below; every request is answered, so their work is never cancelled,
    // only stopped (see Job).
    QSMBackgroundWork m_smallWork;
    QSMBackgroundWork m_largeWork;
    // Declared last, so that their destruction waits for the workers before anything else goes.
    QThreadPool m_smallWorkers;
    QThreadPool m_largeWorkers;
    QThreadPool m_pieceWorkers;
};
