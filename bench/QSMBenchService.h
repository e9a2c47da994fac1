#pragma once

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QStringList>
#include <QThread>

namespace QSMBenchService {

// Starts the counting service @p program under the bus name @p name on the session bus, with
// @p extraArguments, and returns once it owns the name; ends the benchmark if it does not within
// ten seconds or stops first.
inline void start(QProcess &service, const QString &program, const QString &name,
                  const QStringList &extraArguments = {},
                  QProcess::ProcessChannelMode channels = QProcess::ForwardedErrorChannel)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        qFatal("No D-Bus session bus; run the benchmark under dbus-run-session.");
    service.setProcessChannelMode(channels);
    service.start(program, QStringList{QStringLiteral("--name"), name} + extraArguments);
    for (int waited = 0; !bus.interface()->isServiceRegistered(name); waited += 20) {
        if (waited > 10000 || service.state() == QProcess::NotRunning)
            qFatal("The counting service did not start.");
        QThread::msleep(20);
    }
}

} // namespace QSMBenchService
