/*
 * Exercises the newsletter sign-up window controller against a local HTTP server. Before each
 * test, init creates a fresh server and points the controller's URLs at it through environment
 * variables. The tests check four things: how the exclusion list is built from the fixed
 * identifiers plus the caller's, where the separator lines sit, that a loaded page followed by a
 * later resource counts as subscribing, and that an unreachable or insecure URL gives exactly one
 * alert and one failure callback. RecordingWindowDelegate logs the delegate calls in order, and
 * AlertDismisser closes the alerts so the tests keep running.
 */
#include "KPNewsletterWindowGeometry.h"
#include "LocalHttpServer.h"

#include <KPSubscribeToNewsletterKit/KPSubscribeToNewsletterKit.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QSignalSpy>
#include <QSplitter>
#include <QTest>
#include <QTimer>
#include <QWebEngineView>

namespace {

// Records each delegate callback as a string in call order, so one QStringList comparison checks
// both the sequence and the count of callbacks.
class RecordingWindowDelegate : public QObject, public KPSubscribeToNewsletterWindowControllerDelegate
{
    Q_OBJECT
    Q_INTERFACES(KPSubscribeToNewsletterWindowControllerDelegate)
public:
    QStringList events;
    void subscribeToNewsletterWindowControllerWillClose(KPSubscribeToNewsletterWindowController *) override
    {
        events.append("will close");
    }
    void subscribeToNewsletterWindowControllerDidFailToConnectToServer(
        KPSubscribeToNewsletterWindowController *) override
    {
        events.append("failed to connect");
    }
};

// Dismisses every application-modal alert as soon as it shows, and counts them.
class AlertDismisser : public QObject
{
public:
    int dismissed = 0;
    AlertDismisser()
    {
        // Polls every 20 ms, because the alert can appear at any point while the test is waiting;
        // done(Ok) closes it so the test goes on.
        m_timer.setInterval(20);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            // Only a QMessageBox is counted and closed; any other modal widget is left open.
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                ++dismissed;
                box->done(QMessageBox::Ok);
            }
        });
        m_timer.start();
    }

private:
    QTimer m_timer;
};

// The script requests an image 50 ms after load, with Date.now() in the query so the URL is never
// the same twice, giving the controller a resource requested after the main frame has finished.
const QByteArray SignUpPage = R"(<!doctype html><html><body style="height:3000px">
<form><input name="email" aria-label="Email"><button>Sign up</button></form>
<script>
window.addEventListener('load', function () {
  setTimeout(function () { var i = new Image(); i.src = '/pixel.png?' + Date.now(); document.body.appendChild(i); }, 50);
});
</script></body></html>)";

// Binds to a free port and then returns; the server is destroyed at that point, so the URL names a
// port where nothing listens.
QString closedPortURL()
{
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost);
    return QStringLiteral("http://127.0.0.1:%1/newsletter/signup.html").arg(closed.serverPort());
}

} // namespace

class NewsletterWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void excludedAndFeaturedIdentifiers();
    void lineFramesFromTheDesign();
    void signUpPageLoadsAndLaterResourcesCountAsSubscribing();
    void unreachablePageIsReportedOnceAfterTheError();
    void insecurePageIsNotLoaded();

private:
    LocalHttpServer *m_server = nullptr;
};

// Runs before each test, so every test starts with a new server and an empty request log; tests
// that need another page set QSM_NEWSLETTER_URL again after this.
void NewsletterWindowTest::init()
{
    delete m_server;
    m_server = new LocalHttpServer;
    m_server->setResponse("/newsletter/signup.html", {SignUpPage, "text/html"});
    // The image served for the page's delayed request.
    m_server->setResponse("/pixel.png",
                          {QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42m"
                                                  "P8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg=="),
                           "image/png"});
    m_server->setResponse("/lookup", {R"({"results": []})", "application/json"});
    qputenv("QSM_NEWSLETTER_URL", m_server->url("/newsletter/signup.html").toEncoded());
    qputenv("QSM_STORE_LOOKUP_URL", m_server->url("/lookup").toEncoded());
}

