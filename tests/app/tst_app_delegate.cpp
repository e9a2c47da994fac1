/*
 * Drives the application delegate end to end through its window, menus and main view controller.
 * The tests cover first-launch preferences, use counting, hiding and restoring the window, opening
 * files, shortcuts, resizing as statistics change, sheet placement, stopping work on close and
 * keyboard focus order. initTestCase resets preferences, starts the counting service, loads
 * resources and clears QSettings under test names. Each test builds its own AppDelegate, and most
 * launch it and wait for the window to be exposed before acting, because later checks read a shown
 * window. Settings are cleared only once, so use counts and preferences carry over from test to
 * test in declaration order.
 */
#include "AppDelegate.h"
#include "Appirater.h"
#include "MainAppViewController.h"
#include "QSMAppResources.h"
#include "QSMAppTestSupport.h"
#include "QSMDragAndDropTextFileView.h"
#include "QSMProgressSheet.h"
#include "QSMTestSupport.h"
#include "QSMUserDefaultsController.h"
#include "WatchTextFileMenuBarController.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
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
    void windowReturnsToItsFullHeightWhenStatisticsComeBack();
    void sheetsHangUnderTheStripAndMoveWithTheWindow();
    void closingTheWindowStopsACount();
    void closeButtonEndsTheMultipleDocumentSheet();
    void keyboardReachesEveryControl();
};

void TestAppDelegate::initTestCase()
{
    QSMTestSupport::resetPreferencesStore();
    // Every test relies on the counting service, so the whole run stops here with a message if it
    // cannot start.
    QVERIFY2(QSMAppTestSupport::ensureTallierService(), "The counting service cannot be started.");
    QSMAppResources::initialize();
    // The names are set before QSettings is cleared, so the clear hits the same store a default
    // QSettings opens in the tests.
    QCoreApplication::setOrganizationName(QStringLiteral("InkhollowTest"));
    QCoreApplication::setApplicationName(QStringLiteral("QuillsumTest"));
    QSettings().clear();
}

void TestAppDelegate::creationWritesTheFirstLaunchPreferences()
{
    // Relies on the reset in initTestCase: the opened flag reads false until the first delegate
    // exists.
    QVERIFY(!QSMUserDefaultsController::sharedUserDefaults()
                 .value(QLatin1String(QSMUserDefaultsController::HasAppBeenOpenedKey))
                 .toBool());
    AppDelegate delegate;
    // Building the delegate alone, without launching, writes the opened flag and turns the
    // sentences statistic on.
    QVERIFY(QSMUserDefaultsController::sharedUserDefaults()
                .value(QLatin1String(QSMUserDefaultsController::HasAppBeenOpenedKey))
                .toBool());
    QVERIFY(QSMUserDefaultsController::isShowSentencesCountPreferenceOn());
}

void TestAppDelegate::launchShowsTheWindowAndCountsAUse()
{
    // Defaults to 0 because a freshly cleared store has no count yet.
    const qint64 usesBefore = QSettings().value(QLatin1String(Appirater::UseCountKey), 0).toLongLong();
    AppDelegate delegate;
    delegate.applicationDidFinishLaunching();
    QVERIFY(QTest::qWaitForWindowExposed(delegate.window()));
    QCOMPARE(delegate.window()->windowTitle(), QStringLiteral("Quillsum"));
    QVERIFY(!delegate.showQuillsumWindowMenuItem()->isVisible());
    // The launch counts one use; the window becoming active may count another.
    const qint64 usesAfterLaunch = QSettings().value(QLatin1String(Appirater::UseCountKey)).toLongLong();
    QVERIFY(usesAfterLaunch == usesBefore + 1 || usesAfterLaunch == usesBefore + 2);
    // Launch also records the first use date.
    QVERIFY(QSettings().contains(QLatin1String(Appirater::FirstUseDateKey)));
    delegate.applicationDidBecomeActive();
    // Becoming active once more adds exactly one use.
    QCOMPARE(QSettings().value(QLatin1String(Appirater::UseCountKey)).toLongLong(), usesAfterLaunch + 1);
    // The window fills its full height under the menu bar, and keeps it: it cannot be resized.
    QCOMPARE(delegate.window()->height(), delegate.mainAppViewController()->originalWindowSize().height());
    // Equal minimum and maximum sizes are what keep the window from being resized.
    QCOMPARE(delegate.window()->minimumSize(), delegate.window()->maximumSize());
}

