/*
 * Handles the Help actions. It opens the product page once the newsletter kit approves its
 * address, and keeps the newsletter window controller alive while its window is open. The page and
 * the store identifier come from environment variables, with built-in values as the fallback. The
 * controller is made on demand with this object as its delegate. It is dropped when it reports
 * closing or a failed connection, and its deletion is deferred so that a controller which is
 * calling in is not destroyed mid-call.
 */
#include "QSMApplicationExtension.h"

#include "QSMAppLog.h"
#include "QSMConfig.h"

#include <KPSubscribeToNewsletterKit/KPSubscribeToNewsletterKitSettings.h>

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>

namespace {
// An unset or empty variable yields the built-in value; otherwise the variable's bytes are read as
// UTF-8.
QString setting(const char *variable, const char *builtIn)
{
    const QByteArray value = qgetenv(variable);
    return value.isEmpty() ? QString::fromUtf8(builtIn) : QString::fromUtf8(value);
}
} // namespace

QSMApplicationExtension::QSMApplicationExtension(QObject *parent) : QObject(parent) {}

QSMApplicationExtension::~QSMApplicationExtension()
{
    // data() is null if the controller is already gone, and deleting null does nothing.
    delete m_subscribeToNewsletterWindowController.data();
}

QUrl QSMApplicationExtension::productPageURL()
{
    return QUrl(setting("QSM_PRODUCT_URL", QSM_PRODUCT_URL));
}

QString QSMApplicationExtension::appStoreIdentifier()
{
    return setting("QSM_APP_STORE_ID", QSM_APP_STORE_ID);
}

void QSMApplicationExtension::helpMenuItemAction()
{
    const QUrl page = productPageURL();
    // The address may come from the environment, so it is checked before the browser is asked to
    // open it.
    if (!KPSubscribeToNewsletterKitSettings::isPermittedURL(page)) {
        qCCritical(qsmAppLog) << "Not opening the product page from an insecure address:"
                              << page.toDisplayString();
        return;
    }
    QDesktopServices::openUrl(page);
}

void QSMApplicationExtension::showSubscribeToNewsletterWindow()
{
    if (!m_subscribeToNewsletterWindowController)
        setSubscribeToNewsletterWindowController(
            new KPSubscribeToNewsletterWindowController({appStoreIdentifier()}));
    // The delegate is set on every showing, so a controller passed in through the setter also
    // reports back here.
    m_subscribeToNewsletterWindowController->setDelegate(this);
    m_subscribeToNewsletterWindowController->showWindow();
}

KPSubscribeToNewsletterWindowController *
QSMApplicationExtension::subscribeToNewsletterWindowController() const
{
    return m_subscribeToNewsletterWindowController;
}

void QSMApplicationExtension::setSubscribeToNewsletterWindowController(
    KPSubscribeToNewsletterWindowController *controller)
{
    if (controller == m_subscribeToNewsletterWindowController)
        return;
    // The old controller may be the one calling: it goes when its call has returned.
    if (m_subscribeToNewsletterWindowController) {
        // Unhooking first keeps the outgoing controller from calling into this object before its
        // deferred deletion.
        m_subscribeToNewsletterWindowController->setDelegate(nullptr);
        m_subscribeToNewsletterWindowController->deleteLater();
    }
    m_subscribeToNewsletterWindowController = controller;
}

void QSMApplicationExtension::subscribeToNewsletterWindowControllerWillClose(
    KPSubscribeToNewsletterWindowController *controller)
{
    if (controller == m_subscribeToNewsletterWindowController)
        setSubscribeToNewsletterWindowController(nullptr);
}

void QSMApplicationExtension::subscribeToNewsletterWindowControllerDidFailToConnectToServer(
    KPSubscribeToNewsletterWindowController *controller)
{
    QApplication::beep();
    QMessageBox alert(QMessageBox::Warning, QApplication::applicationName(), tr(NoNetworkConnectionMessage),
                      QMessageBox::Ok);
    alert.setInformativeText(tr(NoNetworkConnectionInformativeText));
    alert.setWindowModality(Qt::ApplicationModal);
    alert.exec();
    // exec() spins a nested event loop, so the window may have closed or been replaced meanwhile;
    // only the controller still kept is torn down.
    if (controller != m_subscribeToNewsletterWindowController)
        return;
    controller->setDelegate(nullptr);
    controller->close();
    setSubscribeToNewsletterWindowController(nullptr);
}
