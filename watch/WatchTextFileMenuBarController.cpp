/*
 * Runs one file watch in one of two modes. In MenuBar mode a tray icon, its menu and a popover
 * hold the panel, which can be torn off into a second panel window; otherwise the panel sits in a
 * small always-on-top window. File changes from WatchTextFileModel arrive as delegate calls and
 * pass through countUpdate() and count(), which keep at most one update waiting while the tallier
 * is busy. Each finished count refreshes the detached panel, writes history once per saved version
 * and may speak the word count. Stopping sets m_finished, drops the model and tray icon, and tells
 * the delegate.
 */
#include "WatchTextFileMenuBarController.h"

#include "QSMApplicationExtension.h"
#include "QSMDocumentLoadingRules.h"
#include "QSMHistoryWriter.h"
#include "QSMLogger.h"
#include "QSMOpenPanelExtension.h"
#include "QSMURLExtension.h"
#include "QSMUserDefaultsController.h"
#include "QSMWindowExtension.h"
#include "TallierViewController.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

// The resources of a static library are registered by name, outside any namespace.
static void initWatchResources()
{
    Q_INIT_RESOURCE(watch);
}

namespace {

// The formatted-string style given to both panels' talliers; it is also set again each time the
// popover shows.
constexpr qint64 BulletedLabelStyle = 1;

// Makes a parentless, frameless tool window that hides rather than deletes on close and can be
// dragged by its background; the caller owns it.
QWidget *makeSmallWindow(const QString &objectName, Qt::WindowFlags extraFlags)
{
    auto *window = new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | extraFlags);
    window->setObjectName(objectName);
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->setAutoFillBackground(true);
    window->setBackgroundRole(QPalette::Window);
    QSMExtension::makeMovableByWindowBackground(window);
    return window;
}

} // namespace

WatchTextFileMenuBarController::WatchTextFileMenuBarController(Mode mode, const QString &tallierServiceName,
                                                               QObject *parent)
    : QObject(parent), m_mode(mode)
{
    initWatchResources();
    // This panel controller exists in both modes and does all the counting; a detached panel only
    // mirrors its stats.
    m_watchTextFileViewControllerForPopover = new WatchTextFileViewController(true, tallierServiceName, this);
    m_watchTextFileViewControllerForPopover->setDelegate(this);
    m_watchTextFileViewControllerForPopover->tallierViewController()->tallier().setFormattedStringStyle(
        BulletedLabelStyle);
    QWidget *panelView = m_watchTextFileViewControllerForPopover->view();
    // Failures reported by the counting tallier are shown on both panels.
    connect(m_watchTextFileViewControllerForPopover->tallierViewController(),
            &TallierViewController::asyncCountOperationFailed, this,
            &WatchTextFileMenuBarController::showCountFailure);

    if (mode == Mode::MenuBar) {
        m_statusItemMenu = std::make_unique<QMenu>();
        m_statusItemMenu->setAccessibleName(tr("Quillsum"));
        m_statusItemMenu->addAction(tr("Show Watch"), this,
                                    &WatchTextFileMenuBarController::statusBarButtonAction);
        m_statusItemMenu->addAction(tr("Progress"), this,
                                    &WatchTextFileMenuBarController::progressWindowRequested);
        if (QSystemTrayIcon::isSystemTrayAvailable()) {
            m_statusItem = std::make_unique<QSystemTrayIcon>(QIcon(QStringLiteral(":/MenubarIcon")));
            m_statusItem->setToolTip(tr("Quillsum: watching a file"));
            connect(m_statusItem.get(), &QSystemTrayIcon::activated, this,
                    [this](QSystemTrayIcon::ActivationReason reason) {
                        // Other activation reasons do not open the popover; the context menu
                        // handles the right click.
                        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
                            statusBarButtonAction();
                    });
            m_statusItem->setContextMenu(m_statusItemMenu.get());
            m_statusItem->show();
        } else {
            // Nothing could bring a closed popover back: the watch ends with its stop button.
            m_watchTextFileViewControllerForPopover->setShowsCloseButton(false);
        }
        // The popover is made even without a tray, where it shows at the screen's top right.
        m_popover = std::make_unique<QSMPopover>();
        m_popover->setContentView(panelView);
        m_popover->setDelegate(this);
        // The delayed first showing checks the weak pointer and m_finished, as the controller may
        // be destroyed or stopped before PopoverDelayMilliseconds pass.
        const QPointer<WatchTextFileMenuBarController> self(this);
        QTimer::singleShot(PopoverDelayMilliseconds, this, [self] {
            if (self && !self->m_finished)
                self->statusBarButtonAction();
        });
        return;
    }

    // Outside MenuBar mode there is no popover, and the panel's own controller also serves as the
    // detachable window's controller.
    QWidget *window = makeSmallWindow(QStringLiteral("watchWindow"), Qt::WindowStaysOnTopHint);
    window->setAccessibleName(tr("Watch"));
    panelView->setParent(window);
    panelView->move(0, 0);
    window->resize(panelView->size());
    m_detachableWindowForPopover = window;
    m_contentViewControllerForDetachableWindow = m_watchTextFileViewControllerForPopover;
}

