/*
 * Tests the newsletter kit's more-apps feature against LocalHttpServer, pointing the kit at it
 * through environment variables that init sets before each test. The fetcher's parsing and
 * filtering of lookup answers, the pane that lists and opens fetched apps, and the thumbnail cache
 * that downloads icons, caps concurrent loads, batches delegate reports and falls back to a
 * placeholder are each driven through public calls. Held paths let tests see how many downloads
 * run at once and release them one by one. Helpers build store records, lookup answers, PNG bytes
 * and a CRC for patching a PNG header.
 */
#include "KPCoalescingEventSource.h"
#include "LocalHttpServer.h"

#include <KPSubscribeToNewsletterKit/KPSubscribeToNewsletterKit.h>

#include <QBuffer>
#include <QDesktopServices>
#include <QJsonArray>
#include <QJsonDocument>
#include <QListView>
#include <QSignalSpy>
#include <QTest>

namespace {

using Apps = QList<KPAppInfoObject>;

// Builds one lookup record; kind separates desktop software from other kinds, and the store link
// derives from id, so selection tests can predict which URL is opened.
QJsonObject record(const QString &kind, qint64 id, const QString &name, const QString &icon = {})
{
    QJsonObject r{{"wrapperType", "software"},
                  {"kind", kind},
                  {"trackId", double(id)},
                  {"trackName", name},
                  {"trackViewUrl", QStringLiteral("https://store.example/app/%1").arg(id)}};
    if (!icon.isEmpty())
        r.insert("artworkUrl512", icon);
    return r;
}

// Wraps records in the object the fetcher parses, with resultCount beside the results array.
QByteArray answer(const QJsonArray &results)
{
    return QJsonDocument(QJsonObject{{"resultCount", results.size()}, {"results", results}}).toJson();
}

// Builds an app from an id alone, the id also serving as its name, which is enough for ordering
// tests that compare ids.
KPAppInfoObject app(const QString &id)
{
    return KPAppInfoObject(QJsonObject{{"trackId", id.toDouble()}, {"trackName", id}});
}

QStringList ids(const Apps &apps)
{
    QStringList list;
    for (const KPAppInfoObject &a : apps)
        list.append(a.appID());
    return list;
}

// Encodes a filled image as PNG bytes in memory, for use as an icon body.
QByteArray png(QColor color, QSize size = QSize(64, 64))
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Bitwise CRC-32 with the reflected polynomial that PNG chunks use, starting from all ones and
// inverted at the end, so a patched chunk still passes the decoder's check.
quint32 crc32(const QByteArray &bytes)
{
    quint32 crc = 0xffffffffu;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
        // polynomial is XORed in only then, without a branch.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Runs one lookup against the environment's endpoint and waits for its completion.
struct FetchResult
{
    bool called = false;
    // No value means the lookup failed, as opposed to an empty list for an answer that held no
    // usable app.
    std::optional<Apps> apps;
    QString error;
};

FetchResult fetch()
{
    FetchResult result;
    auto *fetcher = new KPSubscribeToNewsletterMoreAppsFetcher;
    // alive turns null when the fetcher is destroyed, which the second wait watches for.
    QPointer<KPSubscribeToNewsletterMoreAppsFetcher> alive(fetcher);
    // The completion fills result in place; the waits below spin the event loop until it has run.
    fetcher->fetchAppsWithCompletionBlock([&result](const std::optional<Apps> &apps, const QString &error) {
        result = {true, apps, error};
    });
    // The caller checks `called`; the fetcher lets itself go once it has answered.
    result.called = QTest::qWaitFor([&] { return result.called; }, 15000) &&
                    QTest::qWaitFor([&] { return alive.isNull(); }, 5000);
    return result;
}

// Keeps each URL list the cache reports, one entry per delegate call, so tests can count both
// calls and URLs.
class RecordingCacheDelegate : public QObject, public KPSubscribeToNewsletterMoreAppsThumbnailCacheDelegate
{
    Q_OBJECT
    Q_INTERFACES(KPSubscribeToNewsletterMoreAppsThumbnailCacheDelegate)
public:
    QList<QList<QUrl>> calls;
    void thumbnailCache(KPSubscribeToNewsletterMoreAppsThumbnailCache *, const QList<QUrl> &urls) override
    {
        calls.append(urls);
    }
    // Totals URLs across calls, since one call may carry several.
    int urlCount() const
    {
        int count = 0;
        for (const auto &call : calls)
            count += int(call.size());
        return count;
    }
};

// Receives URLs in place of the desktop handler, so nothing is launched; open is a slot because
// QDesktopServices calls the handler by method name.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened.append(url); }
};

} // namespace

class MoreAppsTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void recordsBecomeAppsWhateverTheirTypes();
    void lookupSendsTheQueryAndKeepsDesktopSoftware();
    void unusableAnswersGiveAnEmptyList_data();
    void unusableAnswersGiveAnEmptyList();
    void unreachableOrInsecureStoreGivesNoList();
    void excludedAndFeaturedOrder_data();
    void excludedAndFeaturedOrder();
    void paneListsFetchedAppsAndOpensTheSelectedOne();
    void paneKeepsWaitingWhenTheStoreCannotBeReached();
    void thumbnailLoadsOnceAndIsThenServedFromTheCache();
    void tenRequestsRunFourAtATimeAndReportInBatches();
    void signalsInOneTurnRunTheHandlerOnce();
    void invalidatedThumbnailIsShownWhileItReloads();
    void badIconsLeaveThePlaceholder_data();
    void badIconsLeaveThePlaceholder();

private:
    // Replaced in init before each test, so scripted answers and recorded requests never carry
    // over.
    LocalHttpServer *m_server = nullptr;
};

void MoreAppsTest::init()
{
    delete m_server;
    m_server = new LocalHttpServer;
    // The request query checked in lookupSendsTheQueryAndKeepsDesktopSoftware carries these
    // values, so the kit reads its endpoint, token and id from here.
    qputenv("QSM_STORE_LOOKUP_URL", m_server->url("/lookup").toEncoded());
    qputenv("QSM_STORE_AFFILIATE_TOKEN", "ab12cd");
    qputenv("QSM_STORE_DEVELOPER_ID", "424242");
}

void MoreAppsTest::recordsBecomeAppsWhateverTheirTypes()
{
    // trackId arrives as a JSON number and appID gives integer digits: 1234567890.0 becomes
    // "1234567890".
    const KPAppInfoObject full(QJsonObject{{"trackName", "Alpha"},
                                           {"trackId", 1234567890.0},
                                           {"artworkUrl512", "https://cdn.example/a.png"},
                                           {"trackViewUrl", "https://store.example/alpha"}});
    QCOMPARE(full.appName(), QStringLiteral("Alpha"));
    QCOMPARE(full.appID(), QStringLiteral("1234567890"));
    QCOMPARE(full.iconImageURL(), QUrl("https://cdn.example/a.png"));
    QCOMPARE(full.appStoreLinkURL(), QUrl("https://store.example/alpha"));

    const KPAppInfoObject missing = KPAppInfoObject::appInfoObjectFromJSONAppDictionary(QJsonObject{});
    QVERIFY(missing.appName().isEmpty() && missing.appID().isEmpty());
    QVERIFY(missing.iconImageURL().isEmpty() && missing.appStoreLinkURL().isEmpty());

    // Fields of the wrong JSON type stay empty rather than being converted, so even the string
    // "77" is not taken as an id.
    const KPAppInfoObject wrong(QJsonObject{
        {"trackName", 12}, {"trackId", "77"}, {"artworkUrl512", 3}, {"trackViewUrl", QJsonArray{1}}});
    QVERIFY(wrong.appName().isEmpty() && wrong.appID().isEmpty());
    QVERIFY(wrong.iconImageURL().isEmpty() && wrong.appStoreLinkURL().isEmpty());
    // An id must be a whole number in range: 1.5 and 1e300 both give an empty appID.
    QVERIFY(KPAppInfoObject(QJsonObject{{"trackId", 1.5}}).appID().isEmpty());
    QVERIFY(KPAppInfoObject(QJsonObject{{"trackId", 1e300}}).appID().isEmpty());
}

