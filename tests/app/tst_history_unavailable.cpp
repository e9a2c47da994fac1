/*
 * Tests that a history file which cannot be used is reported once while counting carries on. The
 * case fills the history path with 8192 bytes of 'x', then opens two documents in turn through an
 * AppDelegate. A catcher collects every message box shown meanwhile. The first count must raise
 * one alert naming the file as damaged, the second must raise none, and the file must keep its
 * size.
 */
#include "AppDelegate.h"
#include "MainAppViewController.h"
#include "QSMAppResources.h"
#include "QSMAppTestSupport.h"
#include "QSMDragAndDropTextFileView.h"
#include "QSMHistoryStore.h"
#include "QSMHistoryWriter.h"
#include "QSMTestSupport.h"
#include "QSMUserDefaultsController.h"

#include <QTemporaryDir>
#include <QtTest>

// The program's writer gives up on a history it cannot use for the rest of the run, so this case
// has a program of its own.
class TestHistoryUnavailable : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void damagedHistoryIsReportedOnceAndCountingGoesOn()
    {
        QSMTestSupport::resetPreferencesStore();
        QVERIFY2(QSMAppTestSupport::ensureTallierService(), "The counting service cannot be started.");
        QSMAppResources::initialize();
        QSMUserDefaultsController::setShouldKeepWritingHistory(true);
        const QString database = QSMHistoryStore::defaultPath();
        // The history folder may not exist yet in a fresh data folder, so it is created before the
        // damaged file is written.
        QVERIFY(QDir().mkpath(QFileInfo(database).absolutePath()));
        QFile damaged(database);
        QVERIFY(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
        damaged.write(QByteArray(8192, 'x'));
        damaged.close();

        QTemporaryDir dir;
        const QString one =
            QSMAppTestSupport::writeFile(QDir(dir.path()), QStringLiteral("one.txt"), "a b c\n");
        const QString two =
            QSMAppTestSupport::writeFile(QDir(dir.path()), QStringLiteral("two.txt"), "d e\n");
        QSMAppTestSupport::MessageBoxCatcher alerts;
        AppDelegate delegate;
        delegate.applicationDidFinishLaunching();
        MainAppViewController *controller = delegate.mainAppViewController();
        // A document counts as done once the well shows its name, no load is running and the save
        // button is visible; all three are needed so a stale state from the previous document does
        // not match.
        const auto counted = [controller](const QString &name) {
            return controller->dragAndDropTextFileView()->titleString() == name &&
                   !controller->isDocumentLoadInProgress() &&
                   controller->saveStatsOfDraggedInFileButton()->isVisible();
        };

        delegate.openFiles({one});
        QTRY_VERIFY_WITH_TIMEOUT(counted(QStringLiteral("one.txt")), 30000);
        // The alert is raised after the count finishes, so its arrival is waited for instead of
        // checked at once.
        QTRY_COMPARE(alerts.texts.size(), 1);
        QCOMPARE(alerts.texts.constFirst(), QStringLiteral("The writing history cannot be kept."));
        QVERIFY2(alerts.informativeTexts.constFirst().contains(QStringLiteral("is damaged")),
                 qPrintable(alerts.informativeTexts.constFirst()));
        QVERIFY(alerts.informativeTexts.constFirst().contains(database));

        delegate.openFiles({two});
        QTRY_VERIFY_WITH_TIMEOUT(counted(QStringLiteral("two.txt")), 30000);
        // Flushing the writer and then waiting 200 ms gives any late second alert time to appear
        // before the count is checked.
        QSMHistoryWriter::shared()->waitForQueuedWrites();
        QTest::qWait(200);
        QCOMPARE(alerts.texts.size(), 1);
        // The damaged file is left as it was, for the user to keep or remove.
        QCOMPARE(QFileInfo(database).size(), 8192);
    }
};

QTEST_MAIN(TestHistoryUnavailable)
#include "tst_history_unavailable.moc"
