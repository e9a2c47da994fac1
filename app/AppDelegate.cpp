/*
 * Creates the main window around MainAppViewController, with its menus and launch services, and
 * keeps the menu item that brings the window back in step with its visibility. The constructor
 * builds, sizes and centres the window, then connects to activation, quit and history-writer
 * failures. applicationDidFinishLaunching sets up rating prompts, shows the window and only then
 * installs the event filter. Open, reopen and watch requests go to the controller's tabs. While a
 * watch is in progress, reopening and that menu item leave the window where it is.
 */
#include "AppDelegate.h"
#include "QSMConfig.h"

#include "QSMFramelessWindowFrame.h"

#include "Appirater.h"
#include "MainAppViewController.h"
#include "QSMAlert.h"
#include "QSMAppLog.h"
#include "QSMHistoryWriter.h"
#include "QSMProgressWindowController.h"
#include "QSMUserDefaultsController.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QTextEdit>
#include <QUrl>

AppDelegate::AppDelegate(QObject *parent) : QObject(parent)
{
    QSMUserDefaultsController::configureUserDefaultsOnApplicationLaunch();

    m_window = new QMainWindow;
    m_window->setObjectName(QStringLiteral("mainWindow"));
    m_window->setWindowTitle(QStringLiteral("Quillsum"));
    // Closing only hides the window; the delegate keeps it and deletes it in its destructor.
    m_window->setAttribute(Qt::WA_DeleteOnClose, false);
    m_mainAppViewController = new MainAppViewController;
    m_window->setCentralWidget(m_mainAppViewController);
    buildMenus();
    new QSMFramelessWindowFrame(m_window);
    // The window opens at its full size in the middle of the screen, then fits its statistics.
    const QSize size = m_mainAppViewController->originalWindowSize();
    m_window->resize(size);
    // The top-left is the screen's available centre minus half the window size.
    if (const QScreen *screen = m_window->screen())
        m_window->move(screen->availableGeometry().center() - QPoint(size.width() / 2, size.height() / 2));
    m_mainAppViewController->restoreWindowSize();

    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            applicationDidBecomeActive();
    });
    connect(qApp, &QCoreApplication::aboutToQuit, this, &AppDelegate::applicationWillTerminate);
    // A history that cannot be kept is said once; counting goes on without it.
    connect(QSMHistoryWriter::shared(), &QSMHistoryWriter::unavailable, this, [](const QString &problem) {
        QSMAlert::show(QMessageBox::Warning, tr("The writing history cannot be kept."), problem);
    });
}

AppDelegate::~AppDelegate()
{
    // The filter is removed before deletion so the window's last events do not reach the delegate.
    if (m_window) {
        m_window->removeEventFilter(this);
        delete m_window.data();
    }
}