void MoreAppsTest::lookupSendsTheQueryAndKeepsDesktopSoftware()
{
    // The answer mixes an artist record, other software kinds and a non-software wrapper; only
    // mac-software records of wrapperType software remain, in answer order.
    QJsonArray results{QJsonObject{{"wrapperType", "artist"}, {"artistId", 424242}},
                       record("mac-software", 11, "A"),
                       record("software", 90, "Phone app"),
                       record("mac-software", 12, "B"),
                       record("software", 91, "Tablet app"),
                       record("mac-software", 13, "C")};
    QJsonObject other = record("mac-software", 92, "Not software");
    other.insert("wrapperType", "track");
    results.append(other);
    m_server->setResponse("/lookup", {answer(results), "application/json"});

    const FetchResult result = fetch();
    QVERIFY(result.called);
    QVERIFY(result.apps);
    QVERIFY(result.error.isEmpty());
    QCOMPARE(ids(*result.apps), (QStringList{"11", "12", "13"}));
    QCOMPARE(result.apps->at(1).appName(), QStringLiteral("B"));
    // Token, developer id, entity and country appear in this order, with the values set in init.
    QCOMPARE(m_server->requests(), QStringList{"/lookup?at=ab12cd&id=424242&entity=software&country=US"});
}

void MoreAppsTest::unusableAnswersGiveAnEmptyList_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("expectedCount");
    QJsonArray many;
    // 5000 records alternate kinds, so the odd half, 2500, are desktop software and survive.
    for (int i = 0; i < 5000; ++i)
        many.append(record(i % 2 ? "mac-software" : "software", 1000 + i, QString::number(i)));
    // Each row's body is unusable yet still gives a list, just an empty one, unlike a network
    // failure.
    QTest::newRow("server error page") << QByteArray("<html><body>Internal error</body></html>") << 500 << 0;
    QTest::newRow("not json") << QByteArray("\x89PNG\r\n\x1a\n garbage") << 200 << 0;
    QTest::newRow("no results") << QByteArray(R"({"resultCount": 3})") << 200 << 0;
    QTest::newRow("results not a list") << QByteArray(R"({"results": {"a": 1}})") << 200 << 0;
    QTest::newRow("records not objects") << QByteArray(R"({"results": [1, "x", null, [2]]})") << 200 << 0;
    QTest::newRow("top level is a list") << QByteArray(R"([{"results": []}])") << 200 << 0;
    QTest::newRow("thousands of records") << answer(many) << 200 << 2500;
    // A body larger than MaximumAnswerSize counts as unusable whatever it holds.
    QTest::newRow("huge body") << QByteArray(KPSubscribeToNewsletterMoreAppsFetcher::MaximumAnswerSize + 1024,
                                             ' ')
                               << 200 << 0;
}

void MoreAppsTest::unusableAnswersGiveAnEmptyList()
{
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(int, expectedCount);
    m_server->setResponse("/lookup", {body, "application/json", status});
    const FetchResult result = fetch();
    QVERIFY(result.called);
    QVERIFY(result.apps);
    QCOMPARE(result.apps->size(), expectedCount);
}

void MoreAppsTest::unreachableOrInsecureStoreGivesNoList()
{
    // A port nobody listens on.
    QTcpServer closed;
    // Listening and then closing frees a port the system just handed out, so a connection to it is
    // very likely refused.
    closed.listen(QHostAddress::LocalHost);
    const quint16 port = closed.serverPort();
    closed.close();
    // Both failures give no list and a non-empty error, unlike the empty list for a bad answer.
    qputenv("QSM_STORE_LOOKUP_URL", QStringLiteral("http://127.0.0.1:%1/lookup").arg(port).toUtf8());
    FetchResult result = fetch();
    QVERIFY(result.called);
    QVERIFY(!result.apps);
    QVERIFY(!result.error.isEmpty());

    // Plain http to another host is refused before anything is sent.
    qputenv("QSM_STORE_LOOKUP_URL", "http://store.example/lookup");
    result = fetch();
    QVERIFY(result.called);
    QVERIFY(!result.apps);
    QVERIFY(!result.error.isEmpty());
}