void TestAppDelegate::closedWindowComesBackThroughTheMenuItem()
{
    AppDelegate delegate;
    delegate.applicationDidFinishLaunching();
    QVERIFY(QTest::qWaitForWindowExposed(delegate.window()));
    delegate.window()->close();
    // Closing hides the window rather than destroying it, and the menu item to show it is visible
    // only while it is hidden.
    QVERIFY(!delegate.window()->isVisible());
    QVERIFY(delegate.showQuillsumWindowMenuItem()->isVisible());
    delegate.showQuillsumWindowMenuItem()->trigger();
    QVERIFY(delegate.window()->isVisible());
    QVERIFY(!delegate.showQuillsumWindowMenuItem()->isVisible());

    // A watch closes the window; when it ends the window is back and so the item goes.
    QTemporaryDir dir;
    const QString file =
        QSMAppTestSupport::writeFile(QDir(dir.path()), QStringLiteral("draft.txt"), "one two\n");
    delegate.mainAppViewController()->watchTextFileURL(QUrl::fromLocalFile(file));
    QVERIFY(!delegate.window()->isVisible());
    QVERIFY(delegate.showQuillsumWindowMenuItem()->isVisible());
    // The watch controller is found as a child of the main view controller, and its end is
    // simulated by calling the finish method directly.
    auto *watch = delegate.mainAppViewController()->findChild<WatchTextFileMenuBarController *>();
    QVERIFY(watch);
    delegate.mainAppViewController()->watchTextFileMenuBarControllerDidFinish(watch);
    QVERIFY(delegate.window()->isVisible());
    QVERIFY(!delegate.showQuillsumWindowMenuItem()->isVisible());
}

void TestAppDelegate::reopenBringsAClosedOrMinimizedWindowBack()
{
    AppDelegate delegate;
    delegate.applicationDidFinishLaunching();
    QVERIFY(QTest::qWaitForWindowExposed(delegate.window()));
    // Reopen returns false while the window is shown, and true once it has restored a closed or
    // minimized window.
    QVERIFY(!delegate.applicationShouldHandleReopen(true));

    delegate.window()->close();
    QVERIFY(delegate.applicationShouldHandleReopen(false));
    QVERIFY(delegate.window()->isVisible());
    QVERIFY(!delegate.showQuillsumWindowMenuItem()->isVisible());

    delegate.window()->showMinimized();
    // QTRY_VERIFY allows the minimize to take effect before the menu item shows.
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
    // A single file switches to the Document tab and is counted; the test allows up to 30 seconds
    // for the save button to appear.
    QCOMPARE(controller->tabView()->currentIndex(), int(MainAppViewController::DocumentTab));
    QTRY_COMPARE(controller->dragAndDropTextFileView()->titleString(), QStringLiteral("one.txt"));
    QTRY_VERIFY_WITH_TIMEOUT(controller->saveStatsOfDraggedInFileButton()->isVisible(), 30000);

    delegate.reopen({one, two});
    // Two files at once go to the multiple-document controller, one entry per file.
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
    // Minimize has no QKeySequence standard key, so it is compared with an explicit Ctrl+M.
    QCOMPARE(shortcuts.value(QStringLiteral("Minimize")), QKeySequence(Qt::CTRL | Qt::Key_M));
}

void TestAppDelegate::windowReturnsToItsFullHeightWhenStatisticsComeBack()
{
    // Launched with five statistics shown.
    QSMUserDefaultsController::setShowSentencesCountPreference(false);
    QSMUserDefaultsController::setShowLineCountPreference(false);
    QSMUserDefaultsController::setShowParagraphCountPreference(false);
    AppDelegate delegate;
    delegate.applicationDidFinishLaunching();
    QVERIFY(QTest::qWaitForWindowExposed(delegate.window()));
    MainAppViewController *controller = delegate.mainAppViewController();
    const int full = controller->originalWindowSize().height();
    // With three statistics hidden, the window settles below its full height; QTRY_VERIFY waits
    // for the layout.
    QTRY_VERIFY(delegate.window()->height() < full);

    QSMUserDefaultsController::setShowSentencesCountPreference(true);
    QSMUserDefaultsController::setShowLineCountPreference(true);
    QSMUserDefaultsController::setShowParagraphCountPreference(true);
    // The changes are announced only after all three are set, then the test waits for the window
    // to grow back to full.
    QSMUserDefaultsController::postPreferencesChangedNotification();
    QTRY_COMPARE(delegate.window()->height(), full);
    // The content follows the window, down to the last statistic.
    QTRY_COMPARE(controller->height(), delegate.window()->height() - delegate.window()->menuBar()->height());
    QLabel *last = controller->tallierViewController()->visibleTextfieldsForLayout().last();
    // The bottom edge of the last visible label, mapped into the controller, must lie inside it,
    // so no statistic is cut off.
    QVERIFY(last->mapTo(controller, QPoint(0, last->height())).y() <= controller->height());
}

