// Another program of the system that changes preferences while a settings sheet is open:
//   settings_writer sentences on|off
//   settings_writer minimum N
//   settings_writer paper NAME
// It stays until its own broadcast has come back from the bus, then quits (3 when none came).
#include "QSMDistributedNotificationCenter.h"
#include "QSMUserDefaultsController.h"

#include <QCoreApplication>
#include <QTimer>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 2)
        return 2;
    QObject::connect(QSMDistributedNotificationCenter::defaultCenter(),
                     &QSMDistributedNotificationCenter::preferencesChanged, &app, &QCoreApplication::quit);
    QTimer::singleShot(5000, &app, [] { QCoreApplication::exit(3); });

    const QString &what = args.at(0);
    const QString &value = args.at(1);
    if (what == u"sentences")
        QSMUserDefaultsController::setShowSentencesCountPreference(value == u"on");
    else if (what == u"minimum")
        QSMUserDefaultsController::setMinNumberOfSentencesForParagraphCount(value.toULongLong());
    else if (what == u"paper")
        QSMUserDefaultsController::setCurrentPaperNamePreference(value);
    else
        return 2;
    return app.exec();
}
