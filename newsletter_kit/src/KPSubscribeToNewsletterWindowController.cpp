/*
 * Builds and runs the newsletter sign-up window: a header with logo and heading, a fixed split
 * between a web view showing the sign-up page and a list of other programs, and thin lines laid
 * over the window. The window and everything in it are made on the first call to window(), where
 * windowDidLoad connects the page's loading results and a request watcher to the controller.
 * didSubscribe turns true once a sub-resource request is seen after the main frame has loaded.
 * Load failures are shown in a modal alert; failures to reach the server, and closing, are also
 * passed to the delegate.
 */
#include "KPSubscribeToNewsletterKit/KPSubscribeToNewsletterWindowController.h"

#include "KPActivityIndicator.h"
#include "KPNewsletterWindowGeometry.h"
#include "KPSubscribeToNewsletterKit/KPNewsletterColorView.h"
#include "KPSubscribeToNewsletterKit/KPSubscribeToNewsletterKitExtension.h"
#include "KPSubscribeToNewsletterKit/KPSubscribeToNewsletterKitSettings.h"
#include "KPSubscribeToNewsletterKit/KPSubscribeToNewsletterMoreAppsDisplayViewController.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPointer>
#include <QSplitter>
#include <QVBoxLayout>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

Q_LOGGING_CATEGORY(lcNewsletterWindow, "com.kp.newsletterkit.window")

namespace {
constexpr QSize WindowSize(900, 620);
// Width of the sign-up pane; the list gets the rest, 900 - 560 = 340.
constexpr int SignUpPaneWidth = 560;
// Chromium's code for a navigation cut short by another one or by closing: not a failure.
constexpr int AbortedNavigationCode = -3;
} // namespace

// The window: it tells its controller before it closes and lays the lines out when its size is
// known.
class KPSubscribeToNewsletterWindow : public QWidget
{
public:
    // The controller owns the window, so this pointer stays valid for the window's whole life.
    explicit KPSubscribeToNewsletterWindow(KPSubscribeToNewsletterWindowController *controller)
        : m_controller(controller)
    {
    }

protected:
    void closeEvent(QCloseEvent *event) override
    {
        // The base class accepts the event, and the delegate is told after that.
        QWidget::closeEvent(event);
        m_controller->windowWillClose();
    }
    // Both run placeLines, because the lines need the window's final size and the web view's place
    // in it.
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void placeLines();
    KPSubscribeToNewsletterWindowController *m_controller;
};

// Every sub-resource the page asks for once the page is there.
class KPSubscribeToNewsletterRequestWatcher : public QWebEngineUrlRequestInterceptor
{
public:
    // Parented to the controller, which therefore deletes it.
    explicit KPSubscribeToNewsletterRequestWatcher(KPSubscribeToNewsletterWindowController *controller)
        : QWebEngineUrlRequestInterceptor(controller), m_controller(controller)
    {
    }

    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        // Each request other than the main frame's queues a call to
        // webViewResourceDidFinishLoading, made when the request is seen rather than when the
        // resource arrives.
        if (info.resourceType() != QWebEngineUrlRequestInfo::ResourceTypeMainFrame)
            QMetaObject::invokeMethod(
                m_controller, [controller = m_controller] { controller->webViewResourceDidFinishLoading(); },
                Qt::QueuedConnection);
    }

private:
    KPSubscribeToNewsletterWindowController *m_controller;
};

