#pragma once

#include <QObject>

// The system-wide broadcast of preference changes: a signal on the D-Bus session bus that every
// program of the system listens to, the poster included. Without a session bus the broadcast stays
// inside the process.
class QSMDistributedNotificationCenter : public QObject
{
    Q_OBJECT
public:
    static constexpr auto ObjectPath = "/Inkhollow/Quillsum";
    // Names another object path for the broadcast. Programs that set the same path hear each other
    // and no one else, which lets several groups of programs share one bus (the tests do).
    static constexpr auto ObjectPathVariable = "QSM_BROADCAST_PATH";
    static constexpr auto Interface = "Inkhollow.Quillsum";
    static constexpr auto PreferencesChangedNotification = "QSMPreferencesChangedNotification";

    // The process's centre, living on the main thread; created at the first call.
    static QSMDistributedNotificationCenter *defaultCenter();

    // May be called from any thread.
    void postPreferencesChangedNotification();

Q_SIGNALS:
    // Delivered on the main thread, once per broadcast of any program.
    void preferencesChanged();

private Q_SLOTS:
    void deliverBusSignal();

private:
    QSMDistributedNotificationCenter();
    QString m_objectPath;
    bool m_onSessionBus = false;
};
