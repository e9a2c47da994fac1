// A second program of the system for the preference tests: reads and writes the shared store and
// listens to the preference broadcast.
#include "QSMDistributedNotificationCenter.h"
#include "QSMUserDefaultsController.h"

#include <QCoreApplication>
#include <QTextStream>
#include <QTimer>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    QTextStream out(stdout);
    const QString command = args.value(0);
    if (command == u"read-sentences") {
        out << (QSMUserDefaultsController::isShowSentencesCountPreferenceOn() ? "on" : "off") << Qt::endl;
        return 0;
    }
    if (command == u"write-sentences") {
        QSMUserDefaultsController::setShowSentencesCountPreference(args.value(1) == u"on");
        // Stay until our own broadcast came back, so it is surely on the bus.
        QObject::connect(QSMDistributedNotificationCenter::defaultCenter(),
                         &QSMDistributedNotificationCenter::preferencesChanged, &app,
                         &QCoreApplication::quit);
        QTimer::singleShot(5000, &app, [] { QCoreApplication::exit(3); });
        return app.exec();
    }
    if (command == u"listen") {
        // Prints one line per broadcast received, for the given number of milliseconds.
        QObject::connect(QSMDistributedNotificationCenter::defaultCenter(),
                         &QSMDistributedNotificationCenter::preferencesChanged, &app,
                         [&out] { out << "received" << Qt::endl; });
        out << "listening" << Qt::endl;
        QTimer::singleShot(args.value(1).toInt(), &app, &QCoreApplication::quit);
        return app.exec();
    }
    return 2;
}