void NewsletterWindowTest::excludedAndFeaturedIdentifiers()
{
    const QStringList fixed = KPSubscribeToNewsletterKitSettings::alwaysExcludedAppIdentifiers();
    const QStringList featured = KPSubscribeToNewsletterKitSettings::featuredAppIdentifiers();
    QCOMPARE(fixed.size(), 4);
    QCOMPARE(featured.size(), 3);

    // Exclusions are the fixed identifiers followed by the caller's new ones in first-seen order:
    // an identifier already fixed adds nothing, and {"77","88","77"} adds "77","88".
    QCOMPARE(KPSubscribeToNewsletterWindowController().appIdentifiersToExclude(), fixed);
    QCOMPARE(KPSubscribeToNewsletterWindowController({fixed.at(2)}).appIdentifiersToExclude(), fixed);
    const QStringList withDuplicate{"77", "88", "77"};
    QCOMPARE(KPSubscribeToNewsletterWindowController(withDuplicate).appIdentifiersToExclude(),
             fixed + QStringList({"77", "88"}));

    KPSubscribeToNewsletterWindowController controller({featured.at(1)});
    QCOMPARE(controller.appIdentifiersToExclude(), fixed + QStringList{featured.at(1)});
    // Building the window creates the more-apps pane, which must carry the same exclusions.
    controller.window();
    auto *pane = controller.moreAppsTableViewController();
    QVERIFY(pane);
    QCOMPARE(pane->appIdentifiersToExclude(), fixed + QStringList{featured.at(1)});
    // A featured identifier that is excluded drops out of the high-priority list, leaving featured
    // entries 0 and 2 in their order.
    QCOMPARE(pane->highPriorityAppIdentifiers(), (QStringList{featured.at(0), featured.at(2)}));
}

void NewsletterWindowTest::lineFramesFromTheDesign()
{
    using namespace KPNewsletterWindowGeometry;
    // Frames are bottom-up: in content 400 high, the title line is the top row at y 399, and
    // topDown flips it to y 0.
    QCOMPARE(titleBarLineFrame(400, 700), QRectF(0, 399, 700, 1));
    QCOMPARE(topDown(titleBarLineFrame(400, 700), 400), QRect(0, 0, 700, 1));
    // With these arguments the edge line is at x 449, one unit inside the 450 edge, and it spans
    // the full 400 height.
    QCOMPARE(webViewEdgeLineFrame(0, 450, 400), QRectF(449, 0, 1, 400));
    QCOMPARE(topDown(webViewEdgeLineFrame(0, 450, 400), 400), QRect(449, 0, 1, 400));
    // A height of 400.6 still gives y 399, so the height is taken down to a whole number.
    QCOMPARE(titleBarLineFrame(400.6, 700), QRectF(0, 399, 700, 1));

    // In the window: the lines sit on the top edge and on the page's right edge.
    KPSubscribeToNewsletterWindowController controller;
    controller.showWindow();
    QWidget *window = controller.window();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCOMPARE(controller.titleBarLine()->geometry(), QRect(0, 0, window->width(), 1));
    // QRect::right() is x + width - 1, so the edge line must sit on the page's last column.
    const QRect page(controller.webView()->mapTo(window, QPoint(0, 0)), controller.webView()->size());
    QCOMPARE(controller.webViewEdgeLine()->geometry(), QRect(page.right(), 0, 1, window->height()));
    QCOMPARE(controller.titleBarLine()->alphaValue(), 0.3);
    QCOMPARE(controller.lineBeneathLogo()->alphaValue(), 0.4);
    QVERIFY(!controller.titleLabel()->text().isEmpty());

    // The divider does not move.
    QSplitter *split = controller.splitView();
    const QList<int> sizes = split->sizes();
    QSplitterHandle *handle = split->handle(1);
    // Dragging handle 1 by 120 px to the left must leave the sizes as they were.
    QTest::mousePress(handle, Qt::LeftButton);
    QTest::mouseMove(handle, QPoint(-120, 5));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(-120, 5));
    QCOMPARE(split->sizes(), sizes);
    controller.close();
}

