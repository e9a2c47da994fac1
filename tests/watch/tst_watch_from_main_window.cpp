/*
 * Tests the main window's side of a watch from start to finish. Choosing a file from the Watch
 * tab's button hides the window and starts a watch whose word count gets tallied. A later launch's
 * file replaces the watched one, and stopping brings the window back and deletes the watch
 * controller. A second slot checks that a launch forwards its file over the session bus to a
 * registered instance. Stored preferences are reset and the tallier service and resources are set
 * up once, before any slot runs.
 */
#include "AppDelegate.h"
#include "MainAppViewController.h"
#include "QSMAppResources.h"
#include "QSMAppTestSupport.h"
#include "QSMSingleInstance.h"
#include "QSMTestSupport.h"
#include "QSMWatchTestSupport.h"

#include <QFileDialog>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QtTest>

// The main window's side of a watch: the Watch tab's button, the command line and another launch.
class TestWatchFromMainWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QSMTestSupport::resetPreferencesStore();
        QVERIFY(QSMAppTestSupport::ensureTallierService());
        QSMAppResources::initialize();
    }

    void chosenFileIsWatchedWhileTheWindowIsClosed()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("chapter.txt"));
        QVERIFY(QSMWatchTestSupport::writeFile(path, "Three little words."));
        AppDelegate delegate;
        delegate.applicationDidFinishLaunching();
        QVERIFY(QTest::qWaitForWindowExposed(delegate.window()));
        MainAppViewController *main = delegate.mainAppViewController();
        QVERIFY(main->selectAFileToWatchButton()->isEnabled());
        QCOMPARE(main->selectAFileToWatchButton()->accessibleName(),
                 main->selectAFileToWatchButton()->text());

        // The button's chooser, answered with the file.
        main->selectTab(MainAppViewController::WatchTab);
        QTest::mouseClick(main->selectAFileToWatchButton(), Qt::LeftButton);
        auto *chooser = delegate.window()->findChild<QFileDialog *>();
        QVERIFY(chooser);
        QTRY_VERIFY(chooser->isVisible());
        chooser->selectFile(path);
        // accept is invoked by name through the meta-object, which ends the dialog the way its own
        // accept would.
        QMetaObject::invokeMethod(chooser, "accept");

        QTRY_VERIFY(!delegate.window()->isVisible());
        QVERIFY(main->isWatchingTextFileSessionInProgress());
        WatchTextFileMenuBarController *watch = main->watchTextFileMenuBarController();
        QVERIFY(watch);
        QCOMPARE(watch->urlBeingWatched(), QUrl::fromLocalFile(path));
        // The tally arrives asynchronously. The check allows up to 10000 ms for "Three little
        // words." to be counted as 3.
        QTRY_COMPARE_WITH_TIMEOUT(watch->watchTextFileViewControllerForPopover()
                                      ->tallierViewController()
                                      ->tallier()
                                      .statsRepresentation()
                                      .numberOfWords,
                                  quint64(3), 10000);

        // Another launch moves the watch to its file; stopping brings the window back.
        const QString other = dir.filePath(QStringLiteral("chapter two.txt"));
        QVERIFY(QSMWatchTestSupport::writeFile(other, "Two words."));
        delegate.watchFile(other);
        QCOMPARE(main->watchTextFileMenuBarController(), watch);
        QCOMPARE(watch->urlBeingWatched(), QUrl::fromLocalFile(other));
        // A path that does not exist leaves the current watch untouched.
        delegate.watchFile(dir.filePath(QStringLiteral("missing.txt")));
        QCOMPARE(watch->urlBeingWatched(), QUrl::fromLocalFile(other));

        // The QPointer turns null once the controller is deleted. The final QTRY_VERIFY waits for
        // that, so the deletion may happen later, in the event loop.
        const QPointer<WatchTextFileMenuBarController> ended(watch);
        watch->watchTextFileViewControllerForPopover()->stopButtonAction();
        QVERIFY(delegate.window()->isVisible());
        QVERIFY(!main->isWatchingTextFileSessionInProgress());
        QVERIFY(!main->watchTextFileMenuBarController());
        QTRY_VERIFY(!ended);
    }

    void anotherLaunchHandsItsWatchOver()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("notes.txt"));
        QVERIFY(QSMWatchTestSupport::writeFile(path, "Some notes."));
        QSMSingleInstance instance;
        QVERIFY(instance.registerInstance());
        QSignalSpy requests(&instance, &QSMSingleInstance::watchRequested);
        QVERIFY(QSMSingleInstance::forwardWatchToRunningInstance(path));
        QTRY_COMPARE(requests.size(), 1);
        QCOMPARE(requests.constFirst().constFirst().toString(), path);
        // Releases the service name so that a later registration can take it again.
        QDBusConnection::sessionBus().unregisterService(QString::fromLatin1(QSMSingleInstance::ServiceName));
    }
};

QTEST_MAIN(TestWatchFromMainWindow)
#include "tst_watch_from_main_window.moc"