class KPSubscribeToNewsletterWindowControllerPrivate
{
public:
    // Owned here and destroyed explicitly in the destructor; every widget below is a descendant of
    // it.
    std::unique_ptr<KPSubscribeToNewsletterWindow> window;
    QWebEngineView *webView = nullptr;
    // Set by the first successful main-frame load and never cleared.
    bool didLoadMainFrame = false;
    // Set by the first sub-resource request seen after didLoadMainFrame, and never cleared.
    bool didSubscribe = false;
    KPNewsletterColorView *titleBarLine = nullptr;
    KPNewsletterColorView *lineBeneathLogo = nullptr;
    KPNewsletterColorView *webViewEdgeLine = nullptr;
    QSplitter *splitView = nullptr;
    KPSubscribeToNewsletterMoreAppsDisplayViewController *moreAppsTableViewController = nullptr;
    KPActivityIndicator *activityIndicator = nullptr;
    QStringList appIdentifiersToExclude;
    QLabel *titleLabel = nullptr;
    // Becomes null by itself when the delegate object is destroyed.
    QPointer<QObject> delegate;
    KPSubscribeToNewsletterRequestWatcher *requestWatcher = nullptr;
};

KPSubscribeToNewsletterWindowController::KPSubscribeToNewsletterWindowController(
    const QStringList &appIdentifiersToExclude, QObject *parent)
    : QObject(parent), d(std::make_unique<KPSubscribeToNewsletterWindowControllerPrivate>())
{
    // Example: always-excluded {A} and the caller's {A, B} give {A, B}; with no caller list the
    // settings list is used as it is, without removing duplicates.
    QStringList identifiers = KPSubscribeToNewsletterKitSettings::alwaysExcludedAppIdentifiers();
    if (!appIdentifiersToExclude.isEmpty()) {
        identifiers += appIdentifiersToExclude;
        identifiers.removeDuplicates();
    }
    d->appIdentifiersToExclude = identifiers;
}

KPSubscribeToNewsletterWindowController::~KPSubscribeToNewsletterWindowController()
{
    if (d->webView) {
        // The page and its interceptor are cut off first, so no loading result or request reaches
        // the controller while the window and web view are torn down.
        d->webView->page()->disconnect(this);
        d->webView->page()->setUrlRequestInterceptor(nullptr);
    }
    if (d->splitView)
        d->splitView->disconnect(this);
    // Destroyed here rather than with d, so the window and its children go while every other field
    // of d is still in place.
    d->window.reset();
}

QWidget *KPSubscribeToNewsletterWindowController::window()
{
    if (!d->window) {
        // Built once and without a parent widget, so it is a top-level window; windowDidLoad runs
        // only here.
        d->window = std::make_unique<KPSubscribeToNewsletterWindow>(this);
        windowDidLoad();
    }
    return d->window.get();
}

bool KPSubscribeToNewsletterWindowController::isWindowLoaded() const
{
    return d->window != nullptr;
}

void KPSubscribeToNewsletterWindowController::showWindow()
{
    QWidget *shown = window();
    shown->show();
    shown->raise();
    shown->activateWindow();
}

void KPSubscribeToNewsletterWindowController::close()
{
    // Does nothing if the window was never built; otherwise closeEvent tells the delegate.
    if (d->window)
        d->window->close();
}

QWebEngineView *KPSubscribeToNewsletterWindowController::webView() const
{
    return d->webView;
}
bool KPSubscribeToNewsletterWindowController::didLoadMainFrame() const
{
    return d->didLoadMainFrame;
}
bool KPSubscribeToNewsletterWindowController::didSubscribe() const
{
    return d->didSubscribe;
}
KPNewsletterColorView *KPSubscribeToNewsletterWindowController::titleBarLine() const
{
    return d->titleBarLine;
}
KPNewsletterColorView *KPSubscribeToNewsletterWindowController::lineBeneathLogo() const
{
    return d->lineBeneathLogo;
}
KPNewsletterColorView *KPSubscribeToNewsletterWindowController::webViewEdgeLine() const
{
    return d->webViewEdgeLine;
}
QSplitter *KPSubscribeToNewsletterWindowController::splitView() const
{
    return d->splitView;
}
KPSubscribeToNewsletterMoreAppsDisplayViewController *
KPSubscribeToNewsletterWindowController::moreAppsTableViewController() const
{
    return d->moreAppsTableViewController;
}
QWidget *KPSubscribeToNewsletterWindowController::activityIndicator() const
{
    return d->activityIndicator;
}
QStringList KPSubscribeToNewsletterWindowController::appIdentifiersToExclude() const
{
    return d->appIdentifiersToExclude;
}
QLabel *KPSubscribeToNewsletterWindowController::titleLabel() const
{
    return d->titleLabel;
}
QObject *KPSubscribeToNewsletterWindowController::delegate() const
{
    return d->delegate;
}
void KPSubscribeToNewsletterWindowController::setDelegate(QObject *delegate)
{
    d->delegate = delegate;
}

