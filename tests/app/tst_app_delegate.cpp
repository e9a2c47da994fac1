#include "AppDelegate.h"
#include "Appirater.h"
#include "MainAppViewController.h"
#include "QSMAppResources.h"
#include "QSMAppTestSupport.h"
#include "QSMDragAndDropTextFileView.h"
#include "QSMTestSupport.h"
#include "QSMUserDefaultsController.h"

#include <QAction>
#include <QMainWindow>
#include <QMenuBar>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

class TestAppDelegate : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void creationWritesTheFirstLaunchPreferences();
    void launchShowsTheWindowAndCountsAUse();
    void closedWindowComesBackThroughTheMenuItem();
    void reopenBringsAClosedOrMinimizedWindowBack();
    void filesFromTheCommandLineAreCountedLikeChosenFiles();
    void menusCarryTheStandardShortcuts();
};

void TestAppDelegate::initTestCase()
{
    QSMTestSupport::resetPreferencesStore();
    QVERIFY2(QSMAppTestSupport::ensureTallierService(), "The counting service cannot be started.");
    QSMAppResources::initialize();
    QCoreApplication::setOrganizationName(QStringLiteral("InkhollowTest"));
    QCoreApplication::setApplicationName(QStringLiteral("QuillsumTest"));
    QSettings().clear();
}

void TestAppDelegate::creationWritesTheFirstLaunchPreferences()
{
    QVERIFY(!QSMUserDefaultsController::sharedUserDefaults()
                 .value(QLatin1String(QSMUserDefaultsController::HasAppBeenOpenedKey))
                 .toBool());
    AppDelegate delegate;
    QVERIFY(QSMUserDefaultsController::sharedUserDefaults()
                .value(QLatin1String(QSMUserDefaultsController::HasAppBeenOpenedKey))
                .toBool());
    QVERIFY(QSMUserDefaultsController::isShowSentencesCountPreferenceOn());
}

void TestAppDelegate::launchShowsTheWindowAndCountsAUse()
{
    const qint64 usesBefore = QSettings().value(QLatin1String(Appirater::UseCountKey), 0).toLongLong();
    AppDelegate delegate;
    delegate.applicationDidFinishLaunching();
    QVERIFY(QTest::qWaitForWindowExposed(delegate.window()));
    QCOMPARE(delegate.window()->windowTitle(), QStringLiteral("Quillsum"));
    QVERIFY(!delegate.showQuillsumWindowMenuItem()->isVisible());
    // The launch counts one use; the window becoming active may count another.
    const qint64 usesAfterLaunch = QSettings().value(QLatin1String(Appirater::UseCountKey)).toLongLong();
    QVERIFY(usesAfterLaunch == usesBefore + 1 || usesAfterLaunch == usesBefore + 2);
    QVERIFY(QSettings().contains(QLatin1String(Appirater::FirstUseDateKey)));
    delegate.applicationDidBecomeActive();
    QCOMPARE(QSettings().value(QLatin1String(Appirater::UseCountKey)).toLongLong(), usesAfterLaunch + 1);
    // The window fills its full height under the menu bar.
    QCOMPARE(delegate.window()->height(), delegate.mainAppViewController()->originalWindowSize().height());
}

void TestAppDelegate::closedWindowComesBackThroughTheMenuItem()
{
    AppDelegate delegate;
    delegate.applicationDidFinishLaunching();
    QVERIFY(QTest::qWaitForWindowExposed(delegate.window()));
    delegate.window()->close();
    QVERIFY(!delegate.window()->isVisible());
    QVERIFY(delegate.showQuillsumWindowMenuItem()->isVisible());
    delegate.showQuillsumWindowMenuItem()->trigger();
    QVERIFY(delegate.window()->isVisible());
    QVERIFY(!delegate.showQuillsumWindowMenuItem()->isVisible());
}

void TestAppDelegate::reopenBringsAClosedOrMinimizedWindowBack()
{
    AppDelegate delegate;
    delegate.applicationDidFinishLaunching();
    QVERIFY(QTest::qWaitForWindowExposed(delegate.window()));
    QVERIFY(!delegate.applicationShouldHandleReopen(true));

    delegate.window()->close();
    QVERIFY(delegate.applicationShouldHandleReopen(false));
    QVERIFY(delegate.window()->isVisible());
    QVERIFY(!delegate.showQuillsumWindowMenuItem()->isVisible());

    delegate.window()->showMinimized();
    QTRY_VERIFY(delegate.showQuillsumWindowMenuItem()->isVisible());
    QVERIFY(delegate.applicationShouldHandleReopen(false));
    QVERIFY(!delegate.window()->isMinimized());
    QVERIFY(!delegate.showQuillsumWindowMenuItem()->isVisible());
}

void TestAppDelegate::filesFromTheCommandLineAreCountedLikeChosenFiles()
{
    QTemporaryDir dir;
    const QString one =
        QSMAppTestSupport::writeFile(QDir(dir.path()), QStringLiteral("one.txt"), "alpha beta\n");
    const QString two = QSMAppTestSupport::writeFile(QDir(dir.path()), QStringLiteral("two.txt"), "gamma\n");
    AppDelegate delegate;
    delegate.applicationDidFinishLaunching();
    MainAppViewController *controller = delegate.mainAppViewController();

    delegate.openFiles({one});
    QCOMPARE(controller->tabView()->currentIndex(), int(MainAppViewController::DocumentTab));
    QTRY_COMPARE(controller->dragAndDropTextFileView()->titleString(), QStringLiteral("one.txt"));
    QTRY_VERIFY_WITH_TIMEOUT(controller->saveStatsOfDraggedInFileButton()->isVisible(), 30000);

    delegate.reopen({one, two});
    QVERIFY(controller->multipleDocumentsDisplayStatsWindowController());
    QCOMPARE(controller->multipleDocumentsDisplayStatsWindowController()->documentsDataArray().size(), 2);
}

void TestAppDelegate::menusCarryTheStandardShortcuts()
{
    AppDelegate delegate;
    QHash<QString, QKeySequence> shortcuts;
    const auto menus = delegate.window()->menuBar()->actions();
    for (QAction *menu : menus) {
        for (QAction *action : menu->menu()->actions()) {
            if (!action->shortcut().isEmpty())
                shortcuts.insert(QString(action->text()).remove(QLatin1Char('&')), action->shortcut());
        }
    }
    QCOMPARE(shortcuts.value(QStringLiteral("Open…")), QKeySequence(QKeySequence::Open));
    QCOMPARE(shortcuts.value(QStringLiteral("Close Window")), QKeySequence(QKeySequence::Close));
    QCOMPARE(shortcuts.value(QStringLiteral("Quit")), QKeySequence(QKeySequence::Quit));
    QCOMPARE(shortcuts.value(QStringLiteral("Undo")), QKeySequence(QKeySequence::Undo));
    QCOMPARE(shortcuts.value(QStringLiteral("Select All")), QKeySequence(QKeySequence::SelectAll));
    QCOMPARE(shortcuts.value(QStringLiteral("Minimize")), QKeySequence(Qt::CTRL | Qt::Key_M));
}

QTEST_MAIN(TestAppDelegate)
#include "tst_app_delegate.moc"
