/*
 * Feeds fuzzed requests to the counting service and checks every answer. A request either fails
 * with one of the two protocol error names and a non-empty message, or gives figures that agree
 * with each other. For RTF requests the same bytes are also read with the RTF reader and counted
 * by the statistics model, and all eight figures must match. Initialisation silences logging, runs
 * offscreen and points the preferences at an empty temporary folder before the application exists.
 */
#include "QSMRTFReader.h"
#include "QSMTallierCounting.h"
#include "TallierModel.h"
#include "TallierServiceProtocol.h"

#include <QFile>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// Whatever bytes a client sends, the service's answer is the eight figures or one of its errors.
// The first byte chooses the method; the figures of RTF data are the statistics model's.
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // Debug, warning and critical messages of every category are off, so a run prints nothing but
    // the failure reports below.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.warning=false\n*.critical=false"));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Both counts read the counting preferences when they run. With the user's own, any program that
    // changes them between the service's count and the model's shows up as a mismatch.
    static QTemporaryDir preferences;
    // Set before the application object is made, so both counts read preferences from the empty
    // folder; the folder is static so it outlives every run.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(preferences.path()));
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    // The low bit of the first byte picks the format and the rest is the request: 0x03 is counted
    // as DOCX, 0x02 as RTF.
    const bool docx = data[0] & 1;
    const QByteArray request(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    const QSMTallierCounting::Result result =
        docx ? QSMTallierCounting::countDocXData(request) : QSMTallierCounting::countRTFData(request);

    // A failure passes only when it names one of the two known errors and explains itself; any
    // other name, or an empty message, aborts.
    if (const auto *failure = std::get_if<QSMTallierCounting::Failure>(&result)) {
        const bool known = failure->name == QLatin1String(TallierServiceProtocol::UnreadableDataError) ||
                           failure->name == QLatin1String(TallierServiceProtocol::DataTooLargeError);
        if (!known || failure->message.isEmpty()) {
            std::fprintf(stderr, "unexpected failure %s: %s\n", qPrintable(failure->name),
                         qPrintable(failure->message));
            std::abort();
        }
        return 0;
    }
    const QSMTallierStats &stats = std::get<QSMTallierStats>(result);
    // Whitespace only adds to the characters, and each word holds at least one character that is
    // not whitespace, so "a b" gives 2 words, 2 characters and 3 with whitespace.
    if (stats.numberOfCharacters > stats.numberOfCharactersIncludingWhitespace ||
        stats.numberOfWords > stats.numberOfCharacters) {
        std::fprintf(stderr, "figures that contradict each other\n");
        std::abort();
    }
    // Only RTF has a model reading to compare against.
    if (!docx) {
        const auto string = QSMRTFReader::read(request);
        TallierModel model;
        // When the reader refuses data the service counted, the model still counts an empty
        // string, but the refusal alone aborts below.
        model.setAttributedStringToCount(string.value_or(QSMAttributedString()));
        const QSMTallierStats expected = model.statsRepresentation();
        if (!string || expected != stats) {
            std::fprintf(
                stderr,
                "the service's figures differ from the model's: words %llu/%llu, characters %llu/%llu, "
                "with whitespace %llu/%llu, sentences %llu/%llu, lines %llu/%llu, hard line breaks "
                "%llu/%llu, paragraphs %llu/%llu, indented %llu/%llu\n",
                stats.numberOfWords, expected.numberOfWords, stats.numberOfCharacters,
                expected.numberOfCharacters, stats.numberOfCharactersIncludingWhitespace,
                expected.numberOfCharactersIncludingWhitespace, stats.numberOfSentences,
                expected.numberOfSentences, stats.numberOfLines, expected.numberOfLines,
                stats.numberOfHardLineBreaks, expected.numberOfHardLineBreaks, stats.numberOfParagraphs,
                expected.numberOfParagraphs, stats.numberOfIndentedParagraphs,
                expected.numberOfIndentedParagraphs);
            std::abort();
        }
    }
    return 0;
}