void MoreAppsTest::excludedAndFeaturedOrder_data()
{
    QTest::addColumn<QStringList>("fetched");
    QTest::addColumn<QStringList>("exclude");
    QTest::addColumn<QStringList>("featured");
    QTest::addColumn<QStringList>("rows");
    const QStringList abcd{"1", "2", "3", "4"}; // A B C D
    QTest::newRow("store order") << abcd << QStringList{} << QStringList{} << abcd;
    // Featured ids come first in featured order, then the rest in store order.
    QTest::newRow("featured D, B") << abcd << QStringList{} << QStringList{"4", "2"}
                                   << QStringList{"4", "2", "1", "3"};
    // A featured id that was not fetched is ignored.
    QTest::newRow("featured not fetched")
        << abcd << QStringList{} << QStringList{"2", "99"} << QStringList{"2", "1", "3", "4"};
    // Exclusion wins over featuring: 4 is dropped though it is featured.
    QTest::newRow("excluded and featured")
        << abcd << QStringList{"4"} << QStringList{"4", "2"} << QStringList{"2", "1", "3"};
    // Excluding every id leaves no rows, whatever is featured.
    QTest::newRow("all excluded") << abcd << abcd << QStringList{"1"} << QStringList{};
}

void MoreAppsTest::excludedAndFeaturedOrder()
{
    QFETCH(QStringList, fetched);
    QFETCH(QStringList, exclude);
    QFETCH(QStringList, featured);
    QFETCH(QStringList, rows);
    Apps apps;
    for (const QString &id : fetched)
        apps.append(app(id));
    QCOMPARE(ids(KPSubscribeToNewsletterMoreAppsDisplayViewController::orderedApps(apps, exclude, featured)),
             rows);
}

void MoreAppsTest::paneListsFetchedAppsAndOpensTheSelectedOne()
{
    QJsonArray results{record("mac-software", 1, "A"), record("mac-software", 2, "B"),
                       record("mac-software", 3, "C"), record("mac-software", 4, "D")};
    QJsonObject local = record("mac-software", 5, "Local");
    // A store page that is a local file, to check that selecting it opens nothing.
    local.insert("trackViewUrl", "file:///usr/bin/xterm");
    results.append(local);
    m_server->setResponse("/lookup", {answer(results), "application/json"});

    UrlRecorder recorder;
    // Handlers for all three schemes send openUrl to the recorder, so nothing is launched and a
    // file URL would be seen if it were opened.
    for (const char *scheme : {"https", "http", "file"})
        QDesktopServices::setUrlHandler(scheme, &recorder, "open");

    // Excludes 3 and features 4 then 2, so fetched ids 1 to 5 list as 4, 2, 1, 5.
    KPSubscribeToNewsletterMoreAppsDisplayViewController pane({"3"}, {"4", "2"});
    QSignalSpy listed(&pane, &KPSubscribeToNewsletterMoreAppsDisplayViewController::appsListed);
    // The fetch starts at construction and ends asynchronously, so the spy still catches
    // appsListed afterwards.
    QVERIFY(pane.isFetching());
    QVERIFY(listed.wait(15000));
    QCOMPARE(ids(pane.apps()), (QStringList{"4", "2", "1", "5"}));
    QVERIFY(!pane.isFetching());
    QVERIFY(pane.activityIndicator()->isHidden());
    QCOMPARE(pane.tableView()->model()->rowCount(), 4);
    QCOMPARE(pane.tableView()->model()->index(1, 0).data().toString(), QStringLiteral("B"));

    // Row 1 is B, so selecting it opens B's link, built from id 2 by record, and clears the
    // selection.
    pane.tableView()->selectionModel()->select(pane.tableView()->model()->index(1, 0),
                                               QItemSelectionModel::Select);
    QCOMPARE(recorder.opened, QList<QUrl>{QUrl("https://store.example/app/2")});
    QVERIFY(!pane.tableView()->selectionModel()->hasSelection());

    // A store page that is not a web page is not opened; the selection still goes.
    pane.tableView()->selectionModel()->select(pane.tableView()->model()->index(3, 0),
                                               QItemSelectionModel::Select);
    QCOMPARE(recorder.opened.size(), 1);
    QVERIFY(!pane.tableView()->selectionModel()->hasSelection());
    // Handlers are removed so they do not outlive the recorder.
    for (const char *scheme : {"https", "http", "file"})
        QDesktopServices::unsetUrlHandler(scheme);
}