WatchTextFileMenuBarController::~WatchTextFileMenuBarController()
{
    // The model is stopped and loses its delegate before members are destroyed, so no late
    // callback reaches a controller being torn down.
    if (m_watchFileModel) {
        m_watchFileModel->stopWatchingTextFile();
        m_watchFileModel->setDelegate(nullptr);
    }
    if (m_popover)
        m_popover->setDelegate(nullptr);
    // Only the detachable window is deleted by hand: it has no parent, so nothing else would
    // delete it.
    delete m_detachableWindowForPopover.data();
}

bool WatchTextFileMenuBarController::showsCloseButton() const
{
    return m_watchTextFileViewControllerForPopover->showsCloseButton();
}

void WatchTextFileMenuBarController::setShowsCloseButton(bool shows)
{
    m_watchTextFileViewControllerForPopover->setShowsCloseButton(shows);
}

QUrl WatchTextFileMenuBarController::urlBeingWatched() const
{
    return m_watchFileModel ? m_watchFileModel->presentedItemURL() : QUrl();
}

void WatchTextFileMenuBarController::watchWithTextFileURL(const QUrl &url)
{
    // Each new watch may report a speech failure once again.
    m_speechFailureReported = false;
    const QString name = QFileInfo(url.toLocalFile()).fileName();
    m_watchTextFileViewControllerForPopover->setTitle(name);
    if (m_contentViewControllerForDetachableWindow)
        m_contentViewControllerForDetachableWindow->setTitle(name);
    setWindowTitles(name);

    // The model follows the file first, so that the first count is kept under its path.
    if (m_watchFileModel) {
        // A later call reuses the model and switches it to the new file.
        m_watchFileModel->setTextFileURLToWatch(url, true);
    } else {
        m_watchFileModel = std::make_unique<WatchTextFileModel>(url, this);
        m_watchFileModel->beginWatchingTextFile();
    }

    // DocX files are counted straight from the URL. Other files are loaded into an attributed
    // string first, and a failed load leaves the panels unchanged.
    if (QSMExtension::doesConformToDocXFileUTI(url)) {
        currentlyWatchedDocXFileDidUpdateWithDocxData(url, nullptr);
    } else {
        // The loading rules log a failure ("Error loading attributed string ...").
        QString error;
        const std::optional<QSMLoadedDocument> document =
            QSMDocumentLoadingRules::load(url, QSMDocumentCaller::WatcherStart, &error);
        if (document && document->attributedString)
            currentlyWatchedTextFileDidUpdateWithAttributedString(*document->attributedString, nullptr);
    }
}

void WatchTextFileMenuBarController::showWindow()
{
    QWidget *window = m_detachableWindowForPopover;
    if (!window)
        return;
    // The window is centred on its own screen, or on the primary screen before it has one: an
    // available area of 1920×1080 at the origin and a 300×200 window give 809,439.
    if (const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        window->move(available.center() - QPoint(window->width() / 2, window->height() / 2));
    }
    window->show();
    window->raise();
    window->activateWindow();
}

void WatchTextFileMenuBarController::statusBarButtonAction()
{
    // Does nothing outside MenuBar mode, or while the popover is already up, so repeated tray
    // clicks do not move it.
    if (!m_popover || m_popover->isShown())
        return;
    m_popover->showRelativeToRect(m_statusItem ? m_statusItem->geometry() : QRect());
}

void WatchTextFileMenuBarController::currentlyWatchedTextFileDidUpdateWithAttributedString(
    const QSMAttributedString &string, WatchTextFileModel *)
{
    countUpdate(string);
}

