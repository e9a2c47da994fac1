// The counting service against counting in process, on 1 MB of English prose: one document sent as
// RTF data (in a sealed memory file, as the panels send it) and answered over the session bus, ten documents
// at once, and in this program the service's own counting of the same RTF data (the difference is the bus's
// cost) and the model counting the text. Needs a D-Bus session bus (run under dbus-run-session).
#include "QSMBenchCorpus.h"
#include "QSMBenchService.h"

#include "QSMRTFWriter.h"
#include "QSMTallierCounting.h"
#include "QSMUserDefaultsController.h"
#include "TallierModel.h"
#include "TallierServiceProtocol.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>

namespace {

constexpr auto BenchServiceName = "Inkhollow.TallierServiceBench";

const QSMAttributedString &document()
{
    static const QSMAttributedString string(QSMBenchCorpus::englishProse());
    return string;
}

const QByteArray &documentRTF()
{
    static const QByteArray rtf = QSMRTFWriter::write(document());
    return rtf;
}

// As the panels send it: a document this large goes as a sealed memory file.
QDBusMessage countRequest(const QByteArray &rtf)
{
    return TallierServiceProtocol::countRequest(QString::fromLatin1(BenchServiceName),
                                                TallierServiceProtocol::DocumentKind::RTF, rtf,
                                                QDBusConnection::sessionBus());
}

void checkReply(benchmark::State &state, const QDBusMessage &reply)
{
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 8)
        state.SkipWithError(qPrintable(QStringLiteral("service failed: ") + reply.errorMessage()));
}

void setBytes(benchmark::State &state, int documents = 1)
{
    state.SetBytesProcessed(state.iterations() * documents * document().string().toUtf8().size());
}

void BM_InProcessCount(benchmark::State &state)
{
    for (auto _ : state) {
        TallierModel model;
        model.setAttributedStringToCount(document());
        benchmark::DoNotOptimize(model.statsRepresentation());
    }
    setBytes(state);
}

// What the service does for a request, on the same parallel code, without the bus.
void BM_InProcessCountOfReadyRTF(benchmark::State &state)
{
    for (auto _ : state) {
        const QSMTallierCounting::Result result = QSMTallierCounting::countRTFData(documentRTF());
        if (!std::holds_alternative<QSMTallierStats>(result))
            state.SkipWithError("the RTF data was not counted");
    }
    setBytes(state);
}

// What a panel does for one document: serialise it, send it, wait for the figures.
void BM_ServiceRoundTrip(benchmark::State &state)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    for (auto _ : state) {
        const QByteArray rtf = QSMRTFWriter::write(document());
        checkReply(state, bus.call(countRequest(rtf), QDBus::Block, 600000));
    }
    setBytes(state);
}

// The same without the serialisation, which a panel does on a work thread.
void BM_ServiceRoundTripOfReadyRTF(benchmark::State &state)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    for (auto _ : state)
        checkReply(state, bus.call(countRequest(documentRTF()), QDBus::Block, 600000));
    setBytes(state);
}

// Several panels at once: all requests are sent, then every reply is awaited.
void BM_ServiceDocumentsAtOnce(benchmark::State &state)
{
    const int documents = int(state.range(0));
    QDBusConnection bus = QDBusConnection::sessionBus();
    for (auto _ : state) {
        QList<QDBusPendingCall> calls;
        for (int index = 0; index < documents; ++index)
            calls << bus.asyncCall(countRequest(documentRTF()), 600000);
        for (QDBusPendingCall &call : calls) {
            call.waitForFinished();
            checkReply(state, call.reply());
        }
    }
    setBytes(state, documents);
}

BENCHMARK(BM_InProcessCount)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_InProcessCountOfReadyRTF)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ServiceRoundTrip)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ServiceRoundTripOfReadyRTF)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ServiceDocumentsAtOnce)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    QApplication app(argc, argv);
    QSMUserDefaultsController::configureUserDefaultsOnApplicationLaunch();

    QProcess service;
    QSMBenchService::start(service, QStringLiteral(QSM_TALLIER_SERVICE_PROGRAM),
                           QString::fromLatin1(BenchServiceName));
    // Makes the corpus and its RTF before any timing.
    documentRTF();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    service.terminate();
    service.waitForFinished();
    return 0;
}