void TestAppDelegate::sheetsHangUnderTheStripAndMoveWithTheWindow()
{
    QTemporaryDir dir;
    const QString one = QSMAppTestSupport::writeFile(QDir(dir.path()), QStringLiteral("one.txt"), "alpha\n");
    const QString two = QSMAppTestSupport::writeFile(QDir(dir.path()), QStringLiteral("two.txt"), "beta\n");
    // Files on the command line open the sheet before the new window has laid itself out.
    AppDelegate delegate;
    delegate.applicationDidFinishLaunching();
    delegate.openFiles({one, two});
    MainAppViewController *controller = delegate.mainAppViewController();
    // The sheet is taken right after openFiles, before the window is exposed, so it must already
    // exist then.
    QWidget *sheet = controller->multipleDocumentsDisplayStatsWindowController()->window();
    QVERIFY(QTest::qWaitForWindowExposed(delegate.window()));
    const QWidget *strip = controller->navBar();
    // The strip's bottom edge in screen coordinates; the top-level sheet's y must equal it
    // exactly.
    const int stripBottom = strip->mapToGlobal(QPoint(0, strip->height())).y();
    QCOMPARE(sheet->y(), stripBottom);

    const QPoint before = sheet->pos();
    delegate.window()->move(delegate.window()->pos() + QPoint(30, 40));
    // Moving the window by (30, 40) must move the sheet by the same offset.
    QTRY_COMPARE(sheet->pos(), before + QPoint(30, 40));
}

void TestAppDelegate::closingTheWindowStopsACount()
{
    QTemporaryDir dir;
    const QString one = QSMAppTestSupport::writeFile(QDir(dir.path()), QStringLiteral("one.txt"), "alpha\n");
    AppDelegate delegate;
    delegate.applicationDidFinishLaunching();
    QVERIFY(QTest::qWaitForWindowExposed(delegate.window()));
    MainAppViewController *controller = delegate.mainAppViewController();
    delegate.openFiles({one});
    QSMProgressSheet *progress = controller->progressWindow();
    // Opening one file starts a count with the progress sheet shown.
    QVERIFY(progress->isVisible());
    // The sheet leaves the window's title bar and menus working.
    QCOMPARE(progress->windowModality(), Qt::NonModal);
    QVERIFY(delegate.quitAction()->isEnabled());

    // Quit is at hand on the sheet too.
    QAction *quit = nullptr;
    // Looks for an action on the sheet itself bound to Ctrl+Q; if several match, the last one is
    // kept.
    for (QAction *action : progress->actions()) {
        if (action->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_Q)))
            quit = action;
    }
    QVERIFY(quit);
    QSignalSpy quitting(quit, &QAction::triggered);
    progress->activateWindow();
    // The sheet is made the active window before the key press, so the shortcut bound to it can
    // fire; it must fire exactly once.
    QTRY_COMPARE(QApplication::activeWindow(), progress);
    QTest::keyClick(progress, Qt::Key_Q, Qt::ControlModifier);
    QCOMPARE(quitting.size(), 1);

    delegate.window()->close();
    QVERIFY(!delegate.window()->isVisible());
    // Closing the main window hides the sheet and ends both the document load and the count.
    QVERIFY(!progress->isVisible());
    QVERIFY(!controller->isDocumentLoadInProgress());
    QVERIFY(!controller->tallierViewController()->isAsyncCountOperationInProgress());
}