void MoreAppsTest::paneKeepsWaitingWhenTheStoreCannotBeReached()
{
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost);
    const quint16 port = closed.serverPort();
    closed.close();
    qputenv("QSM_STORE_LOOKUP_URL", QStringLiteral("http://127.0.0.1:%1/lookup").arg(port).toUtf8());

    KPSubscribeToNewsletterMoreAppsDisplayViewController pane;
    // Once the pane's fetcher child is gone the lookup has failed, yet the pane still reports
    // fetching with no rows rather than showing an empty list.
    QTRY_VERIFY_WITH_TIMEOUT(pane.findChildren<KPSubscribeToNewsletterMoreAppsFetcher *>().isEmpty(), 15000);
    QVERIFY(pane.isFetching());
    QCOMPARE(pane.tableView()->model()->rowCount(), 0);
}

void MoreAppsTest::thumbnailLoadsOnceAndIsThenServedFromTheCache()
{
    m_server->setResponse("/icon.png", {png(Qt::red), "image/png"});
    // Holding the path keeps the download open until releaseOne, so its pending state can be
    // inspected.
    m_server->hold("/icon.png");
    KPSubscribeToNewsletterMoreAppsThumbnailCache cache;
    cache.registerThumbnailSize(QSizeF(58, 58));
    RecordingCacheDelegate delegate;
    cache.setDelegate(&delegate);
    const QUrl icon = m_server->url("/icon.png");
    const qint64 placeholder = cache.placeholderImage().cacheKey();

    // A URL not yet loaded returns the placeholder and starts a download; a second call while it
    // is pending returns the placeholder again without a new request, as the single request
    // counted later shows.
    QCOMPARE(cache.loadThumbnailForURL(icon).cacheKey(), placeholder);
    QTRY_COMPARE(m_server->waitingCount(), 1);
    QCOMPARE(cache.loadThumbnailForURL(icon).cacheKey(), placeholder);
    QCOMPARE(cache.pendingThumbnailURLs(), QList<QUrl>{icon});

    // The finished load is reported with its URL, and later calls return the decoded image at the
    // registered 58 × 58, with pixel 29, 29 in its middle.
    QVERIFY(m_server->releaseOne());
    QTRY_COMPARE(delegate.calls.size(), 1);
    QCOMPARE(delegate.calls.first(), QList<QUrl>{icon});
    const QPixmap thumbnail = cache.loadThumbnailForURL(icon);
    QVERIFY(thumbnail.cacheKey() != placeholder);
    QCOMPARE(thumbnail.deviceIndependentSize(), QSizeF(58, 58));
    QCOMPARE(thumbnail.toImage().pixelColor(29, 29), QColor(Qt::red));
    QVERIFY(cache.pendingThumbnailURLs().isEmpty());
    // A short wait shows that no second request or report follows.
    QTest::qWait(50);
    QCOMPARE(m_server->requests().size(), 1);
    QCOMPARE(delegate.calls.size(), 1);
}