KPSubscribeToNewsletterWindowControllerDelegate *
KPSubscribeToNewsletterWindowController::windowDelegate() const
{
    // Null when there is no delegate or it does not implement
    // KPSubscribeToNewsletterWindowControllerDelegate.
    return qobject_cast<KPSubscribeToNewsletterWindowControllerDelegate *>(d->delegate.data());
}

void KPSubscribeToNewsletterWindowController::windowDidLoad()
{
    QWidget *window = d->window.get();
    window->setWindowTitle(tr("Subscribe to Our Newsletter"));
    window->setAccessibleName(tr("Newsletter"));
    window->setFixedSize(WindowSize);

    // The header: logo, heading and a line beneath.
    auto *logo = new QLabel(window);
    QPixmap logoPicture(QStringLiteral(":/KPSubscribeToNewsletterKit/images/KPNewsletterLogo.png"));
    // Drawn at half its pixel size.
    logoPicture.setDevicePixelRatio(2.0);
    logo->setPixmap(logoPicture);
    logo->setAccessibleName(tr("Logo"));
    d->titleLabel = new QLabel(tr("Stay in Touch"), window);
    d->titleLabel->setAccessibleName(d->titleLabel->text());
    QFont heading = d->titleLabel->font();
    heading.setPointSize(26);
    d->titleLabel->setFont(heading);
    d->titleLabel->setStyleSheet(QStringLiteral("color: #2e2e2e;"));
    // When Open Sans Light is installed it replaces the 26-point heading with a 48-point one.
    if (QFontDatabase::families().contains(QStringLiteral("Open Sans")) &&
        QFontDatabase::styles(QStringLiteral("Open Sans")).contains(QStringLiteral("Light")))
        d->titleLabel->setFont(QFontDatabase::font(QStringLiteral("Open Sans"), QStringLiteral("Light"), 48));
    d->lineBeneathLogo = new KPNewsletterColorView(window);
    d->lineBeneathLogo->setBackgroundColor(Qt::black);
    d->lineBeneathLogo->setFixedHeight(1);

    // The two panes: the sign-up page, and the list of other programs.
    d->splitView = new QSplitter(Qt::Horizontal, window);
    // Neither pane can be collapsed, and the handle is one pixel wide.
    d->splitView->setChildrenCollapsible(false);
    d->splitView->setHandleWidth(1);
    auto *pagePane = new QWidget(d->splitView);
    auto *listPane = new QWidget(d->splitView);
    d->webView = new QWebEngineView(pagePane);
    d->webView->setAccessibleName(tr("Newsletter sign-up page"));
    d->activityIndicator = new KPActivityIndicator(pagePane);
    auto *pageLayout = new QGridLayout(pagePane);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->addWidget(d->webView, 0, 0);
    // Same grid cell as the web view, so the indicator sits centered over the page.
    pageLayout->addWidget(d->activityIndicator, 0, 0, Qt::AlignCenter);
    d->splitView->addWidget(pagePane);
    d->splitView->addWidget(listPane);
    d->splitView->setSizes({SignUpPaneWidth, WindowSize.width() - SignUpPaneWidth});
    // The divider stays where it is.
    for (int index = 0; index < d->splitView->count(); ++index)
        d->splitView->handle(index)->setEnabled(false);

    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 1, 0, 0);
    layout->setSpacing(0);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(24, 16, 24, 14);
    header->setSpacing(16);
    header->addWidget(logo);
    header->addWidget(d->titleLabel, 1);
    layout->addLayout(header);
    layout->addWidget(d->lineBeneathLogo);
    layout->addWidget(d->splitView, 1);

    // The featured programs the caller does not exclude, then the list in the last pane, one
    // point below its top.
    QStringList featured = KPSubscribeToNewsletterKitSettings::featuredAppIdentifiers();
    // Example: featured {X, Y} with Y excluded passes {X} to the list.
    featured.removeIf(
        [this](const QString &identifier) { return d->appIdentifiersToExclude.contains(identifier); });
    d->moreAppsTableViewController = new KPSubscribeToNewsletterMoreAppsDisplayViewController(
        d->appIdentifiersToExclude, featured, listPane);
    auto *listLayout = new QVBoxLayout(listPane);
    listLayout->setContentsMargins(0, 1, 0, 0);
    listLayout->addWidget(d->moreAppsTableViewController);

    QWebEnginePage *page = d->webView->page();
    connect(page, &QWebEnginePage::loadingChanged, this,
            &KPSubscribeToNewsletterWindowController::webViewLoadingChanged);
    d->requestWatcher = new KPSubscribeToNewsletterRequestWatcher(this);
    // Requests from the page now reach the watcher, which is what sets didSubscribe.
    page->setUrlRequestInterceptor(d->requestWatcher);
    // Transparent, so the window's background color set below shows through wherever the page
    // draws none.
    page->setBackgroundColor(Qt::transparent);

    QPalette palette = window->palette();
    palette.setBrush(QPalette::Window, kpstn_windowBackgroundColor());
    window->setPalette(palette);
    window->setAutoFillBackground(true);

    // Stopped only when the main frame loads; a failed load leaves it running.
    d->activityIndicator->startAnimation();

    // The page cannot be scrolled.
    QWebEngineScript noScrolling;
    noScrolling.setName(QStringLiteral("KPNoScrolling"));
    noScrolling.setInjectionPoint(QWebEngineScript::DocumentReady);
    // Runs in the application's own script world at DocumentReady of each load, apart from the
    // page's own scripts.
    noScrolling.setWorldId(QWebEngineScript::ApplicationWorld);
    noScrolling.setSourceCode(QStringLiteral("document.documentElement.style.overflow = 'hidden';"
                                             "if (document.body) document.body.style.overflow = 'hidden';"));
    page->scripts().insert(noScrolling);

    const QUrl signUpPage = KPSubscribeToNewsletterKitSettings::signUpPageURL();
    if (KPSubscribeToNewsletterKitSettings::isPermittedURL(signUpPage)) {
        d->webView->load(signUpPage);
    } else {
        qCWarning(lcNewsletterWindow)
            << "Not loading the sign-up page from an insecure address" << signUpPage;
        // Queued so that the failure, its alert and the delegate call all come after window() has
        // returned.
        QMetaObject::invokeMethod(
            this,
            [this] {
                webViewDidFailProvisionalLoadWithError(tr("The newsletter page is not at a secure address."));
            },
            Qt::QueuedConnection);
    }

    d->lineBeneathLogo->setAlphaValue(0.4);
    // The three lines are made last and kept out of the layouts; placeLines positions them, and it
    // returns early until the last two exist.
    d->titleBarLine = new KPNewsletterColorView(window);
    d->titleBarLine->setBackgroundColor(Qt::black);
    d->titleBarLine->setAlphaValue(0.3);
    d->webViewEdgeLine = new KPNewsletterColorView(window);
    d->webViewEdgeLine->setBackgroundColor(Qt::black);
    d->webViewEdgeLine->setAlphaValue(0.3);
}

void KPSubscribeToNewsletterWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeLines();
}

void KPSubscribeToNewsletterWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    placeLines();
}

void KPSubscribeToNewsletterWindow::placeLines()
{
    using namespace KPNewsletterWindowGeometry;
    auto &d = m_controller->d;
    // Resize or show events that arrive while the window is being built, before the lines exist,
    // are ignored.
    if (!d->titleBarLine || !d->webViewEdgeLine)
        return;
    // Activated first so that the web view's position read below reflects the current layout.
    if (layout())
        layout()->activate();
    const qreal height = this->height();
    d->titleBarLine->setGeometry(topDown(titleBarLineFrame(height, width()), height));
    // The web view's frame in window coordinates, from which its left edge and width are taken.
    const QRect page(d->webView->mapTo(this, QPoint(0, 0)), d->webView->size());
    d->webViewEdgeLine->setGeometry(topDown(webViewEdgeLineFrame(page.x(), page.width(), height), height));
    // Raised above the layout's widgets, which would otherwise cover them.
    d->titleBarLine->raise();
    d->webViewEdgeLine->raise();
}

void KPSubscribeToNewsletterWindowController::windowWillClose()
{
    if (auto *delegate = windowDelegate())
        delegate->subscribeToNewsletterWindowControllerWillClose(this);
}

