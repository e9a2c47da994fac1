/*
 * Checks when the app records counts in the writing history and how the Progress window is
 * reached. Each case notes the number of kept entries before it acts and compares the count
 * afterwards, reading the store the way the Progress window does. That covers a document counted
 * in the main window with history on and off, several documents opened together, and a watched
 * file's saves, re-reads and saves made with history off. The last case opens Progress from the
 * Window menu and from the tray menu and checks that both share one window. All files live in a
 * temporary folder, and the history is placed under the test's own XDG_DATA_HOME.
 */
#include "AppDelegate.h"
#include "MainAppViewController.h"
#include "QSMAppResources.h"
#include "QSMAppTestSupport.h"
#include "QSMApplicationActivation.h"
#include "QSMHistoryStore.h"
#include "QSMHistoryWriter.h"
#include "QSMProgressWindowController.h"
#include "QSMTestSupport.h"
#include "QSMUserDefaultsController.h"
#include "TallierViewController.h"
#include "WatchTextFileMenuBarController.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// What the program's writer has kept so far, read the way the Progress window reads it.
QList<QSMHistoryEntry> keptCounts()
{
    // Queued writes are flushed first so the store reflects every count made so far. A missing
    // file gives an empty list, and a store that fails to open also gives an empty list.
    QSMHistoryWriter::shared()->waitForQueuedWrites();
    if (!QFile::exists(QSMHistoryStore::defaultPath()))
        return {};
    QSMHistoryStore store(QSMHistoryStore::defaultPath());
    return store.open() ? store.entries() : QList<QSMHistoryEntry>();
}

QList<QSMProgressWindowController *> progressWindows()
{
    QList<QSMProgressWindowController *> windows;
    // Top-level widgets include hidden ones, so an empty result means a Progress window has been
    // destroyed, not just closed.
    const auto widgets = QApplication::topLevelWidgets();
    for (QWidget *widget : widgets) {
        if (auto *window = qobject_cast<QSMProgressWindowController *>(widget))
            windows.append(window);
    }
    return windows;
}

// Matches the full action text including any & mnemonic marker and returns the first match, or
// nullptr when none matches.
QAction *actionNamed(const QMenu *menu, const QString &text)
{
    const auto actions = menu->actions();
    for (QAction *action : actions) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// The figures on screen: the counting service in use decides them, the history keeps them.
QSMTallierStats shownStats(TallierViewController *tallier)
{
    // History entries are compared with these stats, so a match means the entry holds exactly what
    // the panel shows.
    return tallier->tallier().statsRepresentation();
}

} // namespace