void MoreAppsTest::tenRequestsRunFourAtATimeAndReportInBatches()
{
    KPSubscribeToNewsletterMoreAppsThumbnailCache cache;
    cache.registerThumbnailSize(QSizeF(58, 58));
    RecordingCacheDelegate delegate;
    cache.setDelegate(&delegate);
    QList<QUrl> icons;
    for (int i = 0; i < 10; ++i) {
        const QString path = QStringLiteral("/icon%1.png").arg(i);
        m_server->setResponse(path, {png(QColor::fromHsv(i * 30, 200, 200)), "image/png"});
        m_server->hold(path);
        icons.append(m_server->url(path));
        cache.loadThumbnailForURL(icons.last());
    }
    // Only four downloads reach the server, and waiting longer starts no fifth, while all ten URLs
    // count as pending.
    QTRY_COMPARE(m_server->waitingCount(), 4);
    QTest::qWait(100);
    QCOMPARE(m_server->waitingCount(), 4);
    QCOMPARE(cache.runningDocumentIDCount(), 4u);
    QCOMPARE(cache.pendingThumbnailURLs(), icons);

    // Each finished load starts the next one, oldest first.
    QVERIFY(m_server->releaseOne());
    QTRY_COMPARE(m_server->requests().size(), 5);
    QCOMPARE(m_server->requests().last(), QStringLiteral("/icon4.png"));
    QTRY_COMPARE(m_server->waitingCount(), 4);
    // Releases each held request as it arrives, looping until none is held or running; qWait lets
    // the cache start its next download between releases.
    while (m_server->releaseOne() || m_server->waitingCount() || cache.runningDocumentIDCount())
        QTest::qWait(5);
    QTRY_COMPARE(delegate.urlCount(), 10);
    QCOMPARE(m_server->requests().size(), 10);
    QSet<QUrl> reported;
    // Calls may batch several URLs; each must be non-empty and together they must cover every icon
    // exactly as requested.
    for (const auto &call : std::as_const(delegate.calls)) {
        QVERIFY(!call.isEmpty());
        for (const QUrl &url : call)
            reported.insert(url);
    }
    QCOMPARE(reported, QSet<QUrl>(icons.begin(), icons.end()));
    QCOMPARE(cache.runningDocumentIDCount(), 0u);
}

// Table reloads are batched through a coalescing source: finished loads that land in one turn of
// the event loop reach the delegate in one call. Which loads share a turn depends on the network
// and the decoder threads, so the batching is checked on the source itself.
void MoreAppsTest::signalsInOneTurnRunTheHandlerOnce()
{
    int runs = 0;
    KPCoalescingEventSource source([&runs] { ++runs; });
    source.signal();
    source.signal();
    source.signal();
    QCOMPARE(runs, 0);
    // Three signals queue one call, so delivering it runs the handler once; a second delivery
    // finds nothing queued.
    QCoreApplication::sendPostedEvents(&source, QEvent::MetaCall);
    QCOMPARE(runs, 1);
    QCoreApplication::sendPostedEvents(&source, QEvent::MetaCall);
    QCOMPARE(runs, 1);

    // A signal from inside the handler is a new turn, not lost.
    KPCoalescingEventSource *self = nullptr;
    // On its second run the handler signals again, so runs reaches 3: one from the first source
    // and two from this one.
    KPCoalescingEventSource again([&] {
        if (++runs == 2)
            self->signal();
    });
    self = &again;
    again.signal();
    QTRY_COMPARE(runs, 3);
}

void MoreAppsTest::invalidatedThumbnailIsShownWhileItReloads()
{
    m_server->setResponse("/icon.png", {png(Qt::red), "image/png"});
    KPSubscribeToNewsletterMoreAppsThumbnailCache cache;
    cache.registerThumbnailSize(QSizeF(58, 58));
    RecordingCacheDelegate delegate;
    cache.setDelegate(&delegate);
    const QUrl icon = m_server->url("/icon.png");
    cache.loadThumbnailForURL(icon);
    QTRY_COMPARE(delegate.calls.size(), 1);
    const QPixmap first = cache.loadThumbnailForURL(icon);

    m_server->setResponse("/icon.png", {png(Qt::green), "image/png"});
    // After invalidation the old thumbnail is still returned while the new download runs, rather
    // than the placeholder.
    cache.invalidateCacheForURLs({icon});
    QCOMPARE(cache.loadThumbnailForURL(icon).cacheKey(), first.cacheKey());
    // A second report and a second request mark the reload, after which the new colour is shown.
    QTRY_COMPARE(delegate.calls.size(), 2);
    QCOMPARE(m_server->requests().size(), 2);
    QCOMPARE(cache.loadThumbnailForURL(icon).toImage().pixelColor(29, 29), QColor(Qt::green));
}