void AppDelegate::buildMenus()
{
    QMenuBar *bar = m_window->menuBar();
    MainAppViewController *controller = m_mainAppViewController;
    QTextEdit *text = controller->textView();

    QMenu *file = bar->addMenu(tr("&File"));
    // Switches to the document tab before choosing files.
    QAction *open = file->addAction(tr("&Open…"), this, [controller] {
        controller->selectTab(MainAppViewController::DocumentTab);
        controller->chooseFilesButtonAction();
    });
    open->setShortcut(QKeySequence::Open);
    QAction *exportStats = file->addAction(tr("&Export Statistics…"), controller,
                                           &MainAppViewController::saveStatsOfDraggedInFileButtonAction);
    exportStats->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    // Starts disabled and follows the controller's canExportChanged.
    exportStats->setEnabled(false);
    connect(controller, &MainAppViewController::canExportChanged, exportStats, &QAction::setEnabled);
    file->addSeparator();
    QAction *close = file->addAction(tr("&Close Window"), controller, &MainAppViewController::performClose);
    close->setShortcut(QKeySequence::Close);
    m_quitAction = file->addAction(tr("&Quit"), qApp, &QCoreApplication::quit);
    m_quitAction->setShortcut(QKeySequence::Quit);
    m_quitAction->setMenuRole(QAction::QuitRole);

    QMenu *edit = bar->addMenu(tr("&Edit"));
    QAction *undo = edit->addAction(tr("&Undo"), text, &QTextEdit::undo);
    undo->setShortcut(QKeySequence::Undo);
    // Undo and redo start disabled and follow the text view's availability signals.
    undo->setEnabled(false);
    connect(text, &QTextEdit::undoAvailable, undo, &QAction::setEnabled);
    QAction *redo = edit->addAction(tr("&Redo"), text, &QTextEdit::redo);
    redo->setShortcut(QKeySequence::Redo);
    redo->setEnabled(false);
    connect(text, &QTextEdit::redoAvailable, redo, &QAction::setEnabled);
    edit->addSeparator();
    QAction *cut = edit->addAction(tr("Cu&t"), text, &QTextEdit::cut);
    cut->setShortcut(QKeySequence::Cut);
    QAction *copy = edit->addAction(tr("&Copy"), text, &QTextEdit::copy);
    copy->setShortcut(QKeySequence::Copy);
    for (QAction *action : {cut, copy}) {
        action->setEnabled(false);
        // Cut and copy share copyAvailable, which reports whether text is selected.
        connect(text, &QTextEdit::copyAvailable, action, &QAction::setEnabled);
    }
    QAction *paste = edit->addAction(tr("&Paste"), text, &QTextEdit::paste);
    paste->setShortcut(QKeySequence::Paste);
    edit->addSeparator();
    QAction *selectAll = edit->addAction(tr("Select &All"), text, &QTextEdit::selectAll);
    selectAll->setShortcut(QKeySequence::SelectAll);
    edit->addSeparator();
    QAction *settings =
        edit->addAction(tr("&Settings…"), controller, &MainAppViewController::settingsButtonAction);
    settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    // Like the strip's Settings button, off while another sheet is up.
    connect(controller, &MainAppViewController::contentEnabledChanged, settings, &QAction::setEnabled);
    settings->setMenuRole(QAction::PreferencesRole);

    QMenu *windowMenu = bar->addMenu(tr("&Window"));
    QAction *minimize =
        windowMenu->addAction(tr("&Minimize"), controller, &MainAppViewController::performMiniaturize);
    minimize->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    m_showQuillsumWindowMenuItem =
        windowMenu->addAction(tr("Show Quillsum Window"), this, &AppDelegate::showQuillsumMenuItemAction);
    windowMenu->addAction(tr("&Progress"), this,
                          [] { QSMProgressWindowController::showShared(QSMHistoryWriter::shared()); });
    windowMenu->addSeparator();
    const QStringList tabs = {tr("&Text"), tr("&Document"), tr("&Watch")};
    for (int index = 0; index < tabs.size(); ++index) {
        QAction *tab = windowMenu->addAction(tabs.at(index), controller,
                                             [controller, index] { controller->selectTab(index); });
        // Key_1 + index gives Ctrl+1, Ctrl+2 and Ctrl+3 for tabs 0 to 2.
        tab->setShortcut(QKeySequence(int(Qt::CTRL) | int(Qt::Key_1 + index)));
    }

    QMenu *help = bar->addMenu(tr("&Help"));
    help->setToolTipsVisible(true);
    QAction *manual = help->addAction(tr("Quillsum &Help"), m_applicationExtension,
                                      &QSMApplicationExtension::helpMenuItemAction);
    manual->setShortcut(QKeySequence::HelpContents);
    help->addAction(tr("Subscribe to &Newsletter…"), m_applicationExtension,
                    &QSMApplicationExtension::showSubscribeToNewsletterWindow);
    help->addSeparator();
    QAction *about = help->addAction(tr("&About Quillsum"), this, &AppDelegate::showAbout);
    about->setMenuRole(QAction::AboutRole);
}

void AppDelegate::showAbout()
{
    QMessageBox::about(
        m_window, tr("About Quillsum"),
        tr("<h3>Quillsum %1</h3><p>Words, characters, sentences, lines and paragraphs of what you "
           "write, counted as you type.</p><p>© Inkhollow</p>")
            .arg(QApplication::applicationVersion()));
}

bool AppDelegate::isWatching() const
{
    return m_mainAppViewController && m_mainAppViewController->isWatchingTextFileSessionInProgress();
}