void TestAppDelegate::closeButtonEndsTheMultipleDocumentSheet()
{
    QTemporaryDir dir;
    const QString one = QSMAppTestSupport::writeFile(QDir(dir.path()), QStringLiteral("one.txt"), "alpha\n");
    const QString two = QSMAppTestSupport::writeFile(QDir(dir.path()), QStringLiteral("two.txt"), "beta\n");
    const QString three =
        QSMAppTestSupport::writeFile(QDir(dir.path()), QStringLiteral("three.txt"), "gamma\n");
    AppDelegate delegate;
    delegate.applicationDidFinishLaunching();
    QVERIFY(QTest::qWaitForWindowExposed(delegate.window()));
    MainAppViewController *controller = delegate.mainAppViewController();
    delegate.openFiles({one, two});
    QPointer<QWidget> sheet = controller->multipleDocumentsDisplayStatsWindowController()->window();
    QVERIFY(QTest::qWaitForWindowExposed(sheet));
    // While the sheet is up, the tabs and export are disabled.
    QVERIFY(!controller->tabView()->isEnabled());
    QVERIFY(!controller->canExport());
    // Settings cannot open over the sheet, from the strip or from the Edit menu.
    QAction *settings = nullptr;
    // Settings is found by its full text, mnemonic marker included.
    for (QAction *action : delegate.window()->menuBar()->findChildren<QAction *>())
        if (action->text() == QStringLiteral("&Settings…"))
            settings = action;
    QVERIFY(settings);
    QVERIFY(!settings->isEnabled());
    // A file handed over while the sheet is up waits for it.
    delegate.openFiles({three});

    // The title bar's close button is clicked as the user clicks it, through the window system.
    auto *close = delegate.window()->findChild<QAbstractButton *>(QStringLiteral("closeButton"));
    QVERIFY(close);
    QTest::mouseClick(delegate.window()->windowHandle(), Qt::LeftButton, {},
                      close->mapTo(delegate.window(), close->rect().center()));
    QTRY_VERIFY(!delegate.window()->isVisible());
    // sheet is a QPointer, so a sheet already deleted counts as hidden too.
    QVERIFY(!sheet || !sheet->isVisible());
    // The multiple-document controller is cleared once the sheet has ended.
    QTRY_VERIFY(!controller->multipleDocumentsDisplayStatsWindowController());

    // Back, the window works, and the file that waited has been counted.
    delegate.showQuillsumMenuItemAction();
    QVERIFY(delegate.window()->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(controller->dragAndDropTextFileView()->titleString(),
                              QStringLiteral("three.txt"), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(controller->canExport(), 30000);
    QVERIFY(controller->tabView()->isEnabled());
    // Settings is enabled again once the sheet is gone.
    QVERIFY(settings->isEnabled());
}

void TestAppDelegate::keyboardReachesEveryControl()
{
    AppDelegate delegate;
    delegate.applicationDidFinishLaunching();
    QVERIFY(QTest::qWaitForWindowExposed(delegate.window()));
    delegate.window()->activateWindow();
    MainAppViewController *controller = delegate.mainAppViewController();
    controller->selectTab(MainAppViewController::DocumentTab);
    auto *settings = controller->findChild<QToolButton *>(QStringLiteral("settingsButton"));
    QVERIFY(settings);
    // Focus starts on the settings button so the Tab sequence begins from a known control.
    settings->setFocus(Qt::OtherFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), settings);

    // Tab goes round the window's controls and comes back, never stopping on one.
    QStringList visited;
    // Six presses cover two full rounds if the window has three focusable controls.
    for (int step = 0; step < 6; ++step) {
        QWidget *before = QApplication::focusWidget();
        QTest::keyClick(before, Qt::Key_Tab);
        QWidget *after = QApplication::focusWidget();
        QVERIFY2(after && after != before, qPrintable(visited.join(u", ")));
        // A focused widget with no object name is taken as a button and recorded by its text, as
        // with the Document button.
        visited << (after->objectName().isEmpty() ? qobject_cast<QAbstractButton *>(after)->text()
                                                  : after->objectName());
    }
    QCOMPARE(visited.mid(0, 3), QStringList({QStringLiteral("chooseTextFilesButton"),
                                             QStringLiteral("Document"), QStringLiteral("settingsButton")}));
    // The second three stops repeat the first three, so the focus cycle holds exactly those three
    // controls.
    QCOMPARE(visited.mid(3), visited.mid(0, 3));
}

// QTEST_MAIN supplies main, and the moc include after it is needed for Q_OBJECT declared in this
// .cpp.
QTEST_MAIN(TestAppDelegate)
#include "tst_app_delegate.moc"
