#pragma once

#include <KPSubscribeToNewsletterKit/kpsubscribetonewsletterkit_export.h>

#include <QObject>
#include <QStringList>
#include <QtPlugin>

#include <memory>

class KPNewsletterColorView;
class KPSubscribeToNewsletterMoreAppsDisplayViewController;
class KPSubscribeToNewsletterWindowController;
class KPSubscribeToNewsletterWindowControllerPrivate;
class QLabel;
class QSplitter;
class QWebEngineLoadingInfo;
class QWebEngineView;
class QWidget;

/// Told when the newsletter window closes and when its page could not be reached. Both are
/// required. Implement it in a QObject with Q_INTERFACES.
class KPSubscribeToNewsletterWindowControllerDelegate
{
public:
    virtual ~KPSubscribeToNewsletterWindowControllerDelegate() = default;
    /// The window is about to close.
    virtual void
    subscribeToNewsletterWindowControllerWillClose(KPSubscribeToNewsletterWindowController *controller) = 0;
    /// The sign-up page failed before any of it loaded.
    virtual void subscribeToNewsletterWindowControllerDidFailToConnectToServer(
        KPSubscribeToNewsletterWindowController *controller) = 0;
};
#define KPSubscribeToNewsletterWindowControllerDelegate_iid                                                  \
    "org.inkhollow.KPSubscribeToNewsletterKit.KPSubscribeToNewsletterWindowControllerDelegate/1.0"
Q_DECLARE_INTERFACE(KPSubscribeToNewsletterWindowControllerDelegate,
                    KPSubscribeToNewsletterWindowControllerDelegate_iid)

/**
 * Runs the newsletter window: the sign-up page on the left, the maker's other programs on the
 * right. The window is made on first use (window(), showWindow()) and belongs to the controller.
 */
class KPSUBSCRIBETONEWSLETTERKIT_EXPORT KPSubscribeToNewsletterWindowController : public QObject
{
    Q_OBJECT
public:
    /// A controller whose list leaves out the kit's excluded programs and @p appIdentifiersToExclude.
    explicit KPSubscribeToNewsletterWindowController(const QStringList &appIdentifiersToExclude = {},
                                                     QObject *parent = nullptr);
    ~KPSubscribeToNewsletterWindowController() override;

    /// The window, made and set up on the first call.
    QWidget *window();
    bool isWindowLoaded() const;
    /// Shows the window and brings it to the front.
    void showWindow();
    /// Closes the window.
    void close();

    QWebEngineView *webView() const;
    bool didLoadMainFrame() const;
    bool didSubscribe() const;
    KPNewsletterColorView *titleBarLine() const;
    KPNewsletterColorView *lineBeneathLogo() const;
    /// The vertical line along the right edge of the sign-up page.
    KPNewsletterColorView *webViewEdgeLine() const;
    QSplitter *splitView() const;
    KPSubscribeToNewsletterMoreAppsDisplayViewController *moreAppsTableViewController() const;
    /// Spins while the sign-up page loads.
    QWidget *activityIndicator() const;
    QStringList appIdentifiersToExclude() const;
    QLabel *titleLabel() const;
    /// The delegate: a QObject that implements KPSubscribeToNewsletterWindowControllerDelegate.
    QObject *delegate() const;
    void setDelegate(QObject *delegate);

signals:
    /// An error was shown to the user.
    void errorPresented(const QString &message);

private:
    void windowDidLoad();
    void windowWillClose();
    void webViewLoadingChanged(const QWebEngineLoadingInfo &info);
    void webViewDidFinishLoadForMainFrame();
    void webViewResourceDidFinishLoading();
    void webViewDidFailLoadWithError(const QString &error);
    void webViewDidFailProvisionalLoadWithError(const QString &error);
    void presentError(const QString &error);
    KPSubscribeToNewsletterWindowControllerDelegate *windowDelegate() const;

    friend class KPSubscribeToNewsletterWindow;
    friend class KPSubscribeToNewsletterRequestWatcher;
    std::unique_ptr<KPSubscribeToNewsletterWindowControllerPrivate> d;
};