void KPSubscribeToNewsletterWindowController::webViewLoadingChanged(const QWebEngineLoadingInfo &info)
{
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadSucceededStatus:
        webViewDidFinishLoadForMainFrame();
        break;
    case QWebEngineLoadingInfo::LoadFailedStatus:
        // Example: a navigation cut short by another gives -3 and is ignored; a 404 is in the HTTP
        // domain and only shows an alert; a failed name lookup is in another domain and also tells
        // the delegate.
        if (info.errorCode() == AbortedNavigationCode)
            break;
        // An HTTP error status or an internal failure comes after the page had begun to load;
        // failures to reach the server come before any of it loaded.
        if (info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain ||
            info.errorDomain() == QWebEngineLoadingInfo::InternalErrorDomain)
            webViewDidFailLoadWithError(info.errorString());
        else
            webViewDidFailProvisionalLoadWithError(info.errorString());
        break;
    // A started load and any other status change nothing.
    default:
        break;
    }
}

void KPSubscribeToNewsletterWindowController::webViewDidFinishLoadForMainFrame()
{
    // Also reached for later successful navigations; the flag simply stays true.
    d->didLoadMainFrame = true;
    d->activityIndicator->stopAnimation();
}

void KPSubscribeToNewsletterWindowController::webViewResourceDidFinishLoading()
{
    // Requests seen while the page is still loading, before its success is reported, do not count.
    if (d->didLoadMainFrame)
        d->didSubscribe = true;
}

void KPSubscribeToNewsletterWindowController::webViewDidFailLoadWithError(const QString &error)
{
    // Shown after the web view's own callback has returned: the alert runs its own event loop.
    QMetaObject::invokeMethod(
        this, [this, error] { presentError(error); }, Qt::QueuedConnection);
}

void KPSubscribeToNewsletterWindowController::webViewDidFailProvisionalLoadWithError(const QString &error)
{
    // The invocation is dropped if the controller is gone before it runs, so self is valid on
    // entry; the controller may be gone once the alert returns, hence the check before the
    // delegate call.
    QPointer<KPSubscribeToNewsletterWindowController> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, error] {
            self->presentError(error);
            if (!self)
                return;
            if (auto *delegate = self->windowDelegate())
                delegate->subscribeToNewsletterWindowControllerDidFailToConnectToServer(self);
        },
        Qt::QueuedConnection);
}

void KPSubscribeToNewsletterWindowController::presentError(const QString &error)
{
    qCWarning(lcNewsletterWindow) << "Newsletter page:" << error;
    // Emitted before the alert blocks, so listeners hear of the error at once.
    emit errorPresented(error);
    // Without a parent: the window may go while the alert is up.
    QMessageBox alert(QMessageBox::Warning, tr("Newsletter"), error, QMessageBox::Ok);
    // Application-modal: no other window of the program takes input until the alert is dismissed.
    alert.setWindowModality(Qt::ApplicationModal);
    // Returns only when the alert is dismissed; other events are handled meanwhile.
    alert.exec();
}
