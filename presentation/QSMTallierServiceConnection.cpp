/*
 * Sends counting requests for RTF and DOCX bytes to a counting service on the D-Bus session bus.
 * Each caller's handler receives either the eight figures or an error text. Every request travels
 * as a Call through send(), whose asynchronous reply reaches handleReply(). There, an unknown
 * service leads to one shared start of the service program through ServiceLaunch, an unknown file
 * method leads to a resend with the bytes inline, and a busy answer leads to a delayed retry with
 * growing pauses. Handlers are called at most once and never from inside the call that made the
 * request.
 */
#include "QSMTallierServiceConnection.h"

#include "QSMLogger.h"
#include "TallierServiceProtocol.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTimer>
#include <chrono>
#include <map>
#include <memory>
#include <vector>

namespace {

// These standard D-Bus error names are compared with the reply's error name.
constexpr auto ServiceUnknownError = "org.freedesktop.DBus.Error.ServiceUnknown";
constexpr auto UnknownMethodError = "org.freedesktop.DBus.Error.UnknownMethod";

} // namespace

QSMTallierServiceConnection::QSMTallierServiceConnection(const QString &serviceName, QObject *parent)
    : QObject(parent), m_serviceName(serviceName)
{
}

void QSMTallierServiceConnection::countWordsForAttributedStringRTFDData(const QByteArray &data,
                                                                        ReplyHandler handler)
{
    send({TallierServiceProtocol::DocumentKind::RTF, data, std::move(handler)});
}

void QSMTallierServiceConnection::countWordsForDocX(const QByteArray &data, ReplyHandler handler)
{
    send({TallierServiceProtocol::DocumentKind::DocX, data, std::move(handler)});
}

void QSMTallierServiceConnection::fail(ReplyHandler handler, const QString &error)
{
    // Queued so that the handler runs after the caller has returned, just like a bus reply. With
    // this as the context, the call is dropped if the connection is deleted first.
    QMetaObject::invokeMethod(
        this, [handler = std::move(handler), error] { handler(std::nullopt, error); }, Qt::QueuedConnection);
}

void QSMTallierServiceConnection::send(Call call)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        fail(std::move(call.handler), QStringLiteral("There is no D-Bus session bus."));
        return;
    }
    // The request is built only on the first send; retries reuse it unless handleReply has
    // replaced it with the byte form.
    if (call.request.type() == QDBusMessage::InvalidMessage)
        call.request = TallierServiceProtocol::countRequest(m_serviceName, call.kind, call.data, bus);
    // The watcher is a child of this connection, and the call times out after
    // CallTimeoutMilliseconds.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call.request, CallTimeoutMilliseconds), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, call = std::move(call)](QDBusPendingCallWatcher *finished) mutable {
                // The watcher is the sender of this signal, so it is deleted later rather than
                // here.
                finished->deleteLater();
                handleReply(finished->reply(), std::move(call));
            });
}

void QSMTallierServiceConnection::handleReply(const QDBusMessage &reply, Call call)
{
    if (reply.type() == QDBusMessage::ErrorMessage) {
        // mayLaunch is true only until a launch has been tried, so a second ServiceUnknown becomes
        // an error for the caller.
        if (call.mayLaunch && reply.errorName() == QLatin1String(ServiceUnknownError)) {
            launchServiceAndRetry(std::move(call));
            return;
        }
        // A service without the file methods gets the bytes.
        if (TallierServiceProtocol::carriesFile(call.request) &&
            reply.errorName() == QLatin1String(UnknownMethodError)) {
            // The resend carries the same data with Carrier::Bytes and keeps the call's busy count
            // and handler.
            call.request = TallierServiceProtocol::countRequest(m_serviceName, call.kind, call.data,
                                                                QDBusConnection::sessionBus(),
                                                                TallierServiceProtocol::Carrier::Bytes);
            send(std::move(call));
            return;
        }
        if (reply.errorName() == QLatin1String(TallierServiceProtocol::BusyError)) {
            retryWhenLessBusy(std::move(call));
            return;
        }
        // The error text has the form "name: message".
        call.handler(std::nullopt, reply.errorName() + QLatin1String(": ") + reply.errorMessage());
        return;
    }
    const std::optional<QSMTallierStats> stats =
        TallierServiceProtocol::statsFromArguments(reply.arguments());
    // A reply without the expected eight figures is reported together with its D-Bus signature.
    if (!stats) {
        call.handler(std::nullopt,
                     QStringLiteral("The counting service replied with %1 instead of eight figures.")
                         .arg(reply.signature()));
        return;
    }
    call.handler(stats, QString());
}

void QSMTallierServiceConnection::retryWhenLessBusy(Call call)
{
    // busyAnswers counts the busy replies so far; with attempts 3, the third busy reply ends the
    // call with StillBusyMessage.
    if (call.busyAnswers >= m_busyRetryPolicy.attempts) {
        call.handler(std::nullopt, QString::fromLatin1(StillBusyMessage));
        return;
    }
    qint64 delay = m_busyRetryPolicy.firstDelayMilliseconds;
    // The doubling stops once the maximum is reached, so many answers cannot overflow the delay.
    // Example: with a first delay of 100 ms and a maximum of 1000 ms, answers 0 to 4 give 100,
    // 200, 400, 800 and 1000.
    for (int answer = 0; answer < call.busyAnswers && delay < m_busyRetryPolicy.maximumDelayMilliseconds;
         ++answer)
        delay *= 2;
    delay = std::min<qint64>(delay, m_busyRetryPolicy.maximumDelayMilliseconds);
    // Subtracts up to a quarter at random, so 400 becomes anything from 300 to 400.
    delay -= QRandomGenerator::global()->bounded(delay / 4 + 1);
    // Incremented before the log line, so the attempts shown count from 1.
    ++call.busyAnswers;
    qCDebug(qsmPresentationLog, "The counting service %s is busy; asking again in %lld ms (attempt %d of %d)",
            qUtf8Printable(m_serviceName), delay, call.busyAnswers, m_busyRetryPolicy.attempts);
    // A connection deleted meanwhile takes the timer, and the call, with it.
    QTimer::singleShot(std::chrono::milliseconds(delay), this,
                       [this, call = std::move(call)]() mutable { send(std::move(call)); });
}