void AppDelegate::applicationDidFinishLaunching()
{
    Appirater::setStorePageAddress(QStringLiteral(QSM_RATING_PAGE_ADDRESS));
    Appirater::setAppId(QSMApplicationExtension::appStoreIdentifier());
    Appirater::setDaysUntilPrompt(60.0);
    Appirater::setUsesUntilPrompt(60);
    Appirater::setAttemptToShowAsSheet(true);
    Appirater::setRequiresMainWindowToPresent(true);
    Appirater::appLaunched(false);

    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    // The window is showing, so the item that brings it back is hidden.
    m_showQuillsumWindowMenuItem->setVisible(false);
    // Installed only after showing, so events before this point do not touch the menu item.
    m_window->installEventFilter(this);
}

void AppDelegate::applicationDidBecomeActive()
{
    // A rating prompt may appear only while no watch is in progress.
    Appirater::appEnteredForeground(!isWatching());
}

bool AppDelegate::applicationShouldHandleReopen(bool hasVisibleWindows)
{
    // Hidden, not watching and not minimized: show it. Minimized: restore unless watching. Visible
    // and not minimized: decline.
    if (!hasVisibleWindows && !isWatching() && !m_window->isMinimized()) {
        m_window->show();
        m_window->raise();
        m_window->activateWindow();
        m_showQuillsumWindowMenuItem->setVisible(false);
        return true;
    }
    if (m_window->isMinimized()) {
        // During a watch a minimized window stays minimized.
        if (isWatching())
            return false;
        m_window->showNormal();
        m_window->raise();
        m_window->activateWindow();
        m_showQuillsumWindowMenuItem->setVisible(false);
        return true;
    }
    return false;
}

void AppDelegate::windowWillClose()
{
    m_showQuillsumWindowMenuItem->setVisible(true);
}

void AppDelegate::windowDidMiniaturize()
{
    m_showQuillsumWindowMenuItem->setVisible(true);
}

void AppDelegate::showQuillsumMenuItemAction()
{
    // During a watch the menu item does nothing.
    if (isWatching())
        return;
    m_window->showNormal();
    m_window->raise();
    m_window->activateWindow();
    m_showQuillsumWindowMenuItem->setVisible(false);
}

void AppDelegate::applicationWillTerminate()
{
    // Removing the filter at quit keeps shutdown events from changing the menu item.
    if (m_window)
        m_window->removeEventFilter(this);
}

bool AppDelegate::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // Both a close and a change to minimized make the menu item visible.
    if ((type == QEvent::Close || type == QEvent::WindowStateChange) && watched == m_window) {
        if (type == QEvent::Close)
            windowWillClose();
        else if (m_window->isMinimized())
            windowDidMiniaturize();
    }
    // However the window comes back (the end of a watch, the window manager), the menu item that
    // brings it back goes.
    if ((type == QEvent::Show || type == QEvent::WindowStateChange) && watched == m_window &&
        m_window->isVisible() && !m_window->isMinimized())
        m_showQuillsumWindowMenuItem->setVisible(false);
    return QObject::eventFilter(watched, event);
}

void AppDelegate::openFiles(const QStringList &paths)
{
    QList<QUrl> urls;
    for (const QString &path : paths) {
        // Relative paths resolve against the current directory; anything that is not a local file
        // is dropped.
        const QUrl url = QUrl::fromUserInput(path, QDir::currentPath(), QUrl::AssumeLocalFile);
        if (url.isLocalFile())
            urls.append(url);
    }
    // With nothing to open, the tab stays as it was.
    if (urls.isEmpty())
        return;
    m_mainAppViewController->selectTab(MainAppViewController::DocumentTab);
    m_mainAppViewController->openFileURLs(urls);
}

void AppDelegate::reopen(const QStringList &paths)
{
    const bool visible = m_window->isVisible() && !m_window->isMinimized();
    // When reopen handling declines and the window is already visible, it is just raised; the
    // files open either way.
    if (!applicationShouldHandleReopen(visible) && visible) {
        m_window->raise();
        m_window->activateWindow();
    }
    openFiles(paths);
}

void AppDelegate::watchFile(const QString &path)
{
    const QFileInfo info(path);
    // Directories and missing paths are logged and ignored.
    if (!info.isFile()) {
        qCCritical(qsmAppLog, "Cannot watch %s: it is not a file.", qUtf8Printable(path));
        return;
    }
    m_mainAppViewController->selectTab(MainAppViewController::WatchTab);
    // Handed on as an absolute file URL.
    m_mainAppViewController->watchTextFileURL(QUrl::fromLocalFile(info.absoluteFilePath()));
}
