/*
 * Uses the session bus to keep one running program. The first launch takes the service name and
 * exports this object's scriptable slots; later launches make a blocking method call to it, and
 * the slots re-emit the call as signals for the application to handle.
 */
#include "QSMSingleInstance.h"

#include "QSMAppLog.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

namespace {

constexpr int ForwardTimeoutMilliseconds = 5000;

} // namespace

QSMSingleInstance::QSMSingleInstance(QObject *parent) : QObject(parent) {}

// No session bus means true, so the program runs alone. If the object cannot be published, the
// name is still held, so true is returned and the failure is only logged.
bool QSMSingleInstance::registerInstance()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return true;
    if (!bus.registerService(QString::fromLatin1(ServiceName)))
        return false;
    if (!bus.registerObject(QString::fromLatin1(ObjectPath), this, QDBusConnection::ExportScriptableSlots))
        qCCritical(qsmAppLog, "Could not publish %s on the session bus.", ObjectPath);
    return true;
}

namespace {

// The interface name matches the class's D-Bus Interface class info. The call blocks for at most 5
// seconds. No bus or an error reply gives false, so the caller can start on its own.
bool forward(const QString &method, const QVariant &argument)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromLatin1(QSMSingleInstance::ServiceName),
                                       QString::fromLatin1(QSMSingleInstance::ObjectPath),
                                       QString::fromLatin1(QSMSingleInstance::ServiceName), method);
    call << argument;
    const QDBusMessage reply = bus.call(call, QDBus::Block, ForwardTimeoutMilliseconds);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        qCCritical(qsmAppLog, "The running Quillsum did not answer: %s",
                   qUtf8Printable(reply.errorMessage()));
        return false;
    }
    return true;
}

} // namespace

bool QSMSingleInstance::forwardToRunningInstance(const QStringList &files)
{
    return forward(QStringLiteral("reopen"), files);
}

bool QSMSingleInstance::forwardWatchToRunningInstance(const QString &file)
{
    return forward(QStringLiteral("watch"), file);
}

void QSMSingleInstance::reopen(const QStringList &files)
{
    Q_EMIT reopenRequested(files);
}

void QSMSingleInstance::watch(const QString &file)
{
    Q_EMIT watchRequested(file);
}