class TestHistoryHooks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QSMTestSupport::resetPreferencesStore();
        QVERIFY2(QSMAppTestSupport::ensureTallierService(), "The counting service cannot be started.");
        QSMAppResources::initialize();
        // The tests have a data folder of their own: the user's history is never touched.
        QVERIFY(!qEnvironmentVariableIsEmpty("XDG_DATA_HOME"));
        QVERIFY(QSMHistoryStore::defaultPath().startsWith(qEnvironmentVariable("XDG_DATA_HOME")));
        QVERIFY(m_dir.isValid());
    }

    void documentCountedInTheWindow_data()
    {
        QTest::addColumn<bool>("keepHistory");
        QTest::newRow("history on") << true;
        QTest::newRow("history off") << false;
    }

    void documentCountedInTheWindow()
    {
        QFETCH(bool, keepHistory);
        QSMUserDefaultsController::setShouldKeepWritingHistory(keepHistory);
        const QString path = QSMAppTestSupport::writeFile(QDir(m_dir.path()), QStringLiteral("chapter.txt"),
                                                          "one two three\n");
        // Taken before the delegate exists, so only entries written by this row are counted.
        const qsizetype before = keptCounts().size();

        AppDelegate delegate;
        delegate.applicationDidFinishLaunching();
        delegate.openFiles({path});
        QTRY_VERIFY_WITH_TIMEOUT(
            delegate.mainAppViewController()->saveStatsOfDraggedInFileButton()->isVisible(), 30000);
        const QList<QSMHistoryEntry> kept = keptCounts();
        // One new entry when history is on, none when it is off.
        QCOMPARE(kept.size(), before + (keepHistory ? 1 : 0));
        if (keepHistory) {
            QCOMPARE(kept.last().path, path);
            QVERIFY(kept.last().stats.numberOfWords > 0);
            QCOMPARE(kept.last().stats,
                     shownStats(delegate.mainAppViewController()->tallierViewController()));
            QVERIFY(kept.last().hasFileNode());
        }
    }

    void everyDocumentOfTheMultipleDocumentSheet()
    {
        QSMUserDefaultsController::setShouldKeepWritingHistory(true);
        const QString one =
            QSMAppTestSupport::writeFile(QDir(m_dir.path()), QStringLiteral("part one.txt"), "first part\n");
        const QString two = QSMAppTestSupport::writeFile(QDir(m_dir.path()), QStringLiteral("part two.txt"),
                                                         "second part here\n");
        const qsizetype before = keptCounts().size();

        AppDelegate delegate;
        delegate.applicationDidFinishLaunching();
        delegate.openFiles({one, two});
        // Entries for the two documents may arrive in either order, so the paths are sorted before
        // comparing; the sort puts "part one" before "part two", matching the expected list.
        QTRY_COMPARE_WITH_TIMEOUT(keptCounts().size(), before + 2, 30000);
        QStringList paths;
        for (const QSMHistoryEntry &entry : keptCounts().mid(before))
            paths.append(entry.path);
        paths.sort();
        QCOMPARE(paths, QStringList({one, two}));
    }

    void watchedSaves()
    {
        QSMUserDefaultsController::setShouldKeepWritingHistory(true);
        QSMUserDefaultsController::setSayWordCountOutLoudOnSaveInWatchFileMode(false);
        // Marks the application active before the watch starts.
        QSMApplicationActivation::instance()->setActive(true);
        const QString path =
            QSMAppTestSupport::writeFile(QDir(m_dir.path()), QStringLiteral("watched.txt"), "alpha beta\n");
        const qsizetype before = keptCounts().size();

        WatchTextFileMenuBarController watch(WatchTextFileMenuBarController::Mode::Window);
        TallierViewController *tallier =
            watch.watchTextFileViewControllerForPopover()->tallierViewController();
        QSignalSpy counted(&watch, &WatchTextFileMenuBarController::watchedFileStatsDidUpdate);
        watch.watchWithTextFileURL(QUrl::fromLocalFile(path));
        // Starting to watch counts the file once and keeps one entry, which gives the baseline for
        // the later saves.
        QTRY_COMPARE_WITH_TIMEOUT(counted.size(), 1, 10000);
        QList<QSMHistoryEntry> kept = keptCounts();
        QCOMPARE(kept.size(), before + 1);
        QCOMPARE(kept.last().stats, shownStats(tallier));
        const QSMTallierStats first = kept.last().stats;

        // Rewriting the file with more words is a save: a second signal and a second entry with
        // different stats.
        QSMAppTestSupport::writeFile(QDir(m_dir.path()), QStringLiteral("watched.txt"),
                                     "alpha beta gamma delta\n");
        QTRY_COMPARE_WITH_TIMEOUT(counted.size(), 2, 10000);
        kept = keptCounts();
        QCOMPARE(kept.size(), before + 2);
        QCOMPARE(kept.last().path, path);
        QCOMPARE(kept.last().stats, shownStats(tallier));
        QVERIFY(kept.last().stats != first);

        // A re-read of the unchanged file (the background poll) is no save.
        watch.watchFileModel()->forceRead();
        QTRY_COMPARE_WITH_TIMEOUT(counted.size(), 3, 10000);
        QCOMPARE(keptCounts().size(), before + 2);

        // With history off, a real change is still counted (signal four) but not kept. The setting
        // is turned back on and watching stopped before the case ends.
        QSMUserDefaultsController::setShouldKeepWritingHistory(false);
        QSMAppTestSupport::writeFile(QDir(m_dir.path()), QStringLiteral("watched.txt"), "alpha\n");
        QTRY_COMPARE_WITH_TIMEOUT(counted.size(), 4, 10000);
        QCOMPARE(keptCounts().size(), before + 2);
        QSMUserDefaultsController::setShouldKeepWritingHistory(true);
        watch.watchTextFileViewControllerRequestedStop(watch.watchTextFileViewControllerForPopover());
    }

    void progressFromTheWindowMenuAndTheTrayMenu()
    {
        const QString path =
            QSMAppTestSupport::writeFile(QDir(m_dir.path()), QStringLiteral("tray.txt"), "tray words\n");
        AppDelegate delegate;
        delegate.applicationDidFinishLaunching();
        QMenu *windowMenu = nullptr;
        const auto menus = delegate.window()->menuBar()->findChildren<QMenu *>();
        for (QMenu *menu : menus) {
            // Matches the menu title including its & marker; when several menus match, the last
            // one is kept.
            if (menu->title() == QStringLiteral("&Window"))
                windowMenu = menu;
        }
        QVERIFY(windowMenu);
        QAction *progress = actionNamed(windowMenu, QStringLiteral("&Progress"));
        QVERIFY(progress);
        progress->trigger();
        QCOMPARE(progressWindows().size(), 1);
        QSMProgressWindowController *window = progressWindows().constFirst();
        QVERIFY(window->isVisible());
        window->close();
        // Waits until the closed window has been destroyed, so the next count starts again from
        // zero.
        QTRY_VERIFY(progressWindows().isEmpty());

        delegate.watchFile(path);
        WatchTextFileMenuBarController *watch =
            delegate.mainAppViewController()->watchTextFileMenuBarController();
        QVERIFY(watch);
        QAction *trayProgress = actionNamed(watch->statusItemMenu(), QStringLiteral("Progress"));
        QVERIFY(trayProgress);
        // Triggering the tray action and then the Window menu action must leave a single Progress
        // window, so both paths reach the same window.
        trayProgress->trigger();
        progress->trigger();
        QCOMPARE(progressWindows().size(), 1);
        QVERIFY(progressWindows().constFirst()->isVisible());
        watch->watchTextFileViewControllerRequestedStop(watch->watchTextFileViewControllerForPopover());
        progressWindows().constFirst()->close();
    }

private:
    QTemporaryDir m_dir;
};

QTEST_MAIN(TestHistoryHooks)
#include "tst_history_hooks.moc"