void WatchTextFileMenuBarController::currentlyWatchedDocXFileDidUpdateWithDocxData(const QUrl &docxURL,
                                                                                   WatchTextFileModel *)
{
    countUpdate(docxURL);
}

WatchTextFileMenuBarController::SavedVersion
WatchTextFileMenuBarController::SavedVersion::of(const QString &path)
{
    const QFileInfo file(path);
    // Path, modification time and size together identify a save; a missing file gets size -1.
    return {path, file.lastModified(), file.exists() ? file.size() : -1};
}

void WatchTextFileMenuBarController::countUpdate(Update update)
{
    // The file is as it was read just now; a later save comes as another update.
    count(std::move(update), SavedVersion::of(urlBeingWatched().toLocalFile()));
}

void WatchTextFileMenuBarController::count(Update update, SavedVersion version)
{
    TallierViewController *tallier = m_watchTextFileViewControllerForPopover->tallierViewController();
    // The panel takes one count at a time; the newest save waits for the count in progress, so the
    // figures of the last save always reach the screen.
    if (tallier->isAsyncCountOperationInProgress()) {
        // The queued, unique connection is made only when nothing is waiting yet. A newer update
        // replaces the waiting one, so saves in between are never counted.
        if (!m_pendingUpdate)
            connect(tallier, &TallierViewController::isAsyncCountOperationInProgressChanged, this,
                    &WatchTextFileMenuBarController::countPendingUpdate,
                    Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
        m_pendingUpdate = PendingCount{std::move(update), std::move(version)};
        return;
    }
    const QPointer<WatchTextFileMenuBarController> weakSelf(this);
    // The version is captured by value and the controller only weakly, as the count finishes later
    // and the controller may be gone by then.
    auto completion = [weakSelf, version] {
        if (weakSelf)
            weakSelf->didCountUpdate(version);
    };
    if (const auto *string = std::get_if<QSMAttributedString>(&update))
        tallier->asyncUpdateStatsWithAttributedString(*string, completion);
    else
        tallier->asyncUpdateStatsDocXFileURL(std::get<QUrl>(update), completion);
}

void WatchTextFileMenuBarController::countPendingUpdate()
{
    TallierViewController *tallier = m_watchTextFileViewControllerForPopover->tallierViewController();
    // Being queued, the signal may arrive after another count has started; this then waits for the
    // next change.
    if (!m_pendingUpdate || tallier->isAsyncCountOperationInProgress())
        return;
    // Disconnected before counting, since count() connects again if the tallier is busy.
    disconnect(tallier, &TallierViewController::isAsyncCountOperationInProgressChanged, this,
               &WatchTextFileMenuBarController::countPendingUpdate);
    // The update is moved out and the slot reset first, so a count() that must wait can store a
    // fresh pending update.
    PendingCount pending = std::move(*m_pendingUpdate);
    m_pendingUpdate.reset();
    // After a stop, a waiting update is dropped.
    if (!m_finished)
        count(std::move(pending.update), std::move(pending.version));
}

void WatchTextFileMenuBarController::showCountFailure(const QString &message)
{
    m_watchTextFileViewControllerForPopover->setCountFailure(message);
    if (m_contentViewControllerForDetachableWindow)
        m_contentViewControllerForDetachableWindow->setCountFailure(message);
}

void WatchTextFileMenuBarController::didCountUpdate(const SavedVersion &version)
{
    // A successful count clears any failure text on both panels.
    showCountFailure(QString());
    const QSMTallierStats stats =
        m_watchTextFileViewControllerForPopover->tallierViewController()->tallier().statsRepresentation();
    // Only a separate detached panel needs the stats pushed; the popover panel's tallier produced
    // them.
    if (m_contentViewControllerForDetachableWindow)
        m_contentViewControllerForDetachableWindow->tallierViewController()
            ->updateInterfaceWithPrepopulatedStats(stats);
    recordInHistory(version, stats);
    sayWordCountIfWanted(stats.numberOfWords);
    Q_EMIT watchedFileStatsDidUpdate();
}

void WatchTextFileMenuBarController::recordInHistory(const SavedVersion &version,
                                                     const QSMTallierStats &stats)
{
    // An empty path, or the same save counted again, writes nothing.
    if (version.path.isEmpty() || version == m_lastRecordedVersion)
        return;
    m_lastRecordedVersion = version;
    QSMHistoryWriter::shared()->record(version.path, stats);
}

void WatchTextFileMenuBarController::sayWordCountIfWanted(quint64 wordCount)
{
    // A count equal to the last one spoken is skipped: two saves that both come to 120 words speak
    // once.
    if (!QSMUserDefaultsController::shouldSayWordCountOutloudOnSaveInWatchFileMode() ||
        wordCount == m_lastCalledOutWordCount)
        return;
    // Stored before speaking, so a failed attempt is not retried for the same count.
    m_lastCalledOutWordCount = wordCount;
    QString error;
    // A false result with an empty error, as for a zero count, stays silent.
    if (QSMExtension::sayWordCountOutloud(wordCount, &error) || error.isEmpty() || m_speechFailureReported)
        return;
    // Reported once per watch; the watch goes on.
    m_speechFailureReported = true;
    // open() returns at once and the box deletes itself when closed, so counting goes on behind
    // it.
    auto *alert = new QMessageBox(QMessageBox::Warning, QApplication::applicationName(),
                                  tr("The word count could not be spoken."), QMessageBox::Ok);
    alert->setInformativeText(error);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->open();
}

void WatchTextFileMenuBarController::closeWindows()
{
    if (m_popover)
        m_popover->close();
    if (m_detachableWindowForPopover)
        m_detachableWindowForPopover->hide();
}

void WatchTextFileMenuBarController::currentlyWatchedTextFileDidFailToLoadAttribedText(WatchTextFileModel *)
{
    // The watch stops and the windows close at once. The modal alert waits for the event loop, so
    // it does not run inside the model's callback.
    if (m_watchFileModel)
        m_watchFileModel->stopWatchingTextFile();
    closeWindows();
    QApplication::beep();
    QTimer::singleShot(0, this, &WatchTextFileMenuBarController::runFailedToLoadAlert);
}

void WatchTextFileMenuBarController::runFailedToLoadAlert()
{
    // A stop that happens before the queued alert runs cancels it.
    if (m_finished)
        return;
    QMessageBox alert(QMessageBox::Warning, QApplication::applicationName(), tr(FailedToLoadMessage));
    alert.setObjectName(QStringLiteral("failedToLoadAlert"));
    alert.setInformativeText(tr(FailedToLoadInformativeText));
    QPushButton *close = alert.addButton(tr(CloseButtonTitle), QMessageBox::RejectRole);
    QPushButton *choose = alert.addButton(tr(ChooseAnotherFileButtonTitle), QMessageBox::AcceptRole);
    // Close is the default button, so Return ends the watch.
    alert.setDefaultButton(close);
    alert.exec();
    // Any outcome other than choosing another file, Escape included, stops the watch.
    if (alert.clickedButton() == choose)
        chooseAnotherFile();
    else
        watchTextFileViewControllerRequestedStop(m_watchTextFileViewControllerForPopover);
}

void WatchTextFileMenuBarController::chooseAnotherFile()
{
    QFileDialog *panel = QSMExtension::openPanelForTextFiles();
    // Kept alive past exec() so the selection can still be read, then deleted here.
    panel->setAttribute(Qt::WA_DeleteOnClose, false);
    const bool chosen = panel->exec() == QDialog::Accepted && !panel->selectedUrls().isEmpty();
    const QUrl url = chosen ? panel->selectedUrls().constFirst() : QUrl();
    delete panel;
    // Cancelling, or a model that is already gone, ends the watch.
    if (!chosen || !m_watchFileModel) {
        watchTextFileViewControllerRequestedStop(m_watchTextFileViewControllerForPopover);
        return;
    }
    m_watchFileModel->setTextFileURLToWatch(url, true);
    statusBarButtonAction();
}

void WatchTextFileMenuBarController::currentlyWatchedTextFileWasRenamed(const QString &newName,
                                                                        WatchTextFileModel *)
{
    m_watchTextFileViewControllerForPopover->setTitle(newName);
    if (m_contentViewControllerForDetachableWindow)
        m_contentViewControllerForDetachableWindow->setTitle(newName);
    setWindowTitles(newName);
}

void WatchTextFileMenuBarController::setWindowTitles(const QString &name)
{
    // Window lists and screen readers name the windows after the file.
    if (m_popover)
        m_popover->window()->setWindowTitle(name);
    if (m_detachableWindowForPopover)
        m_detachableWindowForPopover->setWindowTitle(name);
}

void WatchTextFileMenuBarController::watchTextFileViewControllerRequestedClose(WatchTextFileViewController *)
{
    closeWindows();
}

void WatchTextFileMenuBarController::watchTextFileViewControllerRequestedStop(WatchTextFileViewController *)
{
    // Runs at most once; later calls, such as the alert's, do nothing.
    if (m_finished)
        return;
    m_finished = true;
    if (m_watchFileModel) {
        m_watchFileModel->stopWatchingTextFile();
        // Once the model is destroyed, urlBeingWatched() returns an empty URL.
        m_watchFileModel.reset();
    }
    m_pendingUpdate.reset();
    closeWindows();
    if (m_statusItem) {
        m_statusItem->hide();
        m_statusItem.reset();
    }
    if (m_delegate)
        m_delegate->watchTextFileMenuBarControllerDidFinish(this);
}

QSMPopover *WatchTextFileMenuBarController::popoverFromPresenterForAutoResizeOrNil(
    WatchTextFileViewController *controller)
{
    // Only the popover's panel resizes the popover; any other panel gets null.
    return controller == m_watchTextFileViewControllerForPopover ? m_popover.get() : nullptr;
}

void WatchTextFileMenuBarController::watchTextFileViewControllerDidChangeActivityIndicatorAnimationState(
    WatchTextFileViewController *controller, bool animating)
{
    // The spinner is copied to the detached panel only when that panel is separate and the change
    // came from the popover panel.
    if (m_contentViewControllerForDetachableWindow &&
        m_contentViewControllerForDetachableWindow != m_watchTextFileViewControllerForPopover &&
        controller == m_watchTextFileViewControllerForPopover)
        m_contentViewControllerForDetachableWindow->setSpinActivityIndicator(animating);
}

bool WatchTextFileMenuBarController::popoverShouldDetach(QSMPopover *)
{
    // Tearing off is always allowed.
    return true;
}

void WatchTextFileMenuBarController::popoverWillShow(QSMPopover *)
{
    // The style is reset on every showing, and the detached window is hidden, so only one of the
    // two is visible at a time.
    m_watchTextFileViewControllerForPopover->tallierViewController()->tallier().setFormattedStringStyle(
        BulletedLabelStyle);
    if (m_detachableWindowForPopover)
        m_detachableWindowForPopover->hide();
}

QWidget *WatchTextFileMenuBarController::detachableWindowForPopover(QSMPopover *popover)
{
    // The detached window is built on the first tear-off and reused after that. Its panel starts
    // with the popover panel's stats, failure text and close-button setting instead of counting
    // again.
    if (!m_detachableWindowForPopover) {
        QWidget *window = makeSmallWindow(QStringLiteral("detachedWatchWindow"), {});
        window->setAccessibleName(tr("Watch"));
        m_contentViewControllerForDetachableWindow = new WatchTextFileViewController(
            false, m_watchTextFileViewControllerForPopover->tallierViewController()->tallierServiceName(),
            this);
        m_contentViewControllerForDetachableWindow->setDelegate(this);
        m_contentViewControllerForDetachableWindow->setShowsCloseButton(
            m_watchTextFileViewControllerForPopover->showsCloseButton());
        QWidget *panelView = m_contentViewControllerForDetachableWindow->view();
        panelView->setParent(window);
        panelView->move(0, 0);
        // The window and its panel take the popover's current size.
        window->resize(popover->contentSize());
        TallierViewController *tallier = m_contentViewControllerForDetachableWindow->tallierViewController();
        tallier->tallier().setFormattedStringStyle(BulletedLabelStyle);
        tallier->updateInterfaceWithPrepopulatedStats(
            m_watchTextFileViewControllerForPopover->tallierViewController()
                ->tallier()
                .statsRepresentation());
        m_contentViewControllerForDetachableWindow->setCountFailure(
            m_watchTextFileViewControllerForPopover->countFailure());
        QSMExtension::setFrameSize(window, popover->contentSize(), true);
        panelView->resize(popover->contentSize());
        m_detachableWindowForPopover = window;
    }
    // Titles are set on every call, which also covers a window made just now.
    m_contentViewControllerForDetachableWindow->setTitle(m_watchTextFileViewControllerForPopover->title());
    m_detachableWindowForPopover->setWindowTitle(m_watchTextFileViewControllerForPopover->title());
    return m_detachableWindowForPopover;
}
