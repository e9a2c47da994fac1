/*
 * Runs the Services provider program: it publishes itself on the session bus under a given name,
 * answers two requests by opening windows, and asks to quit when idle. A selected-text request
 * reads the handed-over bytes and opens a statistics window; a file request turns the listed paths
 * into local file URLs, keeps those of accepted document types, and opens or reuses one watch
 * window per file. Each window controller is kept in a list and reports its end through a delegate
 * call, which removes and deletes it. The idle timer and the closing of the last window emit
 * applicationShouldTerminate when no window is open.
 */
#include "QSMServiceProviderAppDelegate.h"

#include "QSMAlert.h"
#include "QSMHistoryWriter.h"
#include "QSMSelectedTextReader.h"
#include "QSMServiceProviderBusAdaptor.h"
#include "QSMServiceProviderProtocol.h"
#include "QSMServiceProviderShowStatsWindowController.h"
#include "QSMURLExtension.h"
#include "TallierViewController.h"
#include "WatchTextFileMenuBarController.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDir>

QSMServiceProviderAppDelegate::QSMServiceProviderAppDelegate(int idleMilliseconds, QObject *parent)
    : QObject(parent)
{
    // Created with this object as its parent; registerObject with ExportAdaptors later publishes
    // its methods.
    new QSMServiceProviderBusAdaptor(this);
    // Single-shot and, in this file, never restarted: a timeout while a window is open does
    // nothing, and after it only windowDidClose can end the program.
    m_idleTimer.setSingleShot(true);
    m_idleTimer.setInterval(idleMilliseconds);
    connect(&m_idleTimer, &QTimer::timeout, this, [this] {
        if (!hasOpenWindows())
            Q_EMIT applicationShouldTerminate();
    });
    // A history that cannot be kept is said once; counting goes on without it.
    connect(QSMHistoryWriter::shared(), &QSMHistoryWriter::unavailable, this, [](const QString &problem) {
        QSMAlert::show(QMessageBox::Warning, tr("The writing history cannot be kept."), problem);
    });
}

QSMServiceProviderAppDelegate::~QSMServiceProviderAppDelegate()
{
    // Controllers are children deleted after this body; clearing their delegates keeps them from
    // calling back into a half-destroyed object.
    for (QSMServiceProviderShowStatsWindowController *controller :
         std::as_const(m_statWindowControllerForSelectedText))
        controller->setDelegate(nullptr);
    for (WatchTextFileMenuBarController *controller : std::as_const(m_watchTextFileControllers))
        controller->setDelegate(nullptr);
}

bool QSMServiceProviderAppDelegate::applicationDidFinishLaunching(const QString &serviceName, QString *error)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Short-circuited: the object is exported only on a connected bus, and the name is taken only
    // after the object is exported.
    const bool registered = bus.isConnected() &&
                            bus.registerObject(QString::fromLatin1(QSMServiceProviderProtocol::ObjectPath),
                                               this, QDBusConnection::ExportAdaptors) &&
                            bus.registerService(serviceName);
    if (!registered) {
        if (error)
            *error = bus.lastError().message();
        return false;
    }
    // The idle countdown starts only after registration succeeds.
    m_idleTimer.start();
    return true;
}

QString QSMServiceProviderAppDelegate::wordCountSelectedTextService(const QString &mimeType,
                                                                    const QByteArray &data)
{
    const std::optional<QSMAttributedString> text = QSMSelectedTextReader::attributedString(mimeType, data);
    // A failure message goes back to the caller instead of a window; an empty string returned
    // means success.
    if (!text)
        return QString::fromLatin1(QSMServiceProviderProtocol::FailedToReadTextMessage);
    auto *controller = new QSMServiceProviderShowStatsWindowController(*text, this);
    m_statWindowControllerForSelectedText.append(controller);
    controller->setDelegate(this);
    controller->showWindow();
    // The controller is listed before the idle timer stops, so hasOpenWindows already counts it.
    windowDidOpen();
    return {};
}

