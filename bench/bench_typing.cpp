// Time from a keystroke in the typing area to updated figures, with a long manuscript pasted in.
#include "MainAppViewController.h"
#include "QSMAppResources.h"
#include "QSMAttributedString.h"
#include "QSMBenchCorpus.h"
#include "QSMUserDefaultsController.h"

#include <QApplication>
#include <QTest>
#include <QTextDocument>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// About the given number of words of English prose.
QString manuscript(int words)
{
    const QString prose = QSMBenchCorpus::englishProse(8 << 20);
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

struct Window
{
    std::unique_ptr<MainAppViewController> controller;
};

Window &windowWithManuscript(int words)
{
    static std::map<int, Window> windows;
    Window &window = windows[words];
    if (!window.controller) {
        window.controller = std::make_unique<MainAppViewController>();
        window.controller->show();
        window.controller->textView()->setPlainText(manuscript(words));
        QCoreApplication::processEvents();
        window.controller->textView()->moveCursor(QTextCursor::End);
        window.controller->textView()->setFocus();
    }
    return window;
}

// One keystroke (a letter, then its deletion on the next iteration) and the event-loop turn that
// brings the new figures.
void BM_KeystrokeToFigures(benchmark::State &state)
{
    Window &window = windowWithManuscript(int(state.range(0)));
    QTextEdit *text = window.controller->textView();
    const TallierModel &model = window.controller->tallierViewController()->tallier();
    bool typeLetter = true;
    for (auto _ : state) {
        const quint64 before = model.numberOfCharactersIncludingWhitespace;
        if (typeLetter)
            QTest::keyClick(text, Qt::Key_A);
        else
            QTest::keyClick(text, Qt::Key_Backspace);
        typeLetter = !typeLetter;
        QCoreApplication::processEvents();
        if (model.numberOfCharactersIncludingWhitespace == before) {
            state.SkipWithError("the figures did not follow the keystroke within one pass of the event loop");
            break;
        }
    }
    state.counters["words"] = double(model.numberOfWords);
}
BENCHMARK(BM_KeystrokeToFigures)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The parts: the document to the rich-text value, and the count of that value.
void BM_DocumentToAttributedString(benchmark::State &state)
{
    Window &window = windowWithManuscript(int(state.range(0)));
    const QTextDocument &document = *window.controller->textView()->document();
    for (auto _ : state)
        benchmark::DoNotOptimize(QSMAttributedString::fromTextDocument(document));
}
BENCHMARK(BM_DocumentToAttributedString)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_CountAttributedString(benchmark::State &state)
{
    Window &window = windowWithManuscript(int(state.range(0)));
    const QSMAttributedString string =
        QSMAttributedString::fromTextDocument(*window.controller->textView()->document());
    TallierModel model;
    for (auto _ : state) {
        model.setAttributedStringToCount(string);
        benchmark::DoNotOptimize(model.numberOfWords);
    }
}
BENCHMARK(BM_CountAttributedString)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication application(argc, argv);
    QSMAppResources::initialize();
    QSMUserDefaultsController::configureUserDefaultsOnApplicationLaunch();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
