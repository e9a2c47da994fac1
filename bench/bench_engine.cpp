// The statistics engine on 1 MB of English prose and 1 MB of Chinese: the six text rules against
// their floor, one bare ICU word pass plus one sentence pass; line measuring against one bare
// QTextLayout pass; and the full count of the model.
#include "QSMBenchCorpus.h"

#include "QSMLineMeasurer.h"
#include "QSMStringExtension.h"
#include "QSMUserDefaultsController.h"
#include "TallierModel.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTextLayout>
#include <benchmark/benchmark.h>
#include <unicode/ubrk.h>

namespace {

// Letter paper is 8.5 inches wide. Less two one-inch margins that leaves 6.5 inches, and at 72
// points an inch that is 468 points.
constexpr double kLetterTextWidth = 468.0;

// Both texts are function-local statics, so they are built once, on the first call, and shared by
// every benchmark after it. 0 picks the English text and any other value the Chinese, each cut to
// about 1 << 20 = 1,048,576 UTF-8 bytes.
const QString &corpus(int which)
{
    static const QString english = QSMBenchCorpus::englishProse();
    static const QString chinese = QSMBenchCorpus::chineseText();
    return which == 0 ? english : chinese;
}

// Called after the timed loop, so iterations() holds the full count and the UTF-8 conversion used
// for the byte total is not timed. Throughput is therefore in UTF-8 bytes, not QString code units.
void setLabel(benchmark::State &state)
{
    state.SetLabel(state.range(0) == 0 ? "English" : "Chinese");
    state.SetBytesProcessed(state.iterations() * corpus(int(state.range(0))).toUtf8().size());
}

// One pass of an ICU break iterator over the text; words count the segments with a word status.
int64_t icuPass(UBreakIterator *iterator, const QString &text)
{
    UErrorCode status = U_ZERO_ERROR;
    // QString stores UTF-16, which matches UChar, so the iterator reads the string's own buffer.
    // Setting the text also rewinds the iterator, so one iterator can serve every iteration.
    ubrk_setText(iterator, reinterpret_cast<const UChar *>(text.utf16()), int32_t(text.size()), &status);
    int64_t count = 0;
    // Each ubrk_next gives the end of the next segment until UBRK_DONE. In word iteration, a rule
    // status below UBRK_WORD_NONE_LIMIT marks spaces and punctuation.
    for (int32_t end = ubrk_next(iterator); end != UBRK_DONE; end = ubrk_next(iterator))
        count += ubrk_getRuleStatus(iterator) >= UBRK_WORD_NONE_LIMIT;
    return count;
}

// Opened before the timed loop so that building the iterators is not measured. Both use the "root"
// locale, and each is closed by the destructor.
struct IcuIterators
{
    IcuIterators()
    {
        UErrorCode status = U_ZERO_ERROR;
        words = ubrk_open(UBRK_WORD, "root", nullptr, 0, &status);
        sentences = ubrk_open(UBRK_SENTENCE, "root", nullptr, 0, &status);
    }
    ~IcuIterators()
    {
        ubrk_close(words);
        ubrk_close(sentences);
    }
    UBreakIterator *words = nullptr;
    UBreakIterator *sentences = nullptr;
};

void BM_BareIcuWordPass(benchmark::State &state)
{
    const QString &text = corpus(int(state.range(0)));
    const IcuIterators icu;
    for (auto _ : state)
        benchmark::DoNotOptimize(icuPass(icu.words, text));
    setLabel(state);
}

void BM_BareIcuSentencePass(benchmark::State &state)
{
    const QString &text = corpus(int(state.range(0)));
    const IcuIterators icu;
    for (auto _ : state)
        benchmark::DoNotOptimize(icuPass(icu.sentences, text));
    setLabel(state);
}

// The floor of the six text rules: one word pass and one sentence pass.
void BM_BareIcuWordAndSentencePasses(benchmark::State &state)
{
    const QString &text = corpus(int(state.range(0)));
    const IcuIterators icu;
    for (auto _ : state) {
        benchmark::DoNotOptimize(icuPass(icu.words, text));
        benchmark::DoNotOptimize(icuPass(icu.sentences, text));
    }
    setLabel(state);
}

void BM_SixTextRules(benchmark::State &state)
{
    const QString &text = corpus(int(state.range(0)));
    // The counter is built once, so each iteration times only countAll over the whole corpus.
    const QSMTextCounter counter(QSMCountingOptions{true, 1, QStringLiteral("en_US")});
    for (auto _ : state)
        benchmark::DoNotOptimize(counter.countAll(text));
    setLabel(state);
}

void BM_BareTextLayoutPass(benchmark::State &state)
{
    const QString &text = corpus(int(state.range(0)));
    // Each line is laid out as its own paragraph, as the measurer is compared against one layout
    // per paragraph.
    const QStringList paragraphs = text.split(QLatin1Char('\n'));
    QTextOption option;
    // Breaking anywhere lets a word wider than 468 points still be split over lines.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    for (auto _ : state) {
        int64_t lines = 0;
        for (const QString &paragraph : paragraphs) {
            QTextLayout layout(paragraph, QSMLineMeasurer::defaultFont(), QSMLineMeasurer::layoutDevice());
            layout.setTextOption(option);
            // With caching off, the layout throws most of its data away at endLayout, so memory
            // stays flat across paragraphs.
            layout.setCacheEnabled(false);
            layout.beginLayout();
            // createLine returns an invalid line once the paragraph's text is used up, so the loop
            // counts exactly the wrapped lines.
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(kLetterTextWidth);
                ++lines;
            }
            layout.endLayout();
        }
        benchmark::DoNotOptimize(lines);
    }
    setLabel(state);
}