void NewsletterWindowTest::signUpPageLoadsAndLaterResourcesCountAsSubscribing()
{
    KPSubscribeToNewsletterWindowController controller({"1"});
    RecordingWindowDelegate delegate;
    controller.setDelegate(&delegate);
    // The delegate and spy are attached before showWindow, so nothing emitted during loading is
    // missed.
    QSignalSpy errors(&controller, &KPSubscribeToNewsletterWindowController::errorPresented);
    controller.showWindow();
    QVERIFY(!controller.didLoadMainFrame());
    // Loading is asynchronous, so the main frame is not loaded right after showWindow; the long
    // timeout covers web engine start-up.
    QTRY_VERIFY_WITH_TIMEOUT(controller.didLoadMainFrame(), 30000);
    // Once the main frame has loaded, the activity indicator must have stopped.
    QVERIFY(!controller.activityIndicator()->property("animating").toBool());
    // Here didSubscribe comes from the image the page requests after load, not from the main
    // frame.
    QTRY_VERIFY_WITH_TIMEOUT(controller.didSubscribe(), 10000);
    QVERIFY(m_server->requests().contains("/newsletter/signup.html"));
    QCOMPARE(errors.count(), 0);

    controller.close();
    // Closing reaches the delegate once, and no failure callback was recorded.
    QCOMPARE(delegate.events, QStringList{"will close"});
}

void NewsletterWindowTest::unreachablePageIsReportedOnceAfterTheError()
{
    qputenv("QSM_NEWSLETTER_URL", closedPortURL().toUtf8());
    KPSubscribeToNewsletterWindowController controller;
    RecordingWindowDelegate delegate;
    controller.setDelegate(&delegate);
    QSignalSpy errors(&controller, &KPSubscribeToNewsletterWindowController::errorPresented);
    // The error signal is logged into the delegate's list, so the comparison below also checks the
    // order: the alert first, then the failure callback.
    connect(&controller, &KPSubscribeToNewsletterWindowController::errorPresented, &delegate,
            [&delegate] { delegate.events.append("error shown"); });
    AlertDismisser dismisser;
    controller.showWindow();
    QTRY_VERIFY_WITH_TIMEOUT(delegate.events.contains("failed to connect"), 30000);
    // The extra wait lets a second alert or callback show up before the counts are compared.
    QTest::qWait(200);
    QCOMPARE(delegate.events, (QStringList{"error shown", "failed to connect"}));
    QCOMPARE(errors.count(), 1);
    QCOMPARE(dismisser.dismissed, 1);
    QVERIFY(!controller.didLoadMainFrame());
}

void NewsletterWindowTest::insecurePageIsNotLoaded()
{
    // A plain-http URL on a non-local host, which the controller must refuse.
    qputenv("QSM_NEWSLETTER_URL", "http://inkhollow.example/newsletter/signup.html");
    KPSubscribeToNewsletterWindowController controller;
    RecordingWindowDelegate delegate;
    controller.setDelegate(&delegate);
    AlertDismisser dismisser;
    // Building the window without showing it is enough to reach the refusal.
    controller.window();
    QTRY_COMPARE(delegate.events, QStringList{"failed to connect"});
    QCOMPARE(dismisser.dismissed, 1);
    // The web view never received a URL.
    QCOMPARE(controller.webView()->url(), QUrl());
}

#if defined(__SANITIZE_ADDRESS__)
// The web engine frees some of its own objects with a sized delete of another type; that is inside
// the library, not in this program.
extern "C" const char *__asan_default_options()
{
    return "new_delete_type_mismatch=0";
}
#endif

int main(int argc, char *argv[])
{
    // Qt WebEngine needs shared OpenGL contexts, and the attribute must be set before the
    // QApplication exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    NewsletterWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_newsletter_window.moc"
