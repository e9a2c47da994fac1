#pragma once

#include "QSMServiceProviderShowStatsWindowControllerDelegate.h"
#include "WatchTextFileMenuBarControllerDelegate.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>

class QSMServiceProviderShowStatsWindowController;
class WatchTextFileMenuBarController;

// The Services provider program: counts text that other programs hand over, each request in a
// window of its own, and watches the files they name. It has no main window and asks for the end
// of the program when its last window has closed, or when no request has opened a window for a
// while after the start.
//
// Requests arrive over the session bus (see QSMServiceProviderProtocol); each answers with an
// empty message when it was carried out, otherwise with the message for the user.
class QSMServiceProviderAppDelegate : public QObject,
                                      public QSMServiceProviderShowStatsWindowControllerDelegate,
                                      public WatchTextFileMenuBarControllerDelegate
{
    Q_OBJECT
public:
    static constexpr int DefaultIdleMilliseconds = 60 * 1000;

    explicit QSMServiceProviderAppDelegate(int idleMilliseconds = DefaultIdleMilliseconds,
                                           QObject *parent = nullptr);
    ~QSMServiceProviderAppDelegate() override;

    // Offers the services on the session bus under the name; false with the reason when the bus
    // refuses. Starts the wait for a first window.
    bool applicationDidFinishLaunching(const QString &serviceName, QString *error);
    static constexpr bool applicationShouldTerminateAfterLastWindowClosed() { return true; }

    // The selected-text service: the text, of the MIME type, counted in a new window.
    QString wordCountSelectedTextService(const QString &mimeType, const QByteArray &data);
    // The watch service: file paths or file URLs. Each file gets a floating watch window of its
    // own; a file already watched (also under a new name) only brings its window to the front.
    QString watchTheTextFileService(const QStringList &files);

    const QList<QSMServiceProviderShowStatsWindowController *> &statWindowControllerForSelectedText() const
    {
        return m_statWindowControllerForSelectedText;
    }

    // One entry per running watch, in the order they were started.
    const QList<WatchTextFileMenuBarController *> &watchTextFileControllers() const
    {
        return m_watchTextFileControllers;
    }

    void serviceProviderShowStatsWindowControllerDidClose(
        QSMServiceProviderShowStatsWindowController *controller) override;
    void watchTextFileMenuBarControllerDidFinish(WatchTextFileMenuBarController *controller) override;

    // The files of a request that can be watched: local files that exist and are RTF, RTFD, plain
    // text or DOCX, in their order. Entries that are neither paths nor file URLs are left out.
    static QList<QUrl> fileURLsFromRequest(const QStringList &files);
    static QList<QUrl> validFileURLs(const QList<QUrl> &urls);

Q_SIGNALS:
    // The program should end now.
    void applicationShouldTerminate();

private:
    WatchTextFileMenuBarController *_existingWatchTextFileControllerForURL(const QUrl &url) const;
    bool hasOpenWindows() const;
    void windowDidOpen();
    void windowDidClose();

    QList<QSMServiceProviderShowStatsWindowController *> m_statWindowControllerForSelectedText;
    QList<WatchTextFileMenuBarController *> m_watchTextFileControllers;
    QTimer m_idleTimer;
};
