/*
 * Tests QSMProgressSummary, which turns per-file words per day into a range of recent days, totals
 * for today and this week and a list of files worked on, and QSMProgressWindowController, which
 * shows that summary for a QSMHistoryWriter's database. The window tests record counts, wait for
 * summaryChanged or poll summary(), then find the widgets by object name to check the labels, the
 * goal bar, the file list, the chart axis and the accessible names.
 */
#include "QSMHistoryStore.h"
#include "QSMHistoryWriter.h"
#include "QSMProgressSummary.h"
#include "QSMProgressWindowController.h"
#include "QSMUserDefaultsController.h"

#include <QCategoryAxis>
#include <QChartView>
#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QTreeWidget>

namespace {

// A file with a single path and the given words for each day, in the shape
// QSMProgressSummary::make takes.
QSMFileWriting fileWith(const QString &path, const QMap<QDate, qint64> &days)
{
    QSMFileWriting file;
    file.path = path;
    file.paths = {path};
    file.wordsPerDay = days;
    return file;
}

} // namespace

class TestProgressWindow : public QObject
{
    Q_OBJECT

private slots:
    void summaryOfTheLastThirtyDays()
    {
        // Today is a Thursday, so a week from Monday starts three days earlier and a week from
        // Sunday four.
        const QDate today(2026, 3, 12); // a Thursday
        // The older days of /a and /old lie outside the range shown; /old has nothing inside it.
        const auto summary = QSMProgressSummary::make(
            {fileWith(QStringLiteral("/a"),
                      {{QDate(2026, 1, 1), 5000}, {QDate(2026, 3, 9), 300}, {today, 120}}),
             fileWith(QStringLiteral("/b"), {{QDate(2026, 3, 8), 1000}, {today, -20}}),
             fileWith(QStringLiteral("/old"), {{QDate(2026, 1, 2), 70}})},
            today, Qt::Monday);
        QCOMPARE(summary.wordsPerDay.size(), QSMProgressSummary::DaysShown);
        // The first day shown is 29 days before today, so the range ends today.
        QCOMPARE(summary.firstDay, QDate(2026, 2, 11));
        // Today is /a's 120 plus /b's -20.
        QCOMPARE(summary.wordsPerDay.last(), 100);
        QCOMPARE(summary.today, 100);
        QCOMPARE(summary.thisWeek, 400); // from Monday 9 March
        // Starting weeks on Sunday brings /b's 1000 from the day before Monday into this week.
        QCOMPARE(QSMProgressSummary::make({fileWith("/b", {{QDate(2026, 3, 8), 1000}})}, today, Qt::Sunday)
                     .thisWeek,
                 1000);
        // /old drops out with no words in the range; /b has 1000 - 20 = 980 and /a 300 + 120 =
        // 420, and /b is expected first.
        QCOMPARE(summary.filesWorkedOn.size(), 2);
        QCOMPARE(summary.filesWorkedOn[0].path, QStringLiteral("/b"));
        QCOMPARE(summary.filesWorkedOn[0].words, 980);
        QCOMPARE(summary.filesWorkedOn[1].words, 420);
    }

