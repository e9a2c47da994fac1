/*
 * Runs a private dbus-daemon for as long as the object lives and points this process at it through
 * DBUS_SESSION_BUS_ADDRESS. start writes a bus configuration into a temporary folder, launches the
 * daemon in the foreground and reads the address it prints. addService drops activation files into
 * the services folder that this configuration names, so start must succeed first. The macro builds
 * a test main that starts the bus before the QApplication and the test object exist, so that their
 * first session-bus connection reaches the private daemon.
 */
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

// A D-Bus daemon of the test's own, made the session bus of this process and of every program it
// starts, so that names taken and broadcasts sent stay inside the test. Programs can be activated
// from the services folder. Start it before anything connects to the session bus.
class QSMPrivateSessionBus
{
public:
    // Not copyable: each object owns one daemon process and one temporary folder.
    QSMPrivateSessionBus() = default;
    QSMPrivateSessionBus(const QSMPrivateSessionBus &) = delete;
    QSMPrivateSessionBus &operator=(const QSMPrivateSessionBus &) = delete;
    // Stops the daemon while the temporary folder holding its configuration still exists; members
    // are destroyed only after this body, in reverse order, so m_daemon goes before m_folder.
    ~QSMPrivateSessionBus()
    {
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.terminate();
            m_daemon.waitForFinished(5000);
        }
    }

    // The folder exists only once start has created it.
    QString servicesFolder() const { return m_folder.filePath(QStringLiteral("services")); }

    // Writes an activation file for the name.
    bool addService(const QString &name, const QString &command) const
    {
        // One file per name: QFile's WriteOnly truncates, so adding the same name again replaces
        // the earlier command.
        QFile file(QDir(servicesFolder()).filePath(name + QStringLiteral(".service")));
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write(QStringLiteral("[D-BUS Service]\nName=%1\nExec=%2\n").arg(name, command).toUtf8());
        return true;
    }

    bool start()
    {
        // The services folder must exist before the daemon reads a configuration that names it; an
        // invalid temporary folder fails here.
        if (!m_folder.isValid() || !QDir(m_folder.path()).mkpath(QStringLiteral("services")))
            return false;
        const QString config = m_folder.filePath(QStringLiteral("bus.conf"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        // A session bus listening in the temporary folder, with a default policy that allows
        // sending to any destination, eavesdropping and owning any name, so tests can take
        // whatever names they need.
        file.write(QStringLiteral(
                       "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                       "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                       "<busconfig><type>session</type><listen>unix:tmpdir=%1</listen>"
                       "<servicedir>%2</servicedir><policy context=\"default\">"
                       "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                       "<allow own=\"*\"/></policy></busconfig>\n")
                       .arg(m_folder.path(), servicesFolder())
                       .toUtf8());
        // Closing flushes the configuration to disk before the daemon is started and reads it.
        file.close();
        // --nofork keeps the daemon as this QProcess's child so the destructor can stop it, and
        // --print-address=1 writes the bus address to standard output.
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                        QStringLiteral("--print-address=1")});
        if (!m_daemon.waitForStarted(5000))
            return false;
        QByteArray address;
        // The address can arrive in several pieces, so output is gathered until a newline shows up
        // or a 5-second wait passes with nothing new.
        while (!address.contains('\n') && m_daemon.waitForReadyRead(5000))
            address += m_daemon.readAllStandardOutput();
        // The trailing newline is stripped; if nothing came, start reports failure.
        address = address.trimmed();
        if (address.isEmpty())
            return false;
        // Set before anything connects, and inherited by every program started afterwards.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        return true;
    }

private:
    QTemporaryDir m_folder;
    QProcess m_daemon;
};

// A test main that runs the test object on a private session bus.
#define QSM_TEST_MAIN_ON_PRIVATE_BUS(TestObject)                                                             \
    int main(int argc, char *argv[])                                                                         \
    {                                                                                                        \
        QSMPrivateSessionBus bus;                                                                            \
        if (!bus.start()) {                                                                                  \
            qCritical("Could not start a private D-Bus daemon");                                             \
            return 1;                                                                                        \
        }                                                                                                    \
        QApplication application(argc, argv);                                                                \
        TestObject test;                                                                                     \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        return QTest::qExec(&test, argc, argv);                                                              \
    }
