#pragma once

#include "QSMUserDefaultsController.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>

namespace QSMTestSupport {

// Deletes the shared preferences file, so that a test starts from a store that is not configured.
// Call it before anything reads the store.
inline void resetPreferencesStore()
{
    QFile::remove(QSMUserDefaultsController::storeFilePath());
}

// When this returns, every preference broadcast this program has posted so far has reached its
// receivers, here included: work posted to this thread runs first (it may broadcast), then a call
// to the bus, which passes a program's messages on in the order they were sent, is answered after
// the broadcasts came back, and what they posted runs.
inline void deliverOwnBroadcasts()
{
    QCoreApplication::sendPostedEvents();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected())
        bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.DBus"));
    QCoreApplication::sendPostedEvents();
}

} // namespace QSMTestSupport