void MoreAppsTest::badIconsLeaveThePlaceholder_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<qint64>("declaredLength");
    QTest::addColumn<QString>("path");
    // A PNG whose header claims 100000 × 100000 pixels.
    QByteArray bomb = png(Qt::red, QSize(1, 1));
    const char side[4] = {0x00, 0x01, char(0x86), char(0xA0)};
    // In the PNG layout the IHDR width and height are big-endian 32-bit values at bytes 16 and 20.
    bomb.replace(16, 4, QByteArray(side, 4));
    bomb.replace(20, 4, QByteArray(side, 4));
    // The checksum over the 4-byte type and 13 data bytes from byte 12 is stored big-endian at 29,
    // right after them, so the patched header still checks.
    const quint32 crc = crc32(bomb.mid(12, 17)); // chunk type and data of IHDR
    for (int i = 0; i < 4; ++i)
        bomb[29 + i] = char(crc >> (24 - 8 * i));
    QTest::newRow("not a picture") << QByteArray("<html>hello</html>") << qint64(-1) << "/icon.png";
    // Content-Length announces 50 MB but only 1 MB is sent before the connection closes.
    QTest::newRow("50 MB announced") << QByteArray(1024 * 1024, 'x') << qint64(50) * 1024 * 1024
                                     << "/icon.png";
    QTest::newRow("huge declared size") << bomb << qint64(-1) << "/icon.png";
    // An unscripted path, so the server answers 404.
    QTest::newRow("missing") << QByteArray() << qint64(-1) << "/nothing.png";
}

void MoreAppsTest::badIconsLeaveThePlaceholder()
{
    QFETCH(QByteArray, body);
    QFETCH(qint64, declaredLength);
    QFETCH(QString, path);
    m_server->setResponse("/icon.png", {body, "image/png", 200, declaredLength});
    KPSubscribeToNewsletterMoreAppsThumbnailCache cache;
    cache.registerThumbnailSize(QSizeF(58, 58));
    RecordingCacheDelegate delegate;
    cache.setDelegate(&delegate);
    const QUrl icon = m_server->url(path);
    const qint64 placeholder = cache.placeholderImage().cacheKey();

    // A failed load leaves the placeholder, ends its pending state and its running slot, and
    // reports nothing to the delegate.
    QCOMPARE(cache.loadThumbnailForURL(icon).cacheKey(), placeholder);
    QTRY_VERIFY_WITH_TIMEOUT(cache.pendingThumbnailURLs().isEmpty(), 15000);
    QCOMPARE(cache.runningDocumentIDCount(), 0u);
    QTest::qWait(20);
    QVERIFY(delegate.calls.isEmpty());
    // The next request tries again.
    QCOMPARE(cache.loadThumbnailForURL(icon).cacheKey(), placeholder);
    // Failures are not cached: the URL is pending again and a second request reaches the server.
    QCOMPARE(cache.pendingThumbnailURLs(), QList<QUrl>{icon});
    QTRY_COMPARE(m_server->requests().size(), 2);

    // Addresses that are not web addresses are never fetched.
    const QUrl local = QUrl::fromLocalFile(QStringLiteral(QSM_TEST_DATA_DIR));
    QCOMPARE(cache.loadThumbnailForURL(local).cacheKey(), placeholder);
    // The local file URL never becomes pending.
    QTRY_VERIFY(!cache.pendingThumbnailURLs().contains(local));
}

// QTEST_MAIN creates the application object that the pane's widgets need.
QTEST_MAIN(MoreAppsTest)
#include "tst_more_apps.moc"