void BM_LineMeasuring(benchmark::State &state)
{
    const QSMAttributedString string(corpus(int(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(QSMLineMeasurer::countLines(string, kLetterTextWidth));
    setLabel(state);
}

void BM_ModelEightFigures(benchmark::State &state)
{
    const QSMAttributedString string(corpus(int(state.range(0))));
    for (auto _ : state) {
        // A fresh model each iteration, so its construction is part of the time.
        TallierModel model;
        model.setAttributedStringToCount(string);
        benchmark::DoNotOptimize(model.statsRepresentation());
    }
    setLabel(state);
}

// A keystroke in a long manuscript: the model counts the text again after one character changed.
void BM_ModelRecountAfterKeystroke(benchmark::State &state)
{
    QString text = corpus(int(state.range(0)));
    TallierModel model;
    // This first count happens outside the timed loop, so every timed count follows an earlier
    // one.
    model.setAttributedStringToCount(QSMAttributedString(text));
    const qsizetype middle = text.size() / 2;
    bool typed = false;
    for (auto _ : state) {
        // Inserting and then removing 'x' at the middle means the text returns to the original
        // every two iterations. Its length swings by only one character.
        if (typed)
            text.remove(middle, 1);
        else
            text.insert(middle, QLatin1Char('x'));
        typed = !typed;
        model.setAttributedStringToCount(QSMAttributedString(text));
        benchmark::DoNotOptimize(model.statsRepresentation());
    }
    setLabel(state);
}

// Arg(0) runs on English and Arg(1) on Chinese, which sets the label shown.
BENCHMARK(BM_BareIcuWordPass)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareIcuSentencePass)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareIcuWordAndSentencePasses)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SixTextRules)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareTextLayoutPass)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LineMeasuring)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModelEightFigures)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModelRecountAfterKeystroke)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // With the offscreen platform, QGuiApplication, which fonts and QTextLayout need, starts
    // without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir config;
    // The settings are read and written in a temporary folder, which is removed when main returns.
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    QGuiApplication app(argc, argv);
    QSMUserDefaultsController::configureUserDefaultsOnApplicationLaunch();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
