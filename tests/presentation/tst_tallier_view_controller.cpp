/*
 * Tests the panel that fills its labels with counts. It can count in process, where updates are
 * deferred to the event loop, or through a counting service over D-Bus. Before each test, init
 * starts a fresh FakeTallierService under a test-only name, and makePanel points panels at that
 * name, so the test sees each request and decides each reply. The async tests check that one
 * request runs at a time, and that stopping, failure, busy retries and destruction end a request
 * without a late completion. Others check how DOCX files and large documents are sent. Preference
 * changes persist across tests, so some tests restore or rely on earlier settings.
 */
#include "FakeTallierService.h"
#include "QSMDistributedNotificationCenter.h"
#include "QSMRTFReader.h"
#include "QSMTestSupport.h"
#include "QSMUserDefaultsController.h"
#include "TallierServiceProtocol.h"
#include "TallierViewController.h"

#include <QFont>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCharFormat>

using Defaults = QSMUserDefaultsController;

namespace {

// The name the fake claims and the panels address. cleanup releases it, so the next init can claim
// it again.
constexpr auto FakeServiceName = "Inkhollow.TallierServiceTest.Fake";

// Counts a string with a model in process, giving the figures that the panel's string path should
// match.
QSMTallierStats inProcessFigures(const QSMAttributedString &string)
{
    TallierModel model;
    model.setAttributedStringToCount(string);
    return model.statsRepresentation();
}

// Texts of all eight labels in outlet order, hidden ones included.
QStringList labelTexts(const TallierViewController &panel)
{
    QStringList texts;
    for (const QLabel *label : panel.allTextfieldsForLayout())
        texts << label->text();
    return texts;
}

} // namespace

class TallierViewControllerTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakeTallierService> m_service;
    std::unique_ptr<QSignalSpy> m_broadcasts;

    void changePreferences(const std::function<void()> &change, int broadcasts)
    {
        // Same pattern as in the base panel tests: clear the spy, apply the change, then spin the
        // event loop until every broadcast has returned.
        m_broadcasts->clear();
        change();
        QTRY_COMPARE(m_broadcasts->count(), broadcasts);
    }

    // A loaded panel that talks to the fake service.
    static std::unique_ptr<TallierViewController> makePanel()
    {
        // Loading the view first makes sure the labels exist before any update is applied.
        auto panel = std::make_unique<TallierViewController>(QString::fromLatin1(FakeServiceName));
        panel->view();
        return panel;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QSMTestSupport::resetPreferencesStore();
        Defaults::configureUserDefaultsOnApplicationLaunch();
        m_broadcasts = std::make_unique<QSignalSpy>(QSMDistributedNotificationCenter::defaultCenter(),
                                                    &QSMDistributedNotificationCenter::preferencesChanged);
    }

    void init()
    {
        // A fresh service per test means request indices start at 0 in every test.
        m_service = std::make_unique<FakeTallierService>(QString::fromLatin1(FakeServiceName));
        QVERIFY(m_service->start());
    }

    void cleanup() { m_service.reset(); }

    void serviceNames()
    {
        QCOMPARE(TallierViewController::defaultTallierServiceName(),
                 QStringLiteral("Inkhollow.TallierService"));
        QCOMPARE(TallierViewController::providerTallierServiceName(),
                 QStringLiteral("Inkhollow.QSMServiceProviderXPC"));
        // A panel built without a name addresses the default service.
        QCOMPARE(TallierViewController().tallierServiceName(), QStringLiteral("Inkhollow.TallierService"));
    }

    void synchronousUpdatesAreDeferredAndKeepTheirOrder()
    {
        auto panel = makePanel();
        panel->tallier().setFormattedStringStyle(TallierModel::ShortStyle);
        QTest::ignoreMessage(
            QtWarningMsg,
            "Called update stats with string..you should use the updateStatsWithAttributedString: if "
            "possible...as "
            "it will result in more accurate line number calculations. We are going to default to a 12 point "
            "helvitica font.");
        // The ignored message consumes one emission, so failOnWarning makes any second "Called
        // update stats" warning fail the test: the string update warns exactly once.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("Called update stats")));
        panel->updateStatsWithString(QStringLiteral("one two three"));
        panel->updateStatsWithAttributedString(QSMAttributedString(QStringLiteral("Hello world.")));
        // Both updates are only queued; neither the labels nor the model change until the event
        // loop runs.
        QVERIFY(panel->wordCountTextField()->text().isEmpty());
        QCOMPARE(panel->tallier().numberOfWords, 0u);

        QCoreApplication::processEvents();
        // The figures are those of the later update, "Hello world.": 2 words, 11 characters
        // without whitespace, 12 with the space, 1 sentence. So the updates ran in the order they
        // were made.
        QCOMPARE(panel->tallier().numberOfWords, 2u);
        // ShortStyle gives texts such as "•Words: 2"; the default style elsewhere gives "•Word
        // Count: 3".
        QCOMPARE(labelTexts(*panel).mid(0, 4),
                 (QStringList{QStringLiteral("•Words: 2"), QStringLiteral("•Characters: 11"),
                              QStringLiteral("•Chars (+Whitespace): 12"), QStringLiteral("•Sentences: 1")}));
        // Each label is sized to its text.
        QCOMPARE(panel->wordCountTextField()->size(), panel->wordCountTextField()->sizeHint());
    }

    void stringUpdatesCountTheTextInTwelvePointHelvetica()
    {
        auto panel = makePanel();
        const QString text =
            QStringLiteral("A line long enough to wrap on a page once it is repeated. ").repeated(40);
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^Called update stats with string")));
        panel->updateStatsWithString(text);
        QCoreApplication::processEvents();
        QTextCharFormat helvetica;
        helvetica.setFont(QFont(QStringLiteral("Helvetica"), 12));
        // The panel's figures equal counting the same text with a 12-point Helvetica character
        // format applied.
        QCOMPARE(panel->tallier().statsRepresentation(),
                 inProcessFigures(QSMAttributedString(text, helvetica)));
        QVERIFY(panel->tallier().numberOfLines > 1);
    }

    void docxFiguresAndPrepopulatedStats()
    {
        auto panel = makePanel();
        QSMDocxFigures figures;
        figures.stats.numberOfWords = 10;
        figures.stats.numberOfCharacters = 40;
        figures.stats.numberOfCharactersIncludingWhitespace = 49;
        figures.stats.numberOfSentences = 2;
        figures.stats.numberOfLines = 3;
        figures.stats.numberOfHardLineBreaks = 4;
        figures.stats.numberOfParagraphs = 5;
        figures.stats.numberOfIndentedParagraphs = 6;
        panel->updateStatsWithDocXMetaData(figures);
        // DOCX figures are also deferred until the event loop runs.
        QCOMPARE(panel->tallier().numberOfWords, 0u);
        QCoreApplication::processEvents();
        // The stats fields follow this order: words, characters, characters with whitespace,
        // sentences, lines, hard line breaks, paragraphs, indented paragraphs.
        QCOMPARE(panel->tallier().statsRepresentation(), (QSMTallierStats{10, 40, 49, 2, 3, 4, 5, 6}));

        // Prepopulated figures show at once, also in hidden labels.
        changePreferences([] { Defaults::setShowLineCountPreference(false); }, 1);
        // Prepopulated figures apply immediately, without running the event loop, and every label
        // gets its text even while the line label is hidden.
        panel->updateInterfaceWithPrepopulatedStats({1, 2, 3, 4, 5, 6, 7, 8});
        QCOMPARE(panel->tallier().statsRepresentation(), (QSMTallierStats{1, 2, 3, 4, 5, 6, 7, 8}));
        QCOMPARE(labelTexts(*panel),
                 (QStringList{
                     QStringLiteral("•Word Count: 1"), QStringLiteral("•Character Count: 2"),
                     QStringLiteral("•Including Whitespace Count: 3"), QStringLiteral("•Sentence Count: 4"),
                     QStringLiteral("•Line Count: 5"), QStringLiteral("•Hard Line Break Count: 6"),
                     QStringLiteral("•Paragraph Count: 7"), QStringLiteral("•Indented Paragraph Count: 8")}));
        // Switched back on because preferences carry over to the tests that follow.
        changePreferences([] { Defaults::setShowLineCountPreference(true); }, 1);
    }

    void htmlRendering_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("onlyWordsVisible");
        QTest::addColumn<bool>("fullDocument");
        QTest::addColumn<QString>("html");
        QTest::newRow("title and two labels")
            << QStringLiteral("Essay") << false << false
            << QStringLiteral("<strong>Essay</strong></br>-Words: 12</br>-Sentences: 3");
        // Without a title there is no bold heading and no leading separator; each bullet becomes
        // "-", and items are joined by "</br>".
        QTest::newRow("no title, one label") << QString() << true << false << QStringLiteral("-Words: 12");
        QTest::newRow("full document")
            << QString() << true << true
            << QStringLiteral(
                   "<!DOCTYPE html><html><head><title></title></head><body>-Words: 12</body></html>");
        // The title is HTML-escaped inside the heading.
        QTest::newRow("title is escaped")
            << QStringLiteral("a<b>&c") << true << false
            << QStringLiteral("<strong>a&lt;b&gt;&amp;c</strong></br>-Words: 12");
    }

    void htmlRendering()
    {
        QFETCH(QString, title);
        QFETCH(bool, onlyWordsVisible);
        QFETCH(bool, fullDocument);
        QFETCH(QString, html);
        changePreferences(
            [onlyWordsVisible] {
                Defaults::setShowCharacterCountPreference(false);
                Defaults::setShowSentencesCountPreference(!onlyWordsVisible);
                Defaults::setShowLineCountPreference(false);
                Defaults::setShowHardLineBreakCountPreference(false);
                Defaults::setShowParagraphCountPreference(false);
                Defaults::setShowHardIndentParagraphCountPreference(false);
            },
            6);
        auto panel = makePanel();
        panel->tallier().setFormattedStringStyle(TallierModel::ShortStyle);
        // Only the visible labels appear in the HTML; the other figures are set but not rendered.
        panel->updateInterfaceWithPrepopulatedStats({12, 50, 61, 3, 4, 0, 2, 0});
        QCOMPARE(panel->htmlRepresentationWithTitle(title, fullDocument), html);
    }

    void labelsWithoutTextAreLeftOut()
    {
        // The earlier htmlRendering rows left lines, hard line breaks, paragraphs and indented
        // paragraphs off. Only characters and sentences are switched back on here, so four labels
        // are visible.
        changePreferences(
            [] {
                Defaults::setShowCharacterCountPreference(true);
                Defaults::setShowSentencesCountPreference(true);
            },
            2);
        auto panel = makePanel();
        panel->tallier().setFormattedStringStyle(TallierModel::ShortStyle);
        panel->updateInterfaceWithPrepopulatedStats({12, 50, 61, 3, 4, 0, 2, 0});
        // A visible label with empty text is left out, while the whitespace and sentence labels
        // stay in.
        panel->characterCountTextField()->clear();
        QCOMPARE(panel->htmlRepresentationWithTitle(QStringLiteral("T"), false),
                 QStringLiteral(
                     "<strong>T</strong></br>-Words: 12</br>-Chars (+Whitespace): 61</br>-Sentences: 3"));
    }

    void richTextRendering()
    {
        auto panel = makePanel();
        panel->tallier().setFormattedStringStyle(TallierModel::ShortStyle);
        panel->updateInterfaceWithPrepopulatedStats({12, 50, 61, 3, 4, 0, 2, 0});
        const std::optional<QSMAttributedString> rendering =
            panel->attributedStringRepresentationWithTitle(QStringLiteral("Essay"));
        QVERIFY(rendering);
        // The separators become line breaks.
        QCOMPARE(rendering->string(),
                 QStringList({QStringLiteral("Essay"), QStringLiteral("-Words: 12"),
                              QStringLiteral("-Characters: 50"), QStringLiteral("-Chars (+Whitespace): 61"),
                              QStringLiteral("-Sentences: 3")})
                     .join(QChar(0x2028)));
        // The title at the start of the rendering is bold.
        QVERIFY(rendering->characterFormatAt(0).font().bold());
    }

    void oneRequestAtATime()
    {
        auto panel = makePanel();
        QSignalSpy flag(panel.get(), &TallierViewController::isAsyncCountOperationInProgressChanged);
        int firstCompletions = 0;
        int ignoredCompletions = 0;
        bool flagDuringCompletion = false;
        // The first request sets the in-progress flag. The two requests that follow, and the one
        // made from inside the completion, are refused while the flag is set, and their
        // completions never run.
        panel->asyncUpdateStatsWithAttributedString(
            QSMAttributedString(QStringLiteral("First text here.")), [&] {
                ++firstCompletions;
                flagDuringCompletion = panel->isAsyncCountOperationInProgress();
                // A request made from inside the completion is ignored.
                panel->asyncUpdateStatsWithAttributedString(QSMAttributedString(QStringLiteral("x")),
                                                            [&] { ++ignoredCompletions; });
            });
        panel->asyncUpdateStatsWithAttributedString(QSMAttributedString(QStringLiteral("Second.")),
                                                    [&] { ++ignoredCompletions; });
        panel->asyncUpdateStatsDocXFileURL(QUrl::fromLocalFile(QStringLiteral("/nonexistent.docx")),
                                           [&] { ++ignoredCompletions; });
        QVERIFY(panel->isAsyncCountOperationInProgress());

        // Exactly one request reaches the service.
        QTRY_COMPARE(m_service->requests.size(), 1);
        const FakeTallierService::Request request = m_service->requests.first();
        QCOMPARE(request.method, QStringLiteral("countWordsForAttributedStringRTFDData"));
        // The attributed string is sent as RTF bytes that QSMRTFReader turns back into the
        // original text.
        const std::optional<QSMAttributedString> sent = QSMRTFReader::read(request.data);
        QVERIFY(sent);
        QCOMPARE(sent->string(), QStringLiteral("First text here."));

        // The answer's eight figures go straight into the model and the labels in the default
        // style.
        m_service->answer(0, {3, 20, 25, 1, 1, 0, 1, 0});
        QTRY_COMPARE(firstCompletions, 1);
        // The flag is still set while the completion runs, which is why the nested request was
        // refused.
        QVERIFY(flagDuringCompletion);
        QVERIFY(!panel->isAsyncCountOperationInProgress());
        QCOMPARE(panel->tallier().statsRepresentation(), (QSMTallierStats{3, 20, 25, 1, 1, 0, 1, 0}));
        QCOMPARE(panel->wordCountTextField()->text(), QStringLiteral("•Word Count: 3"));
        // The flag signal fires once on start (true) and once on end (false); the refused requests
        // do not toggle it.
        QCOMPARE(flag.count(), 2);
        QCOMPARE(flag.at(0).at(0).toBool(), true);
        QCOMPARE(flag.at(1).at(0).toBool(), false);

        // A short look: no second request goes out.
        QTest::qWait(100);
        QCOMPARE(m_service->requests.size(), 1);
        QCOMPARE(ignoredCompletions, 0);
    }

    void stopEndsARequestThatIsNeverAnswered()
    {
        auto panel = makePanel();
        // Known figures act as a marker: if they survive, no stale answer was applied.
        panel->updateInterfaceWithPrepopulatedStats({7, 7, 7, 7, 7, 7, 7, 7});
        int stoppedCompletions = 0;
        panel->asyncUpdateStatsWithAttributedString(QSMAttributedString(QStringLiteral("never answered")),
                                                    [&] { ++stoppedCompletions; });
        QTRY_COMPARE(m_service->requests.size(), 1);
        // A short look: the request stays in progress while no answer comes.
        QTest::qWait(50);
        QVERIFY(panel->isAsyncCountOperationInProgress());

        // Stopping clears the flag at once, without waiting for the service.
        panel->stopAsyncOperation();
        QVERIFY(!panel->isAsyncCountOperationInProgress());
        // The answer to the stopped request reaches nobody.
        m_service->answer(0, {1, 1, 1, 1, 1, 1, 1, 1});

        int nextCompletions = 0;
        // A new request can start right after a stop.
        panel->asyncUpdateStatsWithAttributedString(QSMAttributedString(QStringLiteral("next")),
                                                    [&] { ++nextCompletions; });
        QVERIFY(panel->isAsyncCountOperationInProgress());
        QTRY_COMPARE(m_service->requests.size(), 2);
        // The answer of all ones sent to the stopped request was not applied; the figures are
        // still the prepopulated sevens.
        QCOMPARE(panel->tallier().statsRepresentation(), (QSMTallierStats{7, 7, 7, 7, 7, 7, 7, 7}));
        m_service->answer(1, {1, 4, 4, 0, 1, 0, 1, 0});
        QTRY_COMPARE(nextCompletions, 1);
        // The stopped request's completion never runs, even after the next request completes.
        QCOMPARE(stoppedCompletions, 0);
        QCOMPARE(panel->tallier().statsRepresentation(), (QSMTallierStats{1, 4, 4, 0, 1, 0, 1, 0}));
    }

    void stopBeforeTheRequestIsSentSendsNothing()
    {
        auto panel = makePanel();
        int completions = 0;
        panel->asyncUpdateStatsWithAttributedString(QSMAttributedString(QStringLiteral("stopped early")),
                                                    [&] { ++completions; });
        // Stopping before the event loop runs means the first request never reaches the bus.
        panel->stopAsyncOperation();
        // A new request made at once is the only one that goes out.
        panel->asyncUpdateStatsWithAttributedString(QSMAttributedString(QStringLiteral("the one")),
                                                    [&] { ++completions; });
        QTRY_COMPARE(m_service->requests.size(), 1);
        // A short look: the stopped request does not follow.
        QTest::qWait(100);
        QCOMPARE(m_service->requests.size(), 1);
        // The only request carries the second text.
        QCOMPARE(QSMRTFReader::read(m_service->requests.first().data)->string(), QStringLiteral("the one"));
        m_service->answer(0, {2, 6, 7, 0, 1, 0, 1, 0});
        QTRY_COMPARE(completions, 1);
    }

    void docxRequestsSendTheFileBytes()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("Essay.docx"));
        // The bytes begin with the ZIP signature but are not a real package; the panel sends them
        // unchanged, without checking the contents.
        const QByteArray bytes = QByteArray("PK\x03\x04") + " not really a package";
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();

        auto panel = makePanel();
        int completions = 0;
        panel->asyncUpdateStatsDocXFileURL(QUrl::fromLocalFile(path), [&] { ++completions; });
        QTRY_COMPARE(m_service->requests.size(), 1);
        // A small DOCX goes through the data method, not the file method.
        QCOMPARE(m_service->requests.first().method, QStringLiteral("countWordsForDocX"));
        QCOMPARE(m_service->requests.first().data, bytes);
        m_service->answer(0, {5, 5, 5, 5, 5, 5, 5, 5});
        QTRY_COMPARE(completions, 1);

        // A file that cannot be read goes out as empty data.
        QTest::ignoreMessage(QtCriticalMsg,
                             QRegularExpression(QStringLiteral("^Could not read the DOCX file")));
        panel->asyncUpdateStatsDocXFileURL(QUrl::fromLocalFile(dir.filePath(QStringLiteral("missing.docx"))),
                                           [&] { ++completions; });
        QTRY_COMPARE(m_service->requests.size(), 2);
        QVERIFY(m_service->requests.at(1).data.isEmpty());
        QTest::ignoreMessage(QtCriticalMsg,
                             QRegularExpression(QStringLiteral("could not count the document")));
        // The service's error ends the request; the panel logs it as critical and clears the
        // in-progress flag.
        m_service->fail(1, QStringLiteral("empty"));
        QTRY_VERIFY(!panel->isAsyncCountOperationInProgress());

        // A file larger than a bus message can carry is refused without a request.
        QFile large(dir.filePath(QStringLiteral("Large.docx")));
        QVERIFY(large.open(QIODevice::WriteOnly));
        // resize extends the file to one byte over TallierServiceProtocol::MaximumDataSize without
        // writing any content.
        QVERIFY(large.resize(TallierServiceProtocol::MaximumDataSize + 1));
        large.close();
        QSignalSpy failed(panel.get(), &TallierViewController::asyncCountOperationFailed);
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("too large to be counted")));
        panel->asyncUpdateStatsDocXFileURL(QUrl::fromLocalFile(large.fileName()), [&] { ++completions; });
        // The failure is reported through the signal without sending any request. completions
        // stays 1, counting only the first DOCX.
        QTRY_COMPARE(failed.count(), 1);
        QVERIFY(!panel->isAsyncCountOperationInProgress());
        QCOMPARE(m_service->requests.size(), 2);
        QCOMPARE(completions, 1);
    }

    // Documents over the small-request size go as sealed memory files; a service that does not know
    // the file methods is sent the bytes.
    void largeDocumentsGoAsSealedFiles()
    {
        auto panel = makePanel();
        // 3000 copies of a 27-character sentence make 81,000 characters, whose encoded bytes
        // exceed TallierServiceProtocol::SmallRequestSize.
        const QSMAttributedString large(QStringLiteral("Words of a large document. ").repeated(3000));
        int completions = 0;
        panel->asyncUpdateStatsWithAttributedString(large, [&] { ++completions; });
        QTRY_COMPARE(m_service->requests.size(), 1);
        const FakeTallierService::Request sent = m_service->requests.first();
        QCOMPARE(sent.method, QStringLiteral("countWordsForAttributedStringRTFDFile"));
        QVERIFY(sent.data.size() > TallierServiceProtocol::SmallRequestSize);
        const std::optional<QSMAttributedString> document = QSMRTFReader::read(sent.data);
        QVERIFY(document);
        QCOMPARE(document->string(), large.string());
        // With all four seals set, the file cannot be written, shrunk or grown, and its seals
        // cannot be changed.
        for (const int seal : {F_SEAL_WRITE, F_SEAL_SHRINK, F_SEAL_GROW, F_SEAL_SEAL})
            QVERIFY(sent.seals & seal);

        // The UnknownMethod error makes the panel resend the same bytes through the data method;
        // the answer to that second request completes the original call.
        m_service->unknownMethod(0);
        QTRY_COMPARE(m_service->requests.size(), 2);
        QCOMPARE(m_service->requests.at(1).method, QStringLiteral("countWordsForAttributedStringRTFDData"));
        QCOMPARE(m_service->requests.at(1).data, sent.data);
        m_service->answer(1, {1, 2, 3, 4, 5, 6, 7, 8});
        QTRY_COMPARE(completions, 1);
        QCOMPARE(panel->tallier().statsRepresentation(), (QSMTallierStats{1, 2, 3, 4, 5, 6, 7, 8}));
    }

    void failuresEndTheRequestWithoutCompletion()
    {
        auto panel = makePanel();
        panel->updateInterfaceWithPrepopulatedStats({7, 7, 7, 7, 7, 7, 7, 7});
        QSignalSpy failed(panel.get(), &TallierViewController::asyncCountOperationFailed);
        int completions = 0;
        panel->asyncUpdateStatsWithAttributedString(QSMAttributedString(QStringLiteral("bad")),
                                                    [&] { ++completions; });
        QTRY_COMPARE(m_service->requests.size(), 1);
        // The critical message carries the service's error text, and the failure signal's first
        // argument includes it too.
        QTest::ignoreMessage(QtCriticalMsg,
                             QRegularExpression(QStringLiteral("could not count the document.*broken")));
        m_service->fail(0, QStringLiteral("broken"));
        QTRY_COMPARE(failed.count(), 1);
        QVERIFY(failed.first().first().toString().contains(QStringLiteral("broken")));
        QVERIFY(!panel->isAsyncCountOperationInProgress());
        QCOMPARE(completions, 0);
        // A failed request leaves the previous figures in place.
        QCOMPARE(panel->tallier().statsRepresentation(), (QSMTallierStats{7, 7, 7, 7, 7, 7, 7, 7}));

        // A reply that is not eight figures is a failure too.
        panel->asyncUpdateStatsWithAttributedString(QSMAttributedString(QStringLiteral("odd")),
                                                    [&] { ++completions; });
        QTRY_COMPARE(m_service->requests.size(), 2);
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("instead of eight figures")));
        // An answer with three figures ends the request as a failure.
        m_service->answer(1, {1, 2, 3});
        QTRY_COMPARE(failed.count(), 2);
        QCOMPARE(completions, 0);
    }

    void aBusyServiceIsAskedAgainWithTheSameData()
    {
        auto panel = makePanel();
        // With this policy, three busy replies in a row each lead to another request, and the
        // fourth request is answered.
        panel->setBusyRetryPolicy({20, 80, 3});
        panel->updateInterfaceWithPrepopulatedStats({7, 7, 7, 7, 7, 7, 7, 7});
        QSignalSpy failed(panel.get(), &TallierViewController::asyncCountOperationFailed);
        int completions = 0;
        panel->asyncUpdateStatsWithAttributedString(QSMAttributedString(QStringLiteral("retry me")),
                                                    [&] { ++completions; });
        QTRY_COMPARE(m_service->requests.size(), 1);
        for (qsizetype busyAnswer = 0; busyAnswer < 3; ++busyAnswer) {
            m_service->busy(busyAnswer);
            QTRY_COMPARE(m_service->requests.size(), busyAnswer + 2);
            // Each repeat uses the same method and bytes as the first request.
            QCOMPARE(m_service->requests.last().data, m_service->requests.first().data);
            QCOMPARE(m_service->requests.last().method, m_service->requests.first().method);
            // While the service is busy the old figures stay, and the request is still in progress.
            QVERIFY(panel->isAsyncCountOperationInProgress());
            QCOMPARE(panel->tallier().statsRepresentation(), (QSMTallierStats{7, 7, 7, 7, 7, 7, 7, 7}));
        }
        m_service->answer(3, {2, 7, 8, 0, 1, 0, 1, 0});
        QTRY_COMPARE(completions, 1);
        QCOMPARE(panel->tallier().statsRepresentation(), (QSMTallierStats{2, 7, 8, 0, 1, 0, 1, 0}));
        QCOMPARE(failed.count(), 0);
    }

    void aServiceThatStaysBusyFailsWithAClearMessage()
    {
        auto panel = makePanel();
        // With this policy the service is asked three times in all; the third busy reply ends the
        // request with a failure.
        panel->setBusyRetryPolicy({10, 40, 2});
        panel->updateInterfaceWithPrepopulatedStats({7, 7, 7, 7, 7, 7, 7, 7});
        QSignalSpy failed(panel.get(), &TallierViewController::asyncCountOperationFailed);
        int completions = 0;
        panel->asyncUpdateStatsWithAttributedString(QSMAttributedString(QStringLiteral("busy")),
                                                    [&] { ++completions; });
        QTest::ignoreMessage(QtCriticalMsg,
                             QRegularExpression(QStringLiteral("could not count the document")));
        for (qsizetype answer = 0; answer < 3; ++answer) {
            QTRY_COMPARE(m_service->requests.size(), answer + 1);
            m_service->busy(answer);
        }
        QTRY_COMPARE(failed.count(), 1);
        // The failure text is the connection's StillBusyMessage, not the service's own "busy"
        // text.
        QCOMPARE(failed.first().first().toString(),
                 QString::fromLatin1(QSMTallierServiceConnection::StillBusyMessage));
        QVERIFY(!panel->isAsyncCountOperationInProgress());
        QCOMPARE(completions, 0);
        QCOMPARE(panel->tallier().statsRepresentation(), (QSMTallierStats{7, 7, 7, 7, 7, 7, 7, 7}));
        QTest::qWait(100);
        // No further request follows once the panel has given up.
        QCOMPARE(m_service->requests.size(), 3);

        // A request stopped while it waits to ask again is not sent again.
        panel->setBusyRetryPolicy({50, 50, 5});
        panel->stopAsyncOperation();
        panel->asyncUpdateStatsWithAttributedString(QSMAttributedString(QStringLiteral("stopped")),
                                                    [&] { ++completions; });
        QTRY_COMPARE(m_service->requests.size(), 4);
        // A busy reply starts the wait before a repeat, and the stop comes 10 ms into that wait.
        m_service->busy(3);
        QTest::qWait(10);
        panel->stopAsyncOperation();
        QTest::qWait(200);
        // No fifth request follows; stopping does not count as a failure, so the failure count
        // stays 1.
        QCOMPARE(m_service->requests.size(), 4);
        QCOMPARE(completions, 0);
        QCOMPARE(failed.count(), 1);
    }

    void aServiceThatCannotBeStartedFails()
    {
        // Nothing provides this name, and no service program lies next to the test.
        TallierViewController panel(QStringLiteral("Inkhollow.TallierServiceTest.Nobody"));
        panel.view();
        QSignalSpy failed(&panel, &TallierViewController::asyncCountOperationFailed);
        int completions = 0;
        // A name that nothing can activate is logged as critical and reported through the failure
        // signal, with no completion.
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("cannot be activated")));
        panel.asyncUpdateStatsWithAttributedString(QSMAttributedString(QStringLiteral("x")),
                                                   [&] { ++completions; });
        QTRY_COMPARE(failed.count(), 1);
        QVERIFY(!panel.isAsyncCountOperationInProgress());
        QCOMPARE(completions, 0);
    }

    void completionsMayStopOrDestroyThePanel()
    {
        auto panel = makePanel();
        panel->asyncUpdateStatsWithAttributedString(QSMAttributedString(QStringLiteral("stop")),
                                                    [&] { panel->stopAsyncOperation(); });
        QTRY_COMPARE(m_service->requests.size(), 1);
        m_service->answer(0, {1, 1, 1, 1, 1, 1, 1, 1});
        QTRY_VERIFY(!panel->isAsyncCountOperationInProgress());
        QCOMPARE(panel->tallier().numberOfWords, 1u);

        bool destroyed = false;
        connect(panel.get(), &QObject::destroyed, this, [&] { destroyed = true; });
        panel->asyncUpdateStatsWithAttributedString(QSMAttributedString(QStringLiteral("destroy")),
                                                    [&] { panel.reset(); });
        QTRY_COMPARE(m_service->requests.size(), 2);
        m_service->answer(1, {2, 2, 2, 2, 2, 2, 2, 2});
        QTRY_VERIFY(destroyed);
    }

    void aDestroyedPanelDropsItsRequest()
    {
        auto panel = makePanel();
        int completions = 0;
        panel->asyncUpdateStatsWithAttributedString(QSMAttributedString(QStringLiteral("gone")),
                                                    [&] { ++completions; });
        QTRY_COMPARE(m_service->requests.size(), 1);
        // The panel is destroyed while its request is still waiting for an answer.
        panel.reset();
        m_service->answer(0, {1, 1, 1, 1, 1, 1, 1, 1});
        // A short look: the answer reaches no panel.
        QTest::qWait(100);
        QCOMPARE(completions, 0);
    }
};

QTEST_MAIN(TallierViewControllerTest)
#include "tst_tallier_view_controller.moc"