QString QSMServiceProviderAppDelegate::watchTheTextFileService(const QStringList &files)
{
    const QList<QUrl> urls = fileURLsFromRequest(files);
    if (urls.isEmpty())
        return QString::fromLatin1(QSMServiceProviderProtocol::FailedToRetrieveFileURLsMessage);
    const QList<QUrl> valid = validFileURLs(urls);
    if (valid.isEmpty())
        return QString::fromLatin1(QSMServiceProviderProtocol::FailedToValidateFileURLsMessage);
    for (const QUrl &url : valid) {
        // An already watched file brings its window forward instead of a second watch; the timer
        // is untouched, as that window is already counted.
        if (WatchTextFileMenuBarController *existing = _existingWatchTextFileControllerForURL(url)) {
            existing->showWindow();
            continue;
        }
        auto *controller =
            new WatchTextFileMenuBarController(WatchTextFileMenuBarController::Mode::Window,
                                               TallierViewController::providerTallierServiceName(), this);
        controller->setDelegate(this);
        controller->watchWithTextFileURL(url);
        m_watchTextFileControllers.append(controller);
        controller->showWindow();
        controller->setShowsCloseButton(false);
        windowDidOpen();
    }
    return {};
}

WatchTextFileMenuBarController *
QSMServiceProviderAppDelegate::_existingWatchTextFileControllerForURL(const QUrl &url) const
{
    // A watch follows its file through renames, so its current location is what counts.
    for (WatchTextFileMenuBarController *controller : m_watchTextFileControllers) {
        // Requests are normalised by cleanPath in fileURLsFromRequest, so "/a/./b.txt" is compared
        // as "/a/b.txt".
        if (controller->urlBeingWatched() == url)
            return controller;
    }
    return nullptr;
}

QList<QUrl> QSMServiceProviderAppDelegate::fileURLsFromRequest(const QStringList &files)
{
    QList<QUrl> urls;
    for (const QString &file : files) {
        // A "file:" string in any case is parsed as a URL, an absolute path is converted, and
        // anything else, such as "notes.txt", becomes an invalid URL and is dropped.
        const QUrl url = file.startsWith(QLatin1String("file:"), Qt::CaseInsensitive) ? QUrl(file)
                         : QDir::isAbsolutePath(file) ? QUrl::fromLocalFile(file)
                                                      : QUrl();
        // cleanPath removes "." and ".." parts and doubled slashes: "/home/u/../u//a.txt" becomes
        // "/home/u/a.txt".
        if (url.isValid() && url.isLocalFile() && !url.toLocalFile().isEmpty())
            urls.append(QUrl::fromLocalFile(QDir::cleanPath(url.toLocalFile())));
    }
    return urls;
}

QList<QUrl> QSMServiceProviderAppDelegate::validFileURLs(const QList<QUrl> &urls)
{
    QList<QUrl> valid;
    for (const QUrl &url : urls) {
        // A URL is kept if it conforms to any of the RTF, RTFD, plain text or DocX checks.
        if (QSMExtension::doesConformToRTFFileUTI(url) || QSMExtension::doesConformToRTFDFileUTI(url) ||
            QSMExtension::doesConformToPlainTextFileUTI(url) || QSMExtension::doesConformToDocXFileUTI(url))
            valid.append(url);
    }
    return valid;
}

void QSMServiceProviderAppDelegate::serviceProviderShowStatsWindowControllerDidClose(
    QSMServiceProviderShowStatsWindowController *controller)
{
    // An unknown or already removed controller returns here, so none is deleted twice and no close
    // is counted twice.
    if (!m_statWindowControllerForSelectedText.removeOne(controller))
        return;
    // Deleted later, as the controller is the caller.
    controller->deleteLater();
    windowDidClose();
}

void QSMServiceProviderAppDelegate::watchTextFileMenuBarControllerDidFinish(
    WatchTextFileMenuBarController *controller)
{
    if (!m_watchTextFileControllers.removeOne(controller))
        return;
    // Its delegate is cleared first, so it cannot call back before it is deleted.
    controller->setDelegate(nullptr);
    controller->deleteLater();
    windowDidClose();
}

bool QSMServiceProviderAppDelegate::hasOpenWindows() const
{
    return !m_statWindowControllerForSelectedText.isEmpty() || !m_watchTextFileControllers.isEmpty();
}

void QSMServiceProviderAppDelegate::windowDidOpen()
{
    // Any window opening cancels the idle countdown for good.
    m_idleTimer.stop();
}

void QSMServiceProviderAppDelegate::windowDidClose()
{
    // Asks to quit only when that setting allows it and no window of either kind is left.
    if (applicationShouldTerminateAfterLastWindowClosed() && !hasOpenWindows())
        Q_EMIT applicationShouldTerminate();
}
