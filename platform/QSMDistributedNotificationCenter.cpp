/*
 * Broadcasts preference changes as a D-Bus signal on the session bus, under the default object
 * path or the one the environment names, and re-emits every such signal it hears as
 * preferencesChanged(). Without a bus, posting emits the signal inside the process through the
 * event loop.
 */
#include "QSMDistributedNotificationCenter.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QLoggingCategory>
#include <QThread>

Q_LOGGING_CATEGORY(qsmBroadcastLog, "com.QSM.preferences")

QSMDistributedNotificationCenter *QSMDistributedNotificationCenter::defaultCenter()
{
    // Created once, when the static is first initialised; it is moved to the application's thread
    // and parented to the application, when there is one, so that its slot and signals run on that
    // thread.
    static QSMDistributedNotificationCenter *center = [] {
        auto *created = new QSMDistributedNotificationCenter();
        if (auto *app = QCoreApplication::instance()) {
            created->moveToThread(app->thread());
            created->setParent(app);
        }
        return created;
    }();
    return center;
}

QSMDistributedNotificationCenter::QSMDistributedNotificationCenter()
    : m_objectPath(qEnvironmentVariable(ObjectPathVariable, QString::fromLatin1(ObjectPath)))
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        m_onSessionBus =
            bus.connect(QString(), m_objectPath, QString::fromLatin1(Interface),
                        QString::fromLatin1(PreferencesChangedNotification), this, SLOT(deliverBusSignal()));
    }
    if (!m_onSessionBus)
        qCWarning(qsmBroadcastLog) << "No D-Bus session bus: preference changes reach this program only.";
}

void QSMDistributedNotificationCenter::postPreferencesChangedNotification()
{
    if (m_onSessionBus) {
        QDBusConnection::sessionBus().send(
            QDBusMessage::createSignal(m_objectPath, QString::fromLatin1(Interface),
                                       QString::fromLatin1(PreferencesChangedNotification)));
        return;
    }
    // Queued, so the signal is emitted on the centre's thread and not the poster's, as it would be
    // for a signal heard on the bus.
    QMetaObject::invokeMethod(this, &QSMDistributedNotificationCenter::preferencesChanged,
                              Qt::QueuedConnection);
}

void QSMDistributedNotificationCenter::deliverBusSignal()
{
    Q_EMIT preferencesChanged();
}