namespace {

// The start of a service program, shared by every connection of this program that needs the same
// name: one start at a time, and every connection waiting for it hears how it ended. Lives on the
// main thread, as the connections do.
class ServiceLaunch
{
public:
    // Called with an empty error once the name is on the bus, else with the reason it is not.
    using Waiter = std::function<void(const QString &error)>;

    // A second request for a name already being started only joins the waiters; its program
    // argument is then ignored.
    static void await(const QString &serviceName, const QString &program, Waiter waiter)
    {
        auto found = launches().find(serviceName);
        if (found != launches().end()) {
            found->second->m_waiters.push_back(std::move(waiter));
            return;
        }
        // The launch owns itself until finish() deletes it; the map only points to it.
        auto *launch = new ServiceLaunch(serviceName, program);
        launches().emplace(serviceName, launch);
        launch->m_waiters.push_back(std::move(waiter));
        launch->start();
    }

private:
    ServiceLaunch(const QString &serviceName, const QString &program)
        : m_serviceName(serviceName), m_program(program),
          m_nameWatcher(new QDBusServiceWatcher(serviceName, QDBusConnection::sessionBus(),
                                                QDBusServiceWatcher::WatchForRegistration)),
          m_timeout(new QTimer())
    {
        // Both the watcher and the timer are parentless and are released in finish().
        m_timeout->setSingleShot(true);
    }

    static std::map<QString, ServiceLaunch *> &launches()
    {
        static std::map<QString, ServiceLaunch *> running;
        return running;
    }

    void start()
    {
        // Watch before starting, so that the registration cannot be missed. Whichever of
        // registration and timeout comes first ends the launch.
        QObject::connect(m_nameWatcher, &QDBusServiceWatcher::serviceRegistered, m_nameWatcher,
                         [this] { finish(QString()); });
        QObject::connect(m_timeout, &QTimer::timeout, m_timeout, [this] {
            finish(QStringLiteral("The service %1 did not appear after starting %2.")
                       .arg(m_serviceName, m_program));
        });
        // An already registered name still finishes through the event loop, so waiters are never
        // called from inside await.
        if (QDBusConnection::sessionBus().interface()->isServiceRegistered(m_serviceName)) {
            finishLater(QString());
            return;
        }
        qCDebug(qsmPresentationLog, "Starting %s for %s", qUtf8Printable(m_program),
                qUtf8Printable(m_serviceName));
        // The program is started detached, with --name and the service name as arguments.
        if (!QProcess::startDetached(m_program, {QStringLiteral("--name"), m_serviceName})) {
            finishLater(QStringLiteral("Could not start %1.").arg(m_program));
            return;
        }
        m_timeout->start(QSMTallierServiceConnection::LaunchTimeoutMilliseconds);
    }

    // Queued on the timer, which stays alive until finish() runs.
    void finishLater(const QString &error)
    {
        QMetaObject::invokeMethod(
            m_timeout, [this, error] { finish(error); }, Qt::QueuedConnection);
    }

    void finish(const QString &error)
    {
        // Erased first, so a waiter that calls await for the same name starts a new launch instead
        // of joining this ending one.
        launches().erase(m_serviceName);
        // The waiters are moved out because this object is deleted before they are called.
        const std::vector<Waiter> waiters = std::move(m_waiters);
        // The watcher and the timer may be the senders of this call: they go after it.
        // Only the launch's own connections go: the bus still needs to hear of the watcher's end.
        QObject::disconnect(m_nameWatcher, &QDBusServiceWatcher::serviceRegistered, nullptr, nullptr);
        QObject::disconnect(m_timeout, &QTimer::timeout, nullptr, nullptr);
        m_timeout->stop();
        m_nameWatcher->deleteLater();
        m_timeout->deleteLater();
        // After this line only the local list of waiters is used.
        delete this;
        for (const Waiter &waiter : waiters)
            waiter(error);
    }

    QString m_serviceName;
    QString m_program;
    QDBusServiceWatcher *m_nameWatcher;
    QTimer *m_timeout;
    std::vector<Waiter> m_waiters;
};

} // namespace

void QSMTallierServiceConnection::launchServiceAndRetry(Call call)
{
    // The service program is looked for next to this application's executable.
    const QString program = QDir(QCoreApplication::applicationDirPath())
                                .filePath(QString::fromLatin1(TallierServiceProtocol::ProgramName));
    if (!QFileInfo(program).isExecutable()) {
        fail(std::move(call.handler), QStringLiteral("The service %1 cannot be activated and %2 is missing.")
                                          .arg(m_serviceName, program));
        return;
    }
    // Cleared before waiting, so the retry after the launch cannot start another launch.
    call.mayLaunch = false;
    ServiceLaunch::await(m_serviceName, program,
                         [self = QPointer(this), call = std::move(call)](const QString &error) {
                             // A connection deleted meanwhile drops its calls.
                             if (!self)
                                 return;
                             // On success the same call is sent again with its stored request; on
                             // failure the launch's reason goes to the handler.
                             if (error.isEmpty())
                                 self->send(call);
                             else
                                 call.handler(std::nullopt, error);
                         });
}
