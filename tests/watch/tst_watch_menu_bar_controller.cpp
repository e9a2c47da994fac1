/*
 * Drives WatchTextFileMenuBarController end to end against real files in a temporary folder,
 * checking what its panels show, what it speaks and how its watch ends. Saves go through
 * QSMWatchTestSupport::save with four strategies. Each test waits with QTRY macros for the
 * asynchronous count to reach the panel's tallier before it compares figures. Speech is sent to a
 * shell script, written in initTestCase, that appends each text to spoken.log in the same folder,
 * so spoken() can read back what was said. Alerts and file dialogs are answered by repeating
 * timers that are armed before the action that raises them.
 */
#include "QSMAppTestSupport.h"
#include "QSMApplicationActivation.h"
#include "QSMApplicationExtension.h"
#include "QSMInotifyFileWatcher.h"
#include "QSMSpeechLauncher.h"
#include "QSMTestSupport.h"
#include "QSMUserDefaultsController.h"
#include "QSMWatchTestSupport.h"
#include "WatchTextFileMenuBarController.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace QSMWatchTestSupport;

namespace {

// Delegate that only counts how often the controller reports that its watch finished; the tests
// expect exactly one finish per stopped or lost watch.
class FinishCounter : public WatchTextFileMenuBarControllerDelegate
{
public:
    int finishes = 0;
    void watchTextFileMenuBarControllerDidFinish(WatchTextFileMenuBarController *) override { ++finishes; }
};

// Builds a one-line text of count words, the first capitalised, ending in a full stop and newline:
// words(3) gives "Word word word.\n". The count saved is therefore the word figure the panel is
// expected to show.
QByteArray words(int count)
{
    QByteArray text;
    for (int index = 0; index < count; ++index)
        text += index ? " word" : "Word";
    return text + ".\n";
}

// Reads the word figure the panel's tallier shows at this moment. It lags behind a save until the
// asynchronous count arrives, which is why the tests wait on it with QTRY.
quint64 shownWords(WatchTextFileViewController *panel)
{
    return panel->tallierViewController()->tallier().statsRepresentation().numberOfWords;
}

// Answers the next message box that shows the text by pressing the button with the title.
void answerAlert(const QString &text, const QString &buttonTitle, bool *answered)
{
    // The search runs from a 50 ms single-shot timer, so it happens in the event loop after the
    // box has appeared; a modal box also keeps delivering timers while it waits.
    QTimer::singleShot(50, [=] {
        const auto widgets = QApplication::topLevelWidgets();
        for (QWidget *widget : widgets) {
            auto *box = qobject_cast<QMessageBox *>(widget);
            if (!box || !box->isVisible() || box->text() != text)
                continue;
            const auto buttons = box->buttons();
            for (QAbstractButton *button : buttons) {
                if (button->text() == buttonTitle) {
                    *answered = true;
                    button->click();
                    return;
                }
            }
        }
        // No visible box with this text and button yet, so the answerer re-arms itself and keeps
        // polling every 50 ms. It must be armed before the action that raises the alert.
        answerAlert(text, buttonTitle, answered);
    });
}

// Counts only visible top-level message boxes; the tests use it to prove that an error was
// reported once or not at all.
int visibleMessageBoxes()
{
    int count = 0;
    const auto widgets = QApplication::topLevelWidgets();
    for (QWidget *widget : widgets)
        count += qobject_cast<QMessageBox *>(widget) && widget->isVisible() ? 1 : 0;
    return count;
}

} // namespace

class TestWatchMenuBarController : public QObject
{
    Q_OBJECT

private:
    // One folder serves the whole run. It holds every test file, the fake speech script and
    // spoken.log, so each test uses its own file names.
    QTemporaryDir m_dir;

    QString makeFile(const QString &name, const QByteArray &contents)
    {
        const QString path = QDir(m_dir.path()).filePath(name);
        writeFile(path, contents);
        return path;
    }

