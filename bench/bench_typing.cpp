// Time from a keystroke in the typing area to updated figures, with manuscripts up to the length of
// the King James Bible in the window, typing at the start, in the middle and at the end; and how
// long the window stays busy while a whole book is pasted and counted.
#include "MainAppViewController.h"
#include "QSMAppResources.h"
#include "QSMAttributedString.h"
#include "QSMBenchCorpus.h"
#include "QSMTextView.h"
#include "QSMUserDefaultsController.h"
#include "TallierModel.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QMimeData>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <ctime>
#include <map>
#include <memory>

namespace {

// About the given number of words of English prose.
QString manuscript(int words)
{
    static const QString prose = QSMBenchCorpus::englishProse(8 << 20);
    qsizetype cut = 0;
    int seen = 0;
    bool inWord = false;
    for (; cut < prose.size() && seen < words; ++cut) {
        const bool letter = prose.at(cut).isLetterOrNumber();
        if (letter && !inWord)
            ++seen;
        inWord = letter;
    }
    return prose.left(prose.indexOf(QLatin1Char('\n'), cut) + 1);
}

// Windows with a manuscript, made once per length; main() destroys them before the application.
std::map<int, std::unique_ptr<MainAppViewController>> *windows = nullptr;

// True once the panel shows the figures of the text as it stands (its length is one of them), and
// no paste is still going in.
bool figuresShowTheText(const MainAppViewController &window)
{
    return !window.textView()->isPasting() &&
           window.tallierViewController()->tallier().numberOfCharactersIncludingWhitespace ==
               quint64(window.textView()->document()->characterCount() - 1);
}

void waitUntilCounted(const MainAppViewController &window)
{
    while (!figuresShowTheText(window))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

MainAppViewController &windowWithManuscript(int words)
{
    std::unique_ptr<MainAppViewController> &window = (*windows)[words];
    if (!window) {
        window = std::make_unique<MainAppViewController>();
        window->show();
        window->textView()->setPlainText(manuscript(words));
        waitUntilCounted(*window);
        // The editor lays a long text out in steps after it is set; keystrokes are timed after.
        QTest::qWait(2000);
        window->textView()->setFocus();
    }
    return *window;
}

// Typed new prose in paragraphs of about a verse's length, so that the paragraph at the cursor stays
// as long as the book's own whatever the number of iterations.
void typeNextKey(QWidget *text, int &index)
{
    static const QByteArray prose =
        "And the word was typed here in a long book, and it was counted at once, as every word before "
        "it was counted.\n";
    const char c = prose.at(index++ % prose.size());
    if (c == '\n')
        QTest::keyClick(text, Qt::Key_Return);
    else
        QTest::keyClick(text, c);
}

double mainThreadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// An edit and the turns of the event loop until the figures show its text: how long the edit
// itself held the window, the longest turn after it (how long the window could not answer), the
// main thread's own time in that turn (the rest of a turn's wall time is other threads and
// programs holding the processor), and the time until the figures show.
struct Turns
{
    double editMs = 0;
    double longestMs = 0;
    double longestCpuMs = 0;
    double figuresMs = 0;

    void setCounters(benchmark::State &state) const
    {
        state.counters["edit_ms"] = editMs;
        state.counters["longest_turn_ms"] = longestMs;
        state.counters["longest_turn_cpu_ms"] = longestCpuMs;
        state.counters["figures_ms"] = figuresMs;
    }
};

template <typename Edit> Turns turnsUntilCounted(const MainAppViewController &window, Edit edit)
{
    Turns turns;
    // Wakes the event loop every millisecond, so that a turn's time is the time it was busy and not
    // the time it waited for work done on other threads.
    QTimer wakeUp;
    wakeUp.setTimerType(Qt::PreciseTimer);
    wakeUp.start(1);
    QElapsedTimer total;
    total.start();
    edit();
    turns.editMs = double(total.nsecsElapsed()) / 1e6;
    while (!figuresShowTheText(window)) {
        QElapsedTimer turn;
        turn.start();
        const double cpuBefore = mainThreadCpuMs();
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        turns.longestMs = std::max(turns.longestMs, double(turn.nsecsElapsed()) / 1e6);
        turns.longestCpuMs = std::max(turns.longestCpuMs, mainThreadCpuMs() - cpuBefore);
    }
    turns.figuresMs = double(total.nsecsElapsed()) / 1e6;
    return turns;
}

enum Place
{
    Start,
    Middle,
    End
};

// One keystroke of new prose at the start, middle or end, and the event-loop turns until the
// figures show it.
void BM_KeystrokeToFigures(benchmark::State &state)
{
    MainAppViewController &window = windowWithManuscript(int(state.range(0)));
    QTextEdit *text = window.textView();
    const TallierModel &model = window.tallierViewController()->tallier();
    int letter = 0;
    double editMs = 0, longestTurnMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTextCursor cursor = text->textCursor();
        const int length = text->document()->characterCount() - 1;
        cursor.setPosition(state.range(1) == Start ? 0 : state.range(1) == Middle ? length / 2 : length);
        text->setTextCursor(cursor);
        state.ResumeTiming();
        const Turns turns = turnsUntilCounted(window, [&] { typeNextKey(text, letter); });
        editMs += turns.editMs;
        longestTurnMs = std::max(longestTurnMs, turns.longestMs);
    }
    // The keystroke itself is the editor's work (the edit and its relayout); the turns after it are
    // the count and the figures.
    state.counters["edit_ms"] = editMs / double(state.iterations());
    state.counters["longest_turn_ms"] = longestTurnMs;
    state.counters["words"] = double(model.numberOfWords);
}
BENCHMARK(BM_KeystrokeToFigures)
    ->ArgNames({"words", "place"})
    ->ArgsProduct({{1000, 100000, 850000}, {Start, Middle, End}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The floor: the same keystroke in a bare editor with the same text, which counts nothing.
void BM_KeystrokeInABareEditor(benchmark::State &state)
{
    QTextEdit editor;
    editor.resize(480, 300);
    editor.show();
    editor.setPlainText(manuscript(int(state.range(0))));
    QTest::qWait(2000);
    int letter = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTextCursor cursor = editor.textCursor();
        const int length = editor.document()->characterCount() - 1;
        cursor.setPosition(state.range(1) == Start ? 0 : state.range(1) == Middle ? length / 2 : length);
        editor.setTextCursor(cursor);
        state.ResumeTiming();
        typeNextKey(&editor, letter);
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_KeystrokeInABareEditor)
    ->ArgNames({"words", "place"})
    ->ArgsProduct({{1000, 850000}, {Start, Middle, End}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A whole book on the clipboard, as plain text or as HTML with a paragraph element per paragraph.
enum Flavour
{
    PlainText,
    Html
};

QMimeData *bookOnTheClipboard(const QString &book, Flavour flavour)
{
    auto *data = new QMimeData;
    data->setText(book);
    if (flavour == Html) {
        QString html = QStringLiteral("<html><body>");
        for (const QStringView paragraph : QStringView(book).split(u'\n'))
            html += QStringLiteral("<p>") + paragraph.toString().toHtmlEscaped() + QStringLiteral("</p>");
        data->setHtml(html + QStringLiteral("</body></html>"));
    }
    return data;
}

// A whole book pasted into an empty window from the clipboard: the paste itself, the longest turn
// of the event loop while it is pasted and counted and the time until its figures show.
void BM_PasteABook(benchmark::State &state)
{
    const QString book = manuscript(900000);
    QApplication::clipboard()->setMimeData(bookOnTheClipboard(book, Flavour(state.range(0))));
    MainAppViewController window;
    window.show();
    QCoreApplication::processEvents();
    Turns turns;
    for (auto _ : state) {
        window.textView()->clear();
        waitUntilCounted(window);
        turns = turnsUntilCounted(window, [&] { window.textView()->paste(); });
    }
    turns.setCounters(state);
    state.counters["words"] = double(window.tallierViewController()->tallier().numberOfWords);
}
BENCHMARK(BM_PasteABook)
    ->ArgNames({"html"})
    ->Arg(PlainText)
    ->Arg(Html)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

// The whole book copied in the window and pasted after itself: the copy, and the paste measured as
// above.
void BM_CopyABookAndPasteIt(benchmark::State &state)
{
    MainAppViewController &window = windowWithManuscript(850000);
    QTextEdit *text = window.textView();
    const QString book = text->toPlainText();
    double copyMs = 0;
    Turns turns;
    for (auto _ : state) {
        state.PauseTiming();
        text->setPlainText(book);
        waitUntilCounted(window);
        state.ResumeTiming();
        QElapsedTimer copy;
        copy.start();
        text->selectAll();
        text->copy();
        copyMs = double(copy.nsecsElapsed()) / 1e6;
        text->moveCursor(QTextCursor::End);
        turns = turnsUntilCounted(window, [&] { text->paste(); });
    }
    turns.setCounters(state);
    state.counters["copy_ms"] = copyMs;
    state.counters["words"] = double(window.tallierViewController()->tallier().numberOfWords);
}
BENCHMARK(BM_CopyABookAndPasteIt)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// A whole book deleted, and the deletion undone, with the same measures as the paste.
void BM_DeleteAllAndUndo(benchmark::State &state)
{
    MainAppViewController &window = windowWithManuscript(850000);
    QTextEdit *text = window.textView();
    Turns deletion, undo;
    for (auto _ : state) {
        deletion = turnsUntilCounted(window, [&] {
            text->selectAll();
            QTest::keyClick(text, Qt::Key_Delete);
        });
        undo = turnsUntilCounted(window, [&] { text->undo(); });
    }
    undo.setCounters(state);
    state.counters["delete_longest_turn_ms"] = deletion.longestMs;
    state.counters["delete_figures_ms"] = deletion.figuresMs;
    state.counters["words"] = double(window.tallierViewController()->tallier().numberOfWords);
}
BENCHMARK(BM_DeleteAllAndUndo)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The floor: the same paste from the clipboard into a bare editor, and its longest turn of the
// event loop in the two seconds after.
void BM_PasteABookIntoABareEditor(benchmark::State &state)
{
    const QString book = manuscript(900000);
    QApplication::clipboard()->setMimeData(bookOnTheClipboard(book, Flavour(state.range(0))));
    QTextEdit editor;
    editor.resize(480, 300);
    editor.show();
    QCoreApplication::processEvents();
    double pasteMs = 0, longestTurnMs = 0;
    for (auto _ : state) {
        editor.clear();
        QTest::qWait(500);
        QElapsedTimer total;
        total.start();
        editor.paste();
        pasteMs = double(total.nsecsElapsed()) / 1e6;
        longestTurnMs = 0;
        while (total.elapsed() < 2000 + pasteMs) {
            QElapsedTimer turn;
            turn.start();
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
            longestTurnMs = std::max(longestTurnMs, double(turn.nsecsElapsed()) / 1e6);
        }
    }
    state.counters["paste_ms"] = pasteMs;
    state.counters["longest_turn_ms"] = longestTurnMs;
}
BENCHMARK(BM_PasteABookIntoABareEditor)
    ->ArgNames({"html"})
    ->Arg(PlainText)
    ->Arg(Html)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

// What a keystroke used to cost: the whole document to the rich-text value, and a count of it.
void BM_FreshCountOfTheWholeText(benchmark::State &state)
{
    MainAppViewController &window = windowWithManuscript(int(state.range(0)));
    const QTextDocument &document = *window.textView()->document();
    TallierModel model;
    for (auto _ : state) {
        model.setAttributedStringToCount(QSMAttributedString::fromTextDocument(document));
        benchmark::DoNotOptimize(model.numberOfWords);
    }
}
BENCHMARK(BM_FreshCountOfTheWholeText)->Arg(1000)->Arg(850000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QSMTextView::mapLargeBuffers();
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication application(argc, argv);
    QSMAppResources::initialize();
    QSMUserDefaultsController::configureUserDefaultsOnApplicationLaunch();
    std::map<int, std::unique_ptr<MainAppViewController>> openWindows;
    windows = &openWindows;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    openWindows.clear();
    return 0;
}
