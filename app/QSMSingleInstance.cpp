#include "QSMSingleInstance.h"

#include "QSMAppLog.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

namespace {

constexpr int ForwardTimeoutMilliseconds = 5000;

} // namespace

QSMSingleInstance::QSMSingleInstance(QObject *parent) : QObject(parent) {}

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

bool QSMSingleInstance::forwardToRunningInstance(const QStringList &files)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromLatin1(ServiceName), QString::fromLatin1(ObjectPath),
                                       QString::fromLatin1(ServiceName), QStringLiteral("reopen"));
    call << files;
    const QDBusMessage reply = bus.call(call, QDBus::Block, ForwardTimeoutMilliseconds);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        qCCritical(qsmAppLog, "The running Quillsum did not answer: %s",
                   qUtf8Printable(reply.errorMessage()));
        return false;
    }
    return true;
}

void QSMSingleInstance::reopen(const QStringList &files)
{
    Q_EMIT reopenRequested(files);
}