    // The spoken texts, one a line, written by the fake speech command.
    QStringList spoken() const
    {
        QFile log(QDir(m_dir.path()).filePath(QStringLiteral("spoken.log")));
        // A missing log means nothing has been spoken yet, so an empty list is returned rather
        // than a failure.
        if (!log.open(QIODevice::ReadOnly))
            return {};
        // SkipEmptyParts drops the empty piece after the final newline, leaving one entry per
        // spoken text.
        return QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QSMTestSupport::resetPreferencesStore();
        QVERIFY(m_dir.isValid());
        QVERIFY(QSMAppTestSupport::ensureTallierService());
        QSMApplicationActivation::instance()->setActive(true);
        const QString speech = QDir(m_dir.path()).filePath(QStringLiteral("fake-say"));
        // The script appends its first argument as one line to spoken.log beside itself, so each
        // spoken text becomes one entry of spoken().
        QVERIFY(writeFile(speech, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"$(dirname \"$0\")/spoken.log\"\n"));
        // The script needs owner execute permission to be launched.
        QFile::setPermissions(speech, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Pointing the speech launcher's command variable at the script sends every spoken count
        // into the log instead of out loud.
        qputenv(QSMSpeechLauncher::CommandVariable, QFile::encodeName(speech));
    }

    void spellOut_data()
    {
        QTest::addColumn<quint64>("count");
        QTest::addColumn<QString>("said");
        QTest::newRow("21") << quint64(21) << QStringLiteral("twenty-one words");
        QTest::newRow("777") << quint64(777) << QStringLiteral("seven hundred seventy-seven words");
        // A count of 1 is still expected as "one words": the spoken text keeps the plural.
        QTest::newRow("1 keeps the plural") << quint64(1) << QStringLiteral("one words");
    }

    void spellOut()
    {
        QFETCH(quint64, count);
        QFETCH(QString, said);
        QCOMPARE(QSMExtension::spokenWordCount(count), said);
        // sayWordCountOutloud(0) must return false. This is checked in every row, although it does
        // not use the row's data.
        QVERIFY(!QSMExtension::sayWordCountOutloud(0));
    }

    void aHundredQuickSavesEndWithTheLastFigures()
    {
        // Speech is turned off so that the hundred saves put nothing into the log.
        QSMUserDefaultsController::setSayWordCountOutLoudOnSaveInWatchFileMode(false);
        // Watch count taken before the file is watched. The test expects two more watches while
        // watching, and the baseline again once the controller is gone.
        const int watchesBefore = inotifyWatchCount();
        const QString path = makeFile(QStringLiteral("quick.txt"), words(3));
        FinishCounter owner;
        {
            WatchTextFileMenuBarController controller;
            controller.setDelegate(&owner);
            controller.watchWithTextFileURL(QUrl::fromLocalFile(path));
            WatchTextFileViewController *panel = controller.watchTextFileViewControllerForPopover();
            // The initial three-word count must arrive before the saving starts.
            QTRY_COMPARE_WITH_TIMEOUT(shownWords(panel), quint64(3), 10000);

            const SaveStrategy strategies[] = {SaveStrategy::InPlace, SaveStrategy::TemporaryFile,
                                               SaveStrategy::Backup, SaveStrategy::Recreate};
            // 98 saves here, plus the long save and the final save below, make the hundred. save %
            // 4 cycles 1→TemporaryFile, 2→Backup, 3→Recreate, 4→InPlace, and save n writes 10 + n
            // words, so 11 up to 108.
            for (int save = 1; save < 99; ++save) {
                QVERIFY(QSMWatchTestSupport::save(strategies[save % 4], path, words(10 + save)));
                // Saves come at uneven short intervals, as an editor's do.
                QTest::qWait(int(QRandomGenerator::global()->bounded(15)));
            }
            // A long text takes a while to count; the last save lands while it is being counted.
            QVERIFY(QSMWatchTestSupport::save(SaveStrategy::TemporaryFile, path, words(200000)));
            // Set once the 110-word save has been written; the guard stops later progress changes
            // from saving again.
            bool lastSaved = false;
            connect(panel->tallierViewController(),
                    &TallierViewController::isAsyncCountOperationInProgressChanged, this,
                    [&](bool inProgress) {
                        // Fires when the 200000-word count starts, so the 110-word save lands
                        // while that count is still running; the shown figure must end at 110, not
                        // 200000.
                        if (inProgress && !lastSaved)
                            lastSaved = QSMWatchTestSupport::save(SaveStrategy::Recreate, path, words(110));
                    });
            QTRY_VERIFY_WITH_TIMEOUT(lastSaved, 10000);
            QTRY_COMPARE_WITH_TIMEOUT(shownWords(panel), quint64(110), 15000);
            // Settled: no late count overwrites the last save's figures, and nothing was lost.
            QTest::qWait(QSMInotifyFileWatcher::GraceMilliseconds + 500);
            QCOMPARE(shownWords(panel), quint64(110));
            // Quick saves, even those that recreate the file, must neither end the watch nor raise
            // an alert.
            QVERIFY(controller.watchFileModel()->isWatchingTextFile());
            QCOMPARE(visibleMessageBoxes(), 0);
            QCOMPARE(inotifyWatchCount(), watchesBefore + 2);

            // Stopping reports one finish to the delegate and drops the model.
            panel->stopButtonAction();
            QCOMPARE(owner.finishes, 1);
            QVERIFY(!controller.watchFileModel());
        }
        // The inner block has destroyed the controller. Its watches may be released later, so the
        // return to the baseline is polled.
        QTRY_COMPARE(inotifyWatchCount(), watchesBefore);
    }

    void spokenCounts()
    {
        QSMUserDefaultsController::setSayWordCountOutLoudOnSaveInWatchFileMode(true);
        // Removes any earlier log so that only what this test causes is compared.
        QFile::remove(QDir(m_dir.path()).filePath(QStringLiteral("spoken.log")));
        const QString path = makeFile(QStringLiteral("spoken.txt"), words(21));
        WatchTextFileMenuBarController controller;
        controller.watchWithTextFileURL(QUrl::fromLocalFile(path));
        WatchTextFileViewController *panel = controller.watchTextFileViewControllerForPopover();
        // The first count is spoken.
        QTRY_COMPARE_WITH_TIMEOUT(spoken(), QStringList{QStringLiteral("twenty-one words")}, 10000);
        // The controller remembers the last count it called out.
        QCOMPARE(controller.lastCalledOutWordCount(), quint64(21));

        // The same count again is silent, a new one is spoken, zero never is.
        QSignalSpy counting(panel->tallierViewController(),
                            &TallierViewController::isAsyncCountOperationInProgressChanged);
        // Replacing lowercase "word" with "term" keeps 21 words, so the figure does not change and
        // shownWords cannot show that the count has finished.
        QVERIFY(save(SaveStrategy::InPlace, path, words(21).replace("word", "term")));
        // Waits instead for the tallier to report that a count has ended (false). This proves the
        // save with the same figure was counted and stayed silent.
        QTRY_VERIFY_WITH_TIMEOUT(counting.contains(QVariantList{false}), 10000);
        QVERIFY(save(SaveStrategy::TemporaryFile, path, words(1)));
        QTRY_COMPARE_WITH_TIMEOUT(shownWords(panel), quint64(1), 10000);
        QVERIFY(save(SaveStrategy::InPlace, path, ""));
        // An empty file gives a count of zero, which is never spoken.
        QTRY_COMPARE_WITH_TIMEOUT(shownWords(panel), quint64(0), 10000);
        // A short look: the speech of the zero count, which must not come, would have come by now.
        QTest::qWait(300);
        QCOMPARE(spoken(), (QStringList{QStringLiteral("twenty-one words"), QStringLiteral("one words")}));

        // With the preference off nothing is said and the last spoken count stays.
        QSMUserDefaultsController::setSayWordCountOutLoudOnSaveInWatchFileMode(false);
        QVERIFY(save(SaveStrategy::InPlace, path, words(5)));
        QTRY_COMPARE_WITH_TIMEOUT(shownWords(panel), quint64(5), 10000);
        // A short look: nothing is said.
        QTest::qWait(300);
        // Still only the two earlier texts: with the preference off, the five-word count was not
        // spoken.
        QCOMPARE(spoken().size(), 2);
        controller.watchTextFileViewControllerRequestedStop(panel);
    }

    void missingSpeechCommandIsReportedOncePerWatch()
    {
        QSMUserDefaultsController::setSayWordCountOutLoudOnSaveInWatchFileMode(true);
        // Keeps the fake script's path so it can be restored for later tests.
        const QByteArray speech = qgetenv(QSMSpeechLauncher::CommandVariable);
        // A path that does not exist makes the launch fail; the failure is expected as exactly one
        // visible message box.
        qputenv(QSMSpeechLauncher::CommandVariable, "/nonexistent/quillsum/say");
        const QString path = makeFile(QStringLiteral("silent.txt"), words(2));
        WatchTextFileMenuBarController controller;
        controller.watchWithTextFileURL(QUrl::fromLocalFile(path));
        WatchTextFileViewController *panel = controller.watchTextFileViewControllerForPopover();
        QTRY_COMPARE_WITH_TIMEOUT(visibleMessageBoxes(), 1, 10000);
        QVERIFY(save(SaveStrategy::InPlace, path, words(4)));
        // A changed count that would be spoken again, yet no second report is expected within this
        // watch.
        QTRY_COMPARE_WITH_TIMEOUT(shownWords(panel), quint64(4), 10000);
        // A short look: no second report comes.
        QTest::qWait(200);
        QCOMPARE(visibleMessageBoxes(), 1);
        // A failed speech launch does not end the watch.
        QVERIFY(controller.watchFileModel()->isWatchingTextFile());
        // Closes the report so that no box is left over for later tests that count visible boxes.
        const auto widgets = QApplication::topLevelWidgets();
        for (QWidget *widget : widgets)
            if (auto *box = qobject_cast<QMessageBox *>(widget))
                box->close();
        // Restores the speech command and turns speech off again before later tests run.
        qputenv(QSMSpeechLauncher::CommandVariable, speech);
        QSMUserDefaultsController::setSayWordCountOutLoudOnSaveInWatchFileMode(false);
        controller.watchTextFileViewControllerRequestedStop(panel);
    }

    void tearOffCopiesTheFiguresAndFollowsTheCounts()
    {
        const QString path = makeFile(QStringLiteral("torn.txt"), words(7));
        WatchTextFileMenuBarController controller;
        controller.watchWithTextFileURL(QUrl::fromLocalFile(path));
        WatchTextFileViewController *panel = controller.watchTextFileViewControllerForPopover();
        // The popover is shown on its own once watching begins; the test waits for that.
        QTRY_VERIFY(controller.popover()->isShown());
        QTRY_COMPARE_WITH_TIMEOUT(shownWords(panel), quint64(7), 10000);

        // Tearing off moves the panel into a window and hides the popover.
        QWidget *window = controller.popover()->detach();
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QVERIFY(!controller.popover()->isShown());
        // The window gets its own view controller, separate from the popover's, with the same
        // title and figures copied in.
        WatchTextFileViewController *torn = controller.contentViewControllerForDetachableWindow();
        QVERIFY(torn && torn != panel);
        QCOMPARE(torn->title(), QStringLiteral("torn.txt"));
        QCOMPARE(shownWords(torn), quint64(7));
        QCOMPARE(torn->tallierViewController()->wordCountTextField()->text(),
                 panel->tallierViewController()->wordCountTextField()->text());

        // A backup-style save must update both the torn-off window and the hidden popover panel.
        QVERIFY(save(SaveStrategy::Backup, path, words(9)));
        QTRY_COMPARE_WITH_TIMEOUT(shownWords(torn), quint64(9), 10000);
        QCOMPARE(shownWords(panel), quint64(9));

        // The popover and the torn-off window are never shown together.
        controller.statusBarButtonAction();
        QVERIFY(controller.popover()->isShown());
        QVERIFY(!window->isVisible());
        controller.watchTextFileViewControllerRequestedStop(panel);
    }

    void aSaveThatCannotBeCountedGreysTheEarlierFigures()
    {
        const QString path = makeFile(QStringLiteral("busy.txt"), words(5));
        WatchTextFileMenuBarController controller;
        controller.watchWithTextFileURL(QUrl::fromLocalFile(path));
        WatchTextFileViewController *panel = controller.watchTextFileViewControllerForPopover();
        QTRY_VERIFY(controller.popover()->isShown());
        QTRY_COMPARE_WITH_TIMEOUT(shownWords(panel), quint64(5), 10000);
        QVERIFY(panel->tallierViewController()->view()->isEnabled());

        // The tallier service's still-busy message is emitted directly, as if a count had failed,
        // instead of waiting for a service that is really busy.
        const QString busy = QString::fromLatin1(QSMTallierServiceConnection::StillBusyMessage);
        Q_EMIT panel->tallierViewController()->asyncCountOperationFailed(busy);
        QCOMPARE(panel->countFailure(), busy);
        // A failure greys out the earlier figures, keeping them visible, and puts the message into
        // the tooltip.
        QVERIFY(!panel->tallierViewController()->view()->isEnabled());
        QCOMPARE(panel->tallierViewController()->view()->toolTip(), busy);

        // A window torn off meanwhile says the same; the next counted save clears both.
        controller.popover()->detach();
        // A window torn off after the failure takes over the failure message and the greyed state.
        WatchTextFileViewController *torn = controller.contentViewControllerForDetachableWindow();
        QVERIFY(torn);
        QCOMPARE(torn->countFailure(), busy);
        QVERIFY(!torn->tallierViewController()->view()->isEnabled());
        QVERIFY(save(SaveStrategy::Backup, path, words(6)));
        QTRY_COMPARE_WITH_TIMEOUT(shownWords(torn), quint64(6), 10000);
        // A successful count clears the failure on both the popover panel and the torn-off window.
        QVERIFY(panel->countFailure().isEmpty());
        QVERIFY(torn->countFailure().isEmpty());
        QVERIFY(torn->tallierViewController()->view()->isEnabled());
        QVERIFY(panel->tallierViewController()->view()->toolTip().isEmpty());
        controller.watchTextFileViewControllerRequestedStop(panel);
    }

    void lostFileThenClose()
    {
        const QString path = makeFile(QStringLiteral("lost.txt"), words(4));
        FinishCounter owner;
        WatchTextFileMenuBarController controller;
        controller.setDelegate(&owner);
        controller.watchWithTextFileURL(QUrl::fromLocalFile(path));
        QTRY_VERIFY(controller.popover()->isShown());

        // The answerer is armed before the file is removed, so it is already polling when the
        // alert appears.
        bool answered = false;
        answerAlert(QString::fromLatin1(WatchTextFileMenuBarController::FailedToLoadMessage),
                    QString::fromLatin1(WatchTextFileMenuBarController::CloseButtonTitle), &answered);
        QVERIFY(QFile::remove(path));
        // The alert comes only after the grace time for a departed file, so the timeout reaches
        // beyond it.
        QTRY_VERIFY_WITH_TIMEOUT(answered, QSMInotifyFileWatcher::GraceMilliseconds + 3000);
        // Choosing Close hides the popover, reports one finish, and drops both the model and the
        // status item.
        QVERIFY(!controller.popover()->isShown());
        QTRY_COMPARE(owner.finishes, 1);
        QVERIFY(!controller.watchFileModel());
        QVERIFY(!controller.statusItem());
        // A short look: the watch does not finish twice.
        QTest::qWait(100);
        QCOMPARE(owner.finishes, 1);
    }

    void lostFileThenChooseAnother()
    {
        const QString path = makeFile(QStringLiteral("first.txt"), words(4));
        const QString other = makeFile(QStringLiteral("second.txt"), words(6));
        FinishCounter owner;
        WatchTextFileMenuBarController controller;
        controller.setDelegate(&owner);
        controller.watchWithTextFileURL(QUrl::fromLocalFile(path));
        WatchTextFileViewController *panel = controller.watchTextFileViewControllerForPopover();
        QTRY_COMPARE_WITH_TIMEOUT(shownWords(panel), quint64(4), 10000);

        bool answered = false;
        answerAlert(QString::fromLatin1(WatchTextFileMenuBarController::FailedToLoadMessage),
                    QString::fromLatin1(WatchTextFileMenuBarController::ChooseAnotherFileButtonTitle),
                    &answered);
        bool chosen = false;
        // Captures itself by reference so it can re-arm every 50 ms until a visible file dialog
        // appears. It then selects second.txt and accepts through the meta-object, since accept is
        // a slot.
        std::function<void()> choose = [&] {
            const auto widgets = QApplication::topLevelWidgets();
            for (QWidget *widget : widgets) {
                if (auto *dialog = qobject_cast<QFileDialog *>(widget); dialog && dialog->isVisible()) {
                    dialog->selectFile(other);
                    QMetaObject::invokeMethod(dialog, "accept");
                    chosen = true;
                    return;
                }
            }
            QTimer::singleShot(50, choose);
        };
        QTimer::singleShot(50, choose);
        // Removing the watched file raises the alert; choosing another file then opens the dialog.
        QVERIFY(QFile::remove(path));
        QTRY_VERIFY_WITH_TIMEOUT(chosen, QSMInotifyFileWatcher::GraceMilliseconds + 5000);
        QVERIFY(answered);
        // The same controller now watches second.txt without having finished.
        QCOMPARE(controller.urlBeingWatched(), QUrl::fromLocalFile(other));
        QVERIFY(controller.watchFileModel()->isWatchingTextFile());
        QVERIFY(controller.popover()->isShown());
        // The old title and figures stay until the new file changes.
        QCOMPARE(panel->title(), QStringLiteral("first.txt"));
        // The old figure stays: second.txt has six words, but nothing is counted until it changes.
        QCOMPARE(shownWords(panel), quint64(4));
        QVERIFY(save(SaveStrategy::InPlace, other, words(8)));
        QTRY_COMPARE_WITH_TIMEOUT(shownWords(panel), quint64(8), 10000);
        // No finish so far; the stop below is the first.
        QCOMPARE(owner.finishes, 0);
        controller.watchTextFileViewControllerRequestedStop(panel);
        QCOMPARE(owner.finishes, 1);
    }

    void windowMode()
    {
        const QString path = makeFile(QStringLiteral("window.txt"), words(12));
        FinishCounter owner;
        // In window mode no popover or status item is created.
        WatchTextFileMenuBarController controller(WatchTextFileMenuBarController::Mode::Window);
        controller.setDelegate(&owner);
        QVERIFY(!controller.popover());
        QVERIFY(!controller.statusItem());
        controller.watchWithTextFileURL(QUrl::fromLocalFile(path));
        controller.showWindow();
        QWidget *window = controller.detachableWindowForPopover();
        QVERIFY(window->isVisible());
        // The window is kept above other windows.
        QVERIFY(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        WatchTextFileViewController *panel = controller.watchTextFileViewControllerForPopover();
        // The window shows the same panel the popover would; in this mode there is no separate
        // torn-off controller.
        QCOMPARE(controller.contentViewControllerForDetachableWindow(), panel);
        // In window mode there is no popover to resize for this panel.
        QVERIFY(!controller.popoverFromPresenterForAutoResizeOrNil(panel));
        QTRY_COMPARE_WITH_TIMEOUT(shownWords(panel), quint64(12), 10000);
        QCOMPARE(panel->tallierViewController()->wordCountTextField()->text(), QStringLiteral("•Words: 12"));

        // Closing hides the window but keeps the watch running, so the next save is still counted.
        panel->closeButtonAction();
        QVERIFY(!window->isVisible());
        QVERIFY(save(SaveStrategy::TemporaryFile, path, words(13)));
        QTRY_COMPARE_WITH_TIMEOUT(shownWords(panel), quint64(13), 10000);
        panel->stopButtonAction();
        QCOMPARE(owner.finishes, 1);
        QVERIFY(!controller.watchFileModel());
    }
};

QTEST_MAIN(TestWatchMenuBarController)
#include "tst_watch_menu_bar_controller.moc"
