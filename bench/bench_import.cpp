// Importing a 1 MB RTF document (the King James Bible written by our RTF writer) against only
// reading the same file's bytes, and the reader, writer and plain-text decoder on their own.
#include "QSMBenchCorpus.h"

#include "QSMDocumentImporter.h"
#include "QSMPlainTextDecoder.h"
#include "QSMRTFReader.h"
#include "QSMRTFWriter.h"

#include <QCoreApplication>
#include <QFile>
#include <QFont>
#include <QTemporaryDir>
#include <QUrl>
#include <benchmark/benchmark.h>

namespace {

// The prose with each verse's reference in bold and every tenth verse in italics, so that the RTF
// carries format changes as a writer's document does.
QSMAttributedString formattedProse()
{
    // All three formats share Times New Roman at 12 pt and differ only in weight or slant.
    QTextCharFormat body;
    body.setFontFamilies({QStringLiteral("Times New Roman")});
    body.setFontPointSize(12);
    QTextCharFormat reference = body;
    reference.setFontWeight(QFont::Bold);
    QTextCharFormat italic = body;
    italic.setFontItalic(true);

    QSMAttributedString result;
    // Empty lines are dropped. On each line, the text up to and including the first space gets the
    // bold format: "X Y Z" gives a bold "X " and "Y Z\n" in the body format. A line with no space
    // gets an empty bold part and is written wholly in the body format.
    const QStringList lines = QSMBenchCorpus::englishProse(800 * 1024).split(u'\n', Qt::SkipEmptyParts);
    for (qsizetype index = 0; index < lines.size(); ++index) {
        const QString &line = lines[index];
        const qsizetype space = line.indexOf(u' ');
        result.append(line.left(space + 1), reference);
        result.append(line.mid(space + 1) + u'\n', index % 10 == 0 ? italic : body);
    }
    return result;
}

// Holds the document as RTF and as plain UTF-8 text, in memory and in files inside a temporary
// folder that lives as long as the fixture.
struct Fixture
{
    QTemporaryDir directory;
    QString rtfPath;
    QByteArray rtf;
    QString textPath;
    QByteArray text;

    Fixture()
    {
        const QSMAttributedString prose = formattedProse();
        rtf = QSMRTFWriter::write(prose);
        // The same words with no formatting, so the plain-text benchmarks read the same content as
        // the RTF ones.
        text = prose.string().toUtf8();
        rtfPath = directory.filePath(QStringLiteral("bible.rtf"));
        textPath = directory.filePath(QStringLiteral("bible.txt"));
        for (const auto &[path, bytes] : {std::pair{rtfPath, rtf}, std::pair{textPath, text}}) {
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
                qFatal("cannot write the benchmark document");
        }
    }
};

const Fixture &fixture()
{
    // Built on first use, which is main's printf before any benchmark runs, so building the
    // fixture is never timed.
    static const Fixture instance;
    return instance;
}

void BM_ReadRTFFileBytes(benchmark::State &state)
{
    const Fixture &f = fixture();
    for (auto _ : state) {
        QFile file(f.rtfPath);
        if (!file.open(QIODevice::ReadOnly))
            state.SkipWithError("cannot open");
        benchmark::DoNotOptimize(file.readAll());
    }
    // Throughput counts the RTF file's size, so it can be compared across the RTF benchmarks.
    state.SetBytesProcessed(state.iterations() * f.rtf.size());
}

void BM_ImportRTFFile(benchmark::State &state)
{
    const Fixture &f = fixture();
    const QUrl url = QUrl::fromLocalFile(f.rtfPath);
    for (auto _ : state) {
        QString error;
        const auto result = QSMDocumentImporter::attributedStringWithURL(url, &error);
        if (!result)
            state.SkipWithError(qPrintable(error));
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(state.iterations() * f.rtf.size());
}

void BM_RTFReaderInMemory(benchmark::State &state)
{
    const Fixture &f = fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(QSMRTFReader::read(f.rtf));
    state.SetBytesProcessed(state.iterations() * f.rtf.size());
}

void BM_RTFWriter(benchmark::State &state)
{
    // The document is read once, outside the loop, so only the writing is timed; throughput still
    // counts the size of the RTF input.
    const auto document = QSMRTFReader::read(fixture().rtf);
    for (auto _ : state)
        benchmark::DoNotOptimize(QSMRTFWriter::write(*document));
    state.SetBytesProcessed(state.iterations() * fixture().rtf.size());
}

void BM_ImportPlainTextFile(benchmark::State &state)
{
    const Fixture &f = fixture();
    const QUrl url = QUrl::fromLocalFile(f.textPath);
    for (auto _ : state)
        benchmark::DoNotOptimize(QSMDocumentImporter::attributedStringWithURL(url, nullptr));
    state.SetBytesProcessed(state.iterations() * f.text.size());
}

void BM_PlainTextDecoderInMemory(benchmark::State &state)
{
    const Fixture &f = fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(QSMPlainTextDecoder::decode(f.text));
    state.SetBytesProcessed(state.iterations() * f.text.size());
}

BENCHMARK(BM_ReadRTFFileBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportRTFFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RTFReaderInMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RTFWriter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportPlainTextFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainTextDecoderInMemory)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Printing the size also builds the fixture before the first benchmark runs.
    std::printf("RTF document: %lld bytes\n", static_cast<long long>(fixture().rtf.size()));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
