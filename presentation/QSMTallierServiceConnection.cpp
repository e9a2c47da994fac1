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
#include <QProcess>
#include <QTimer>
#include <memory>

namespace {

constexpr auto ServiceUnknownError = "org.freedesktop.DBus.Error.ServiceUnknown";

} // namespace

QSMTallierServiceConnection::QSMTallierServiceConnection(const QString &serviceName, QObject *parent)
    : QObject(parent), m_serviceName(serviceName)
{
}

void QSMTallierServiceConnection::countWordsForAttributedStringRTFDData(const QByteArray &data,
                                                                        ReplyHandler handler)
{
    call(QString::fromLatin1(TallierServiceProtocol::CountWordsForAttributedStringRTFDData), data,
         std::move(handler), true);
}

void QSMTallierServiceConnection::countWordsForDocX(const QByteArray &data, ReplyHandler handler)
{
    call(QString::fromLatin1(TallierServiceProtocol::CountWordsForDocX), data, std::move(handler), true);
}

void QSMTallierServiceConnection::fail(ReplyHandler handler, const QString &error)
{
    QMetaObject::invokeMethod(
        this, [handler = std::move(handler), error] { handler(std::nullopt, error); }, Qt::QueuedConnection);
}

void QSMTallierServiceConnection::call(const QString &method, const QByteArray &data, ReplyHandler handler,
                                       bool mayLaunch)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        fail(std::move(handler), QStringLiteral("There is no D-Bus session bus."));
        return;
    }
    QDBusMessage message =
        QDBusMessage::createMethodCall(m_serviceName, QString::fromLatin1(TallierServiceProtocol::ObjectPath),
                                       QString::fromLatin1(TallierServiceProtocol::Interface), method);
    message << data;
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(message, CallTimeoutMilliseconds), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, method, data, handler = std::move(handler), mayLaunch](QDBusPendingCallWatcher *finished) {
                finished->deleteLater();
                handleReply(finished->reply(), method, data, handler, mayLaunch);
            });
}

void QSMTallierServiceConnection::handleReply(const QDBusMessage &reply, const QString &method,
                                              const QByteArray &data, const ReplyHandler &handler,
                                              bool mayLaunch)
{
    if (reply.type() == QDBusMessage::ErrorMessage) {
        if (mayLaunch && reply.errorName() == QLatin1String(ServiceUnknownError)) {
            launchServiceAndRetry(method, data, handler);
            return;
        }
        handler(std::nullopt, reply.errorName() + QLatin1String(": ") + reply.errorMessage());
        return;
    }
    const std::optional<QSMTallierStats> stats = TallierServiceProtocol::statsFromArguments(reply.arguments());
    if (!stats) {
        handler(std::nullopt, QStringLiteral("The counting service replied with %1 instead of eight figures.")
                                  .arg(reply.signature()));
        return;
    }
    handler(stats, QString());
}

void QSMTallierServiceConnection::launchServiceAndRetry(const QString &method, const QByteArray &data,
                                                        ReplyHandler handler)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString program = QDir(QCoreApplication::applicationDirPath())
                                .filePath(QString::fromLatin1(TallierServiceProtocol::ProgramName));
    if (!QFileInfo(program).isExecutable()) {
        fail(std::move(handler), QStringLiteral("The service %1 cannot be activated and %2 is missing.")
                                     .arg(m_serviceName, program));
        return;
    }

    // Watch before starting, so that the registration cannot be missed. Whichever of registration
    // and timeout comes first settles the launch; the other finds it settled.
    auto *nameWatcher =
        new QDBusServiceWatcher(m_serviceName, bus, QDBusServiceWatcher::WatchForRegistration, this);
    auto *timeout = new QTimer(this);
    timeout->setSingleShot(true);
    auto settled = std::make_shared<bool>(false);
    auto settle = [nameWatcher, timeout, settled] {
        if (*settled)
            return false;
        *settled = true;
        nameWatcher->deleteLater();
        timeout->deleteLater();
        return true;
    };
    connect(nameWatcher, &QDBusServiceWatcher::serviceRegistered, this,
            [this, settle, method, data, handler] {
                if (settle())
                    call(method, data, handler, false);
            });
    connect(timeout, &QTimer::timeout, this, [this, settle, handler, program] {
        if (settle())
            handler(std::nullopt, QStringLiteral("The service %1 did not appear after starting %2.")
                                      .arg(m_serviceName, program));
    });

    if (bus.interface()->isServiceRegistered(m_serviceName)) {
        settle();
        call(method, data, std::move(handler), false);
        return;
    }
    qCDebug(qsmPresentationLog, "Starting %s for %s", qUtf8Printable(program), qUtf8Printable(m_serviceName));
    if (!QProcess::startDetached(program, {QStringLiteral("--name"), m_serviceName})) {
        settle();
        fail(std::move(handler), QStringLiteral("Could not start %1.").arg(program));
        return;
    }
    timeout->start(LaunchTimeoutMilliseconds);
}
