#pragma once

#include <KPSubscribeToNewsletterKit/KPSubscribeToNewsletterWindowController.h>

#include <QObject>
#include <QPointer>
#include <QUrl>

// The program's Help actions: the product's web page and the newsletter window, whose controller
// this object keeps (and is the delegate of) from its window's first showing until that window
// closes or cannot reach its page.
class QSMApplicationExtension : public QObject, public KPSubscribeToNewsletterWindowControllerDelegate
{
    Q_OBJECT
    Q_INTERFACES(KPSubscribeToNewsletterWindowControllerDelegate)
public:
    static constexpr auto NoNetworkConnectionMessage = "No Network Connection";
    static constexpr auto NoNetworkConnectionInformativeText =
        "Failed to connect to the server. Please check your network connection and try again later.";

    explicit QSMApplicationExtension(QObject *parent = nullptr);
    ~QSMApplicationExtension() override;

    // The product's web page (setting, or QSM_PRODUCT_URL).
    static QUrl productPageURL();
    // The program's store identifier (setting, or QSM_APP_STORE_ID).
    static QString appStoreIdentifier();

    // Opens the product's web page in the user's browser.
    void helpMenuItemAction();
    // Shows the newsletter window, made on the first request after the last one closed.
    void showSubscribeToNewsletterWindow();

    KPSubscribeToNewsletterWindowController *subscribeToNewsletterWindowController() const;
    // Replaces the kept controller; the previous one goes once control returns to the event loop.
    void setSubscribeToNewsletterWindowController(KPSubscribeToNewsletterWindowController *controller);

    void subscribeToNewsletterWindowControllerWillClose(
        KPSubscribeToNewsletterWindowController *controller) override;
    void subscribeToNewsletterWindowControllerDidFailToConnectToServer(
        KPSubscribeToNewsletterWindowController *controller) override;

private:
    QPointer<KPSubscribeToNewsletterWindowController> m_subscribeToNewsletterWindowController;
};