    void windowFollowsNewCountsAndTheGoal()
    {
        QTemporaryDir dir;
        QSMUserDefaultsController::setShouldKeepWritingHistory(true);
        QSMUserDefaultsController::setDailyWordGoal(500);
        QSMHistoryWriter writer(dir.filePath(QStringLiteral("history.sqlite")));
        QSMProgressWindowController window(&writer);
        QSignalSpy changed(&window, &QSMProgressWindowController::summaryChanged);
        window.show();
        // Waits for the summary built on show before recording anything.
        QVERIFY(changed.wait());

        const QString path = dir.filePath(QStringLiteral("chapter.txt"));
        // A new file's first count, 100, is its starting point; 350 after it gives 250 for today.
        writer.record(path, QSMTallierStats{100, 0, 0, 0, 0, 0, 0, 0});
        writer.record(path, QSMTallierStats{350, 0, 0, 0, 0, 0, 0, 0});
        QTRY_COMPARE(window.summary().today, 250);

        QCOMPARE(window.findChild<QLabel *>(QStringLiteral("todayLabel"))->text(),
                 QStringLiteral("Today: 250 words"));
        auto *goal = window.findChild<QProgressBar *>(QStringLiteral("dailyGoalProgress"));
        QCOMPARE(goal->maximum(), 500);
        // The goal bar runs up to the 500-word goal and stands at 250.
        QCOMPARE(goal->value(), 250);
        QCOMPARE(
            window.findChild<QTreeWidget *>(QStringLiteral("filesWorkedOnList"))->topLevelItem(0)->text(1),
            path);

        // Setting the spin box stores the goal at once; with 250 written and a goal of 200 the
        // label reads Goal reached.
        window.findChild<QSpinBox *>(QStringLiteral("dailyGoalField"))->setValue(200);
        QCOMPARE(QSMUserDefaultsController::dailyWordGoal(), 200u);
        QCOMPARE(window.findChild<QLabel *>(QStringLiteral("dailyGoalLabel"))->text(),
                 QStringLiteral("Goal reached"));
        // grab() renders the chart, which must give a non-empty image.
        QVERIFY(!window.chartView()->grab().isNull());
        // Every seventh day is named under the bars, today last.
        const auto axes = window.chartView()->chart()->axes(Qt::Horizontal);
        const auto named = std::find_if(axes.cbegin(), axes.cend(), [](QAbstractAxis *axis) {
            return qobject_cast<QCategoryAxis *>(axis);
        });
        QVERIFY(named != axes.cend());
        const QStringList names = static_cast<QCategoryAxis *>(*named)->categoriesLabels();
        // Today and 7, 14, 21 and 28 days before it fit in the range shown, giving five labels.
        QCOMPARE(names.size(), 5);
        QCOMPARE(names.last(), QLocale().toString(QDate::currentDate(), QStringLiteral("d MMM")));

        // Every spin box, file list, chart view and progress bar must carry an accessible name;
        // the object name in the message shows which one lacks it.
        const QList<QWidget *> widgets = window.findChildren<QWidget *>();
        for (QWidget *w : widgets) {
            if (qobject_cast<QSpinBox *>(w) || qobject_cast<QTreeWidget *>(w) ||
                qobject_cast<QChartView *>(w) || qobject_cast<QProgressBar *>(w))
                QVERIFY2(!w->accessibleName().isEmpty(), qPrintable(w->objectName()));
        }
    }

    void windowFollowsCountsKeptByAnotherProgram()
    {
        QTemporaryDir dir;
        QSMUserDefaultsController::setShouldKeepWritingHistory(true);
        const QString database = dir.filePath(QStringLiteral("history.sqlite"));
        // The window listens to own; the writer below shares only the database file with it.
        QSMHistoryWriter own(database);
        QSMProgressWindowController window(&own);
        QSignalSpy changed(&window, &QSMProgressWindowController::summaryChanged);
        window.show();
        QVERIFY(changed.wait());

        // Another program's writer: this window hears nothing of its counts but what is on disk.
        QSMHistoryWriter other(database);
        const QString path = dir.filePath(QStringLiteral("elsewhere.txt"));
        other.record(path, QSMTallierStats{40, 0, 0, 0, 0, 0, 0, 0});
        other.record(path, QSMTallierStats{75, 0, 0, 0, 0, 0, 0, 0});
        other.waitForQueuedWrites();
        // 40 then 75 gives 35 for today; the window has up to 5 seconds to pick it up from disk.
        QTRY_COMPARE_WITH_TIMEOUT(window.summary().today, 35, 5000);
    }
};

QTEST_MAIN(TestProgressWindow)
#include "tst_progress_window.moc"
