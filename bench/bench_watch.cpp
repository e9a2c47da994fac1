// A watched file of about 100,000 words saved by another program, until its figures are on screen:
// the save noticed and read by the watched-file model; the whole road through the counting service
// to the panel; and, for comparison, the same count requested directly from the panel. The save is
// made by writing a temporary file and renaming it over the watched one. Needs a D-Bus session bus
// (run under dbus-run-session).
#include "QSMBenchCorpus.h"
#include "QSMBenchService.h"

#include "QSMUserDefaultsController.h"
#include "TallierViewController.h"
#include "WatchTextFileMenuBarController.h"
#include "WatchTextFileModel.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

// Times how soon a save of a watched file of about 100,000 words becomes a result, one save or
// count request per iteration, by running the event loop until a callback sets a flag. Each save
// writes the whole text beside the file and renames it over the file, ending the text with a new
// version number. BM_SaveToFreshRead waits for the watched-file model's delegate,
// BM_SaveToFiguresShown for the controller's stats signal after the service counts, and
// BM_CountOnly for a panel's own completion callback. main sets folder and starts that service
// before any benchmark runs.
constexpr auto BenchServiceName = "Inkhollow.TallierServiceWatchBench";
// Bound on each wait; a result later than this makes the benchmark skip with an error instead of
// hanging.
constexpr int TimeoutMilliseconds = 20000;

// Points at a temporary directory owned by main for the whole run; null until main sets it, so
// watchedPath needs main to have run first.
QTemporaryDir *folder;

QString watchedPath()
{
    return QDir(folder->path()).filePath(QStringLiteral("manuscript.txt"));
}

// About 100,000 words of English prose, with a different last word each time so that every save
// has new contents.
QByteArray manuscript(int version)
{
    // Built on the first call; main calls manuscript(0) so this prose already exists before the
    // first timed save.
    static const QByteArray text = QSMBenchCorpus::englishProse(540 * 1024).toUtf8();
    // Version 7, say, ends the text with "Version 7.\n", so two successive saves never have the
    // same bytes.
    return text + "Version " + QByteArray::number(version) + ".\n";
}

void saveOverTemporaryFile(int version)
{
    const QString temporary = watchedPath() + QStringLiteral(".saving");
    QFile file(temporary);
    // A failed open or write ends the program rather than timing a save that did not happen.
    if (!file.open(QIODevice::WriteOnly) || file.write(manuscript(version)) < 0)
        qFatal("cannot write the manuscript");
    file.close();
    // The rename replaces the watched path in one step, so a reader sees the old text or the new
    // one, never part of a write.
    std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(watchedPath()).constData());
}

// Runs the event loop until `done` is set; false after the timeout.
bool waitFor(const bool &done)
{
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(0);
    // A zero-interval timer fires on each pass of the loop, so the loop quits on the first pass
    // after a callback run inside it has set done.
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done)
            loop.quit();
    });
    QTimer::singleShot(TimeoutMilliseconds, &loop, &QEventLoop::quit);
    poll.start();
    loop.exec();
    return done;
}

// Only the text update is recorded; a failed load leaves updated false and shows up as a timeout.
class NoticeDelegate : public WatchTextFileModelDelegate
{
public:
    bool updated = false;
    qsizetype characters = 0;
    void currentlyWatchedTextFileDidUpdateWithAttributedString(const QSMAttributedString &string,
                                                               WatchTextFileModel *) override
    {
        characters = string.string().size();
        updated = true;
    }
    void currentlyWatchedDocXFileDidUpdateWithDocxData(const QUrl &, WatchTextFileModel *) override {}
    void currentlyWatchedTextFileDidFailToLoadAttribedText(WatchTextFileModel *) override {}
};

void BM_SaveToFreshRead(benchmark::State &state)
{
    // Version 0 exists before watching starts, so every timed save replaces a file the model
    // already watches.
    saveOverTemporaryFile(0);
    NoticeDelegate delegate;
    WatchTextFileModel model(QUrl::fromLocalFile(watchedPath()), &delegate);
    model.beginWatchingTextFile();
    int version = 0;
    for (auto _ : state) {
        // Cleared before the save so the wait ends only on this save's notice.
        delegate.updated = false;
        saveOverTemporaryFile(++version);
        if (!waitFor(delegate.updated)) {
            state.SkipWithError("the save was not noticed");
            break;
        }
    }
    model.stopWatchingTextFile();
}

void BM_SaveToFiguresShown(benchmark::State &state)
{
    saveOverTemporaryFile(0);
    WatchTextFileMenuBarController controller(WatchTextFileMenuBarController::Mode::Window,
                                              QString::fromLatin1(BenchServiceName));
    bool shown = false;
    QObject::connect(&controller, &WatchTextFileMenuBarController::watchedFileStatsDidUpdate,
                     [&shown] { shown = true; });
    // The first count, of version 0, is awaited outside the timed loop.
    controller.watchWithTextFileURL(QUrl::fromLocalFile(watchedPath()));
    if (!waitFor(shown)) {
        state.SkipWithError("the first count did not arrive");
        return;
    }
    int version = 0;
    for (auto _ : state) {
        shown = false;
        saveOverTemporaryFile(++version);
        if (!waitFor(shown)) {
            state.SkipWithError("the figures did not arrive");
            break;
        }
    }
    // Figures of the last saved version, as the popover's panel holds them.
    const QSMTallierStats stats = controller.watchTextFileViewControllerForPopover()
                                      ->tallierViewController()
                                      ->tallier()
                                      .statsRepresentation();
    state.counters["words"] = double(stats.numberOfWords);
    controller.watchTextFileViewControllerRequestedStop(controller.watchTextFileViewControllerForPopover());
}

void BM_CountOnly(benchmark::State &state)
{
    TallierViewController panel(QString::fromLatin1(BenchServiceName));
    panel.view();
    const QSMAttributedString text(QString::fromUtf8(manuscript(1)));
    for (auto _ : state) {
        bool counted = false;
        // counted is fresh each iteration and captured by reference; the completion callback sets
        // it inside waitFor's loop.
        panel.asyncUpdateStatsWithAttributedString(text, [&counted] { counted = true; });
        if (!waitFor(counted)) {
            state.SkipWithError("the count did not arrive");
            break;
        }
    }
    state.counters["words"] = double(panel.tallier().statsRepresentation().numberOfWords);
}

} // namespace

BENCHMARK(BM_SaveToFreshRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveToFiguresShown)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CountOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir config;
    // Set before QApplication exists, so configuration looked up under XDG_CONFIG_HOME comes from
    // a fresh temporary directory.
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    QApplication app(argc, argv);
    QSMUserDefaultsController::configureUserDefaultsOnApplicationLaunch();
    QTemporaryDir manuscriptFolder;
    folder = &manuscriptFolder;

    QProcess service;
    // The service registers under the bench name that the panel and the controller are given.
    QSMBenchService::start(service, QStringLiteral(QSM_TALLIER_SERVICE_PROGRAM),
                           QString::fromLatin1(BenchServiceName));
    manuscript(0);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    service.terminate();
    service.waitForFinished();
    return 0;
}
