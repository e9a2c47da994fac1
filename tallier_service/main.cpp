#include "QSMConfig.h"
#include "QSMPrintSystem.h"
#include "QSMTallierService.h"
#include "TallierServiceProtocol.h"

#include <QCommandLineParser>
#include <QDBusConnection>
#include <QDBusError>
#include <QGuiApplication>
#include <cstdio>

// The counting service: counts documents for the statistics panels of the other programs. Started
// by the bus on the first request (or by a client), it ends after a minute without requests.
int main(int argc, char *argv[])
{
    // Lines are measured by laying text out; that needs fonts but never a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QString::fromLatin1(TallierServiceProtocol::ProgramName));
    QSMPrintSystem::followPrinterChanges();

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Counts documents for Quillsum over the D-Bus session bus."));
    parser.addHelpOption();
    const QCommandLineOption nameOption(QStringLiteral("name"),
                                        QStringLiteral("Well-known bus name to take (default %1).")
                                            .arg(QStringLiteral(QSM_TALLIER_SERVICE_NAME)),
                                        QStringLiteral("NAME"), QStringLiteral(QSM_TALLIER_SERVICE_NAME));
    const QCommandLineOption idleOption(
        QStringLiteral("idle-timeout"),
        QStringLiteral("Seconds without requests after which the service ends "
                       "(default 60)."),
        QStringLiteral("SECONDS"), QStringLiteral("60"));
    parser.addOption(nameOption);
    parser.addOption(idleOption);
    parser.process(app);

    bool validTimeout = false;
    const int idleSeconds = parser.value(idleOption).toInt(&validTimeout);
    if (!validTimeout || idleSeconds <= 0 || idleSeconds > 24 * 60 * 60) {
        std::fprintf(stderr, "Invalid --idle-timeout: %s\n", qPrintable(parser.value(idleOption)));
        return 2;
    }

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        std::fprintf(stderr, "No D-Bus session bus: %s\n", qPrintable(bus.lastError().message()));
        return 1;
    }
    QSMTallierService::allowBytesInFlight(bus);
    QSMTallierService service(idleSeconds * 1000);
    const QString name = parser.value(nameOption);
    // Give the name up first, so that a new request starts a new instance, then answer whatever
    // reached this one before it quits.
    QObject::connect(&service, &QSMTallierService::idleTimeoutExpired, &app,
                     [&bus, name] { bus.unregisterService(name); });
    QObject::connect(&service, &QSMTallierService::drained, &app, &QCoreApplication::quit);
    if (!bus.registerObject(QString::fromLatin1(TallierServiceProtocol::ObjectPath), &service,
                            QDBusConnection::ExportScriptableSlots)) {
        std::fprintf(stderr, "Could not register %s: %s\n", TallierServiceProtocol::ObjectPath,
                     qPrintable(bus.lastError().message()));
        return 1;
    }
    if (!bus.registerService(name)) {
        std::fprintf(stderr, "Could not take the bus name %s: %s\n", qPrintable(name),
                     qPrintable(bus.lastError().message()));
        return 1;
    }
    return app.exec();
}
