/*
 * Tests the Help menu actions of QSMApplicationExtension against a local HTTP server and
 * environment overrides. init replaces the server before each case and points the newsletter,
 * store lookup and app id variables at it. The product-page case records URLs handed to
 * QDesktopServices instead of opening them. The newsletter cases follow the lifetime of the
 * subscribe window controller and the alerts shown when its page cannot load. main creates the
 * QApplication itself so that an application attribute can be set before it exists.
 */
#include "LocalHttpServer.h"
#include "QSMAppTestSupport.h"
#include "QSMApplicationExtension.h"
#include "QSMConfig.h"

#include <KPSubscribeToNewsletterKit/KPSubscribeToNewsletterKit.h>

#include <QApplication>
#include <QDesktopServices>
#include <QTest>

namespace {
// Stands in for the system browser: QDesktopServices calls open by name, and each URL is appended
// to opened in call order.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened.append(url); }
};
} // namespace

class HelpMenuTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void productPageOpensOnlyFromASecureAddress();
    void newsletterWindowIsKeptUntilItCloses();
    void unreachableNewsletterPageShowsNoNetworkConnection();

private:
    LocalHttpServer *m_server = nullptr;
};

void HelpMenuTest::init()
{
    // Deleting the previous case's server before making a new one keeps exactly one server alive.
    // The last one is never freed, which ends with the process.
    delete m_server;
    m_server = new LocalHttpServer;
    m_server->setResponse("/newsletter/signup.html", {"<html><body>Sign up</body></html>", "text/html"});
    m_server->setResponse("/lookup", {R"({"results": []})", "application/json"});
    // The newsletter page and the store lookup both resolve to this case's server; the store id is
    // what the newsletter controller is expected to exclude.
    qputenv("QSM_NEWSLETTER_URL", m_server->url("/newsletter/signup.html").toEncoded());
    qputenv("QSM_STORE_LOOKUP_URL", m_server->url("/lookup").toEncoded());
    qputenv("QSM_APP_STORE_ID", "555000555");
}

void HelpMenuTest::productPageOpensOnlyFromASecureAddress()
{
    UrlRecorder recorder;
    // Registering handlers for both schemes keeps every open inside the recorder; they are removed
    // at the end so later cases use the normal handlers.
    for (const char *scheme : {"https", "http"})
        QDesktopServices::setUrlHandler(scheme, &recorder, "open");
    QSMApplicationExtension extension;

    // Three calls: the unset variable gives the built-in address, the http loopback address is
    // accepted, and the http address on a named host is refused. So exactly two URLs are recorded.
    qunsetenv("QSM_PRODUCT_URL");
    extension.helpMenuItemAction();
    qputenv("QSM_PRODUCT_URL", "http://127.0.0.1:9/quillsum/");
    extension.helpMenuItemAction();
    qputenv("QSM_PRODUCT_URL", "http://inkhollow.example/quillsum/");
    extension.helpMenuItemAction();

    QCOMPARE(recorder.opened,
             (QList<QUrl>{QUrl(QStringLiteral(QSM_PRODUCT_URL)), QUrl("http://127.0.0.1:9/quillsum/")}));
    QCOMPARE(recorder.opened.first().scheme(), QStringLiteral("https"));
    for (const char *scheme : {"https", "http"})
        QDesktopServices::unsetUrlHandler(scheme);
}

void HelpMenuTest::newsletterWindowIsKeptUntilItCloses()
{
    QSMApplicationExtension extension;
    // No controller exists until the window is first asked for.
    QVERIFY(!extension.subscribeToNewsletterWindowController());
    extension.showSubscribeToNewsletterWindow();
    QPointer<KPSubscribeToNewsletterWindowController> first =
        extension.subscribeToNewsletterWindowController();
    QVERIFY(first);
    QCOMPARE(first->delegate(), &extension);
    QVERIFY(first->appIdentifiersToExclude().contains("555000555"));
    QVERIFY(first->window()->isVisible());

    // Asking again while the window is open reuses the same controller instead of making a second
    // one.
    extension.showSubscribeToNewsletterWindow();
    QCOMPARE(extension.subscribeToNewsletterWindowController(), first.data());

    // Closing the window clears the extension's pointer at once, while the controller itself is
    // destroyed later, which is why the QPointer is waited on with QTRY_VERIFY.
    first->window()->close();
    QVERIFY(!extension.subscribeToNewsletterWindowController());
    QTRY_VERIFY(!first);

    extension.showSubscribeToNewsletterWindow();
    QVERIFY(extension.subscribeToNewsletterWindowController());
}

void HelpMenuTest::unreachableNewsletterPageShowsNoNetworkConnection()
{
    // Listening on an ephemeral port and closing straight away yields a local port with nothing
    // behind it, so the page load fails to connect.
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost);
    qputenv("QSM_NEWSLETTER_URL",
            QStringLiteral("http://127.0.0.1:%1/newsletter/signup.html").arg(closed.serverPort()).toUtf8());
    closed.close();

    QSMApplicationExtension extension;
    QSMAppTestSupport::MessageBoxCatcher alerts;
    extension.showSubscribeToNewsletterWindow();
    QPointer<KPSubscribeToNewsletterWindowController> controller =
        extension.subscribeToNewsletterWindowController();
    QPointer<QWidget> window = controller->window();
    // Up to 30 seconds is allowed for the failed load to be reported.
    QTRY_VERIFY_WITH_TIMEOUT(alerts.texts.contains("No Network Connection"), 30000);
    QCOMPARE(alerts.texts.size(), 2); // the page's error, then the program's alert
    QCOMPARE(alerts.texts.last(), QStringLiteral("No Network Connection"));
    QCOMPARE(
        alerts.informativeTexts.last(),
        QStringLiteral(
            "Failed to connect to the server. Please check your network connection and try again later."));
    QVERIFY(!extension.subscribeToNewsletterWindowController());
    // The window may already be destroyed or only hidden; either state passes.
    QVERIFY(!window || !window->isVisible());
    QTRY_VERIFY(!controller);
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
    // The attribute has to be set before QApplication is constructed, which is why main is written
    // by hand instead of using QTEST_MAIN.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    HelpMenuTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_help_menu.moc"
