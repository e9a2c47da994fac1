/*
 * Builds and drives the main window's content: a top strip with a settings button and a tab
 * switcher, a tab view for typed text, a dropped or chosen document, and a watched file, and a
 * statistics panel below. Typed text is counted by a counter attached to the editor's document,
 * while documents go through the drop view's delegate callbacks, which open a progress sheet,
 * count asynchronously and close the sheet in the completion. While a count or the
 * multiple-document sheet is up, the content is disabled and newly opened files wait in
 * m_pendingFileURLs, replayed one batch at a time after each ends. The window's height follows the
 * selected tab and the number of visible statistics labels, through animated frame changes that
 * stay on screen and end in a fixed size.
 */
#include "MainAppViewController.h"

#include "NavbarImageView.h"
#include "QSMAlert.h"
#include "QSMBottomUpGeometry.h"
#include "QSMDragAndDropTextFileView.h"
#include "QSMExportStatsSavePanelAccessoryViewController.h"
#include "QSMHistoryWriter.h"
#include "QSMOpenPanelExtension.h"
#include "QSMProgressSheet.h"
#include "QSMProgressWindowController.h"
#include "QSMSegmentedControl.h"
#include "QSMStatsExportWriter.h"
#include "QSMTextView.h"
#include "QSMURLExtension.h"
#include "QSMWindowGeometry.h"
#include "TallierViewController.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The interface definition of the window, in points from the top-left of the content.
constexpr int ContentWidth = 480;
// The top strip; sheets are moved below it, less a 3-point overlap.
constexpr int NavBarHeight = 48;
constexpr QRect TabViewFrame(12, 58, 456, 262);
// The statistics panel starts here, 8 points under the tab view's bottom at 58 + 262 = 320.
constexpr int TallierViewTop = 328;
constexpr int TallierViewWidth = 300;
constexpr int ContentHeight = 554;
// The Watch tab shows only what lies above the panel, so its content is 328 points tall against
// 554 for the others.
constexpr int WatchContentHeight = TallierViewTop;
constexpr int WindowAnimationMilliseconds = 180;

} // namespace

// The interface must exist before viewDidLoad, which hands the layout delegate to the statistics
// controller and sizes the window.
MainAppViewController::MainAppViewController(QWidget *parent) : QWidget(parent)
{
    buildInterface();
    viewDidLoad();
}

// Delegate pointers to this are cleared first, so children destroyed later with the widget cannot
// call back into a controller already half torn down.
MainAppViewController::~MainAppViewController()
{
    if (m_tallierViewController)
        m_tallierViewController->setLayoutDelegate(nullptr);
    if (m_dragAndDropTextFileView)
        m_dragAndDropTextFileView->setDelegate(nullptr);
}

void MainAppViewController::buildInterface()
{
    setObjectName(QStringLiteral("MainAppViewController"));
    setFocusPolicy(Qt::ClickFocus);
    // Starts at the full content size; the window size is set later from the panel's labels.
    resize(ContentWidth, ContentHeight);

    m_navBar = new NavbarImageView(this);
    m_navBar->setObjectName(QStringLiteral("navBar"));
    m_navBar->setPixmap(QPixmap(QStringLiteral(":/NavbarImageView")));
    m_navBar->setGeometry(0, 0, ContentWidth, NavBarHeight);

    m_settingsButton = new QToolButton(m_navBar);
    m_settingsButton->setObjectName(QStringLiteral("settingsButton"));
    m_settingsButton->setText(tr("Settings"));
    m_settingsButton->setIcon(QIcon::fromTheme(QStringLiteral("preferences-system")));
    m_settingsButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_settingsButton->setAutoRaise(true);
    m_settingsButton->setStyleSheet(QStringLiteral("QToolButton { color: #f4efe4; } "
                                                   "QToolButton:disabled { color: #9fb0bf; }"));
    m_settingsButton->adjustSize();
    // Right-aligned 10 points from the edge and centred vertically in the strip; adjustSize must
    // come first so the width and height used here fit the text.
    m_settingsButton->move(ContentWidth - m_settingsButton->width() - 10,
                           (NavBarHeight - m_settingsButton->height()) / 2);
    m_settingsButton->setAccessibleName(tr("Settings"));
    m_settingsButton->setToolTip(tr("Settings (Ctrl+,)"));
    connect(m_settingsButton, &QToolButton::clicked, this, &MainAppViewController::settingsButtonAction);

    m_tabView = new QTabWidget(this);
    m_tabView->setObjectName(QStringLiteral("tabView"));
    m_tabView->setGeometry(TabViewFrame);
    // The segmented control in the top strip switches the tabs. The hidden tab bar takes no focus,
    // nor the tab view that would hand it on: Tab would stop there and go no further.
    m_tabView->tabBar()->hide();
    m_tabView->tabBar()->setFocusPolicy(Qt::NoFocus);
    m_tabView->setFocusPolicy(Qt::NoFocus);
    m_tabView->setDocumentMode(true);

    // Created without a parent; addTab places it inside the tab view.
    m_textView = new QSMTextView;
    m_textView->setObjectName(QStringLiteral("textView"));
    m_textView->setAcceptRichText(true);
    m_textView->setPlaceholderText(tr("Type or paste your text here."));
    m_tabView->addTab(m_textView, tr("Text"));

    auto *documentPage = new QWidget;
    auto *documentLayout = new QVBoxLayout(documentPage);
    documentLayout->setContentsMargins(0, 0, 0, 0);
    m_dragAndDropTextFileView = new QSMDragAndDropTextFileView(documentPage);
    m_dragAndDropTextFileView->setObjectName(QStringLiteral("dragAndDropTextFileView"));
    m_dragAndDropTextFileView->setDelegate(this);
    documentLayout->addWidget(m_dragAndDropTextFileView, 1);
    auto *documentButtons = new QHBoxLayout;
    m_chooseTextFilesButton = new QPushButton(tr("Choose Files…"), documentPage);
    m_chooseTextFilesButton->setObjectName(QStringLiteral("chooseTextFilesButton"));
    m_saveStatsOfDraggedInFileButton = new QPushButton(tr("Export Statistics…"), documentPage);
    m_saveStatsOfDraggedInFileButton->setObjectName(QStringLiteral("saveStatsOfDraggedInFileButton"));
    documentButtons->addStretch();
    documentButtons->addWidget(m_chooseTextFilesButton);
    documentButtons->addWidget(m_saveStatsOfDraggedInFileButton);
    documentButtons->addStretch();
    documentLayout->addLayout(documentButtons);
    m_tabView->addTab(documentPage, tr("Document"));
    connect(m_chooseTextFilesButton, &QPushButton::clicked, this,
            &MainAppViewController::chooseFilesButtonAction);
    connect(m_saveStatsOfDraggedInFileButton, &QPushButton::clicked, this,
            &MainAppViewController::saveStatsOfDraggedInFileButtonAction);
    // The export button stays hidden until a single document's count completes.
    m_saveStatsOfDraggedInFileButton->hide();

    auto *watchPage = new QWidget;
    auto *watchLayout = new QVBoxLayout(watchPage);
    auto *watchText = new QLabel(tr("Watch a document while you write it in another program: Quillsum "
                                    "recounts it every time you save."),
                                 watchPage);
    watchText->setObjectName(QStringLiteral("watchText"));
    watchText->setWordWrap(true);
    watchText->setAlignment(Qt::AlignCenter);
    m_selectAFileToWatchButton = new QPushButton(tr("Select a File to Watch…"), watchPage);
    m_selectAFileToWatchButton->setObjectName(QStringLiteral("selectAFileToWatchButton"));
    m_selectAFileToWatchButton->setAccessibleName(m_selectAFileToWatchButton->text());
    connect(m_selectAFileToWatchButton, &QPushButton::clicked, this,
            &MainAppViewController::selectAFileToWatchButtonAction);
    watchLayout->addStretch();
    watchLayout->addWidget(watchText);
    watchLayout->addWidget(m_selectAFileToWatchButton, 0, Qt::AlignHCenter);
    watchLayout->addStretch();
    m_tabView->addTab(watchPage, tr("Watch"));
    // Every per-tab change, the figures shown, the window height and the export state, is driven
    // from this signal.
    connect(m_tabView, &QTabWidget::currentChanged, this,
            &MainAppViewController::tabViewDidSelectTabViewItem);

    m_tallierViewController = new TallierViewController(this);
    QWidget *panel = m_tallierViewController->view();
    panel->setParent(this);
    panel->setObjectName(QStringLiteral("tallierView"));
    // Centred across the content: (480 - 300) / 2 = 90 from the left, keeping the panel's own
    // height.
    panel->setGeometry((ContentWidth - TallierViewWidth) / 2, TallierViewTop, TallierViewWidth,
                       panel->height());
    // Starts the panel from empty figures, so it shows values before any count.
    m_tallierViewController->updateInterfaceWithPrepopulatedStats({});

    m_progressWindow = new QSMProgressSheet(this);
    // The sheet's stop button cancels the count, closes the sheet and empties the drop well.
    connect(m_progressWindow->stopButton(), &QPushButton::clicked, this,
            &MainAppViewController::stopAsyncOperationButtonAction);

    // Typed text is counted from the editor's own change notices, block by block; long recounts run
    // off the main thread and their figures arrive when done.
    m_typedTextCounter = new QSMTypedTextCounter(m_textView->document(), this);
    connect(m_typedTextCounter, &QSMTypedTextCounter::figuresChanged, this,
            &MainAppViewController::textDidChange);
    // A long paste goes in over several turns; its figures show once all of it is in.
    connect(m_textView, &QSMTextView::pastingChanged, m_typedTextCounter,
            &QSMTypedTextCounter::setFiguresHeld);
    connect(m_tallierViewController, &TallierViewController::asyncCountOperationFailed, this,
            &MainAppViewController::asyncCountOperationFailed);
    // Runs last, once every widget it names exists.
    setAccessibleNames();
}

void MainAppViewController::setAccessibleNames()
{
    m_navBar->setAccessibleName(tr("Quillsum"));
    m_settingsButton->setAccessibleName(tr("Settings"));
    m_tabView->setAccessibleName(tr("Text, document or watch"));
    m_textView->setAccessibleName(tr("Text to count"));
    m_dragAndDropTextFileView->setAccessibleName(tr("Document drop area"));
    m_tallierViewController->view()->setAccessibleName(tr("Statistics"));
    m_progressWindow->setAccessibleName(tr("Counting the document"));
}

// Arms the one-time setup of the first show. The view has no parent yet, so this first sizing acts
// on the view as its own window; changeEvent lifts those limits once it is placed.
void MainAppViewController::viewDidLoad()
{
    m_firstViewDidAppear = true;
    m_tallierViewController->setLayoutDelegate(this);
    restoreWindowSize();
}

void MainAppViewController::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    viewDidAppear();
}

// Runs fully only on the first show, since it needs the real window: sheet positioning through
// windowWillPositionSheet, the close filter, and the tab switcher taken from the touch bar item
// and put into the strip.
void MainAppViewController::viewDidAppear()
{
    if (!m_firstViewDidAppear)
        return;
    m_firstViewDidAppear = false;
    QSMSheet::setPositioningDelegate(window(), this);
    window()->installEventFilter(this);
    m_touchBar = makeTouchBar();
    m_tabViewTouchBarItem = m_touchBar->itemForIdentifier(QString::fromLatin1(TabViewTouchBarItemIdentifier));
    if (QWidget *control = m_tabViewTouchBarItem ? m_tabViewTouchBarItem->view() : nullptr) {
        control->setParent(m_navBar);
        control->adjustSize();
        // Centred in the strip, both across and down.
        control->move((ContentWidth - control->width()) / 2, (NavBarHeight - control->height()) / 2);
        control->setAccessibleName(tr("Tabs"));
        control->show();
    }
    m_textView->setFocus();
    // Sized again now that the window, and so its menu bar height, is known.
    restoreWindowSize();
}

bool MainAppViewController::eventFilter(QObject *watched, QEvent *event)
{
    // Closing the window, like quitting, stops a count in progress: the window must close whatever
    // the service does. It ends the multiple-document sheet as its Back button does.
    if (watched == window() && watched != this && event->type() == QEvent::Close) {
        // Stopping also closes the progress sheet and empties the drop well.
        if (m_documentLoadInProgress)
            stopAsyncOperationButtonAction();
        if (m_multipleDocumentsDisplayStatsWindowController)
            m_multipleDocumentsDisplayStatsWindowController->backButtonAction();
    }
    return QWidget::eventFilter(watched, event);
}

void MainAppViewController::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Until it is placed in its window the view is its own window and takes that window's size
    // rules; once placed, its window's rules hold and the view follows the window.
    if (event->type() == QEvent::ParentChange && !isWindow()) {
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
}

void MainAppViewController::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    // The editor's geometry is in its parent's coordinates, so the click is mapped there before
    // the test. A click outside the editor moves focus to the view, taking it off the editor.
    const QPoint inParent = m_textView->parentWidget()->mapFrom(this, event->position().toPoint());
    if (!m_textView->geometry().contains(inParent))
        setFocus(Qt::MouseFocusReason);
}

void MainAppViewController::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    // Loaded once on the first paint and shared by every later paint.
    static const QPixmap pattern(QStringLiteral(":/BackgroundImage"));
    painter.drawTiledPixmap(rect(), pattern);
}

void MainAppViewController::performClose()
{
    // Closing goes through the window, so the close filter above still stops a running count.
    window()->close();
}

void MainAppViewController::performMiniaturize()
{
    window()->showMinimized();
}

void MainAppViewController::textDidChange(const QSMTallierStats &figures)
{
    // A count meant for the typed text never lands on another tab.
    if (m_tabView->currentIndex() == TypedTextTab)
        m_tallierViewController->updateInterfaceWithPrepopulatedStats(figures);
}

void MainAppViewController::selectTab(int index)
{
    // The tabs stay as they are while a document is counted for the document tab.
    if (m_documentLoadInProgress)
        return;
    m_tabView->setCurrentIndex(index);
}

// Each tab sets the figures shown and the window's height, then the switcher and the export state
// follow.
void MainAppViewController::tabViewDidSelectTabViewItem(int index)
{
    if (index == TypedTextTab) {
        // The figures of the last complete count; a count still running brings newer ones.
        m_tallierViewController->updateInterfaceWithPrepopulatedStats(m_typedTextCounter->figures());
        restoreWindowSize();
    } else if (index == DocumentTab) {
        // A Word document's figures are kept from its count, since the kept string is not what was
        // counted for it.
        if (m_currentDocxStatsFromFile) {
            // Shown in turn with the counts asked for before, as those are.
            QMetaObject::invokeMethod(
                m_tallierViewController,
                [panel = m_tallierViewController.data(), stats = *m_currentDocxStatsFromFile] {
                    panel->updateInterfaceWithPrepopulatedStats(stats);
                },
                Qt::QueuedConnection);
        } else {
            // Other documents are recounted from the kept string; an empty one clears the panel.
            m_tallierViewController->updateStatsWithAttributedString(m_currentAttributedStringFromFile);
        }
        restoreWindowSize();
    } else {
        // The Watch tab drops the panel's whole height, and the top moves down by half the shrink
        // so the window narrows about its centre. From 554 to 328 with no menu bar, the top moves
        // down 113.
        const QRect frame = window()->geometry();
        const int height = originalWindowSize().height() - int(maxTallierViewHeight());
        setWindowFrame(
            QRect(frame.x(), int(frame.y() + (frame.height() - height) * 0.5), frame.width(), height), true);
    }
    // Keeps the switcher in step when the tab changed by some other route.
    if (m_tabViewTouchBarItemSegmentedControl)
        m_tabViewTouchBarItemSegmentedControl->setSelectedSegment(index);
    updateCanExport();
}

// The enclosing main window's menu bar height, added because the content sizes leave it out; 0
// when the view is its own window, has no main window, or the menu is hidden.
int MainAppViewController::windowChromeHeight() const
{
    const auto *main = qobject_cast<const QMainWindow *>(window());
    if (!main || main == static_cast<const QWidget *>(this))
        return 0;
    const QWidget *menu = main->menuWidget();
    return menu && !menu->isHidden() ? menu->sizeHint().height() : 0;
}

QSize MainAppViewController::originalWindowSize() const
{
    return {ContentWidth, ContentHeight + windowChromeHeight()};
}

// 554 - 328 = 226, the height the Watch tab gives up.
double MainAppViewController::maxTallierViewHeight() const
{
    return ContentHeight - WatchContentHeight;
}

// With all labels, or all but one, visible, the window takes the full content height. Otherwise it
// ends 10 points past the origin of the last visible label as QSMBottomUpGeometry gives it: full
// height 554 and an origin y of 120 give 554 + 10 - 120 = 444.
void MainAppViewController::restoreWindowSize()
{
    const QList<QLabel *> &visible = m_tallierViewController->visibleTextfieldsForLayout();
    const qsizetype all = m_tallierViewController->allTextfieldsForLayout().size();
    int target = originalWindowSize().height();
    if (visible.size() != all && visible.size() != all - 1) {
        const double lastY = visible.isEmpty() ? 0.0 : QSMBottomUpGeometry::frameOrigin(visible.last()).y();
        target = int(originalWindowSize().height() + 10 - lastY);
    }
    const QRect frame = window()->geometry();
    // A target of 0 leaves the window as it is.
    if (target == 0)
        return;
    if (target == frame.height()) {
        // Already the right height: the window keeps it, it is not for the user to resize.
        if (m_windowAnimation)
            m_windowAnimation->stop();
        fixWindowSize(QSize(originalWindowSize().width(), target));
        return;
    }
    // The height changes about the window's centre, as on the Watch tab, and the width returns to
    // the content width.
    setWindowFrame(QRect(frame.x(), int(frame.y() + (frame.height() - target) * 0.5),
                         originalWindowSize().width(), target),
                   true);
}

// setFixedSize pins the minimum and maximum; the explicit resize runs only for a real window whose
// size still differs.
void MainAppViewController::fixWindowSize(const QSize &size)
{
    QWidget *win = window();
    win->setFixedSize(size);
    if (win->isWindow() && win->size() != size)
        win->resize(size);
}

// The decoration margins come from the frame against the client area, so the helper can keep the
// whole decorated window inside the screen's available area.
QRect MainAppViewController::keptOnScreen(const QRect &frame) const
{
    const QWidget *win = window();
    const QScreen *screen = win->screen();
    if (!screen)
        return frame;
    const QRect outer = win->frameGeometry();
    const QRect inner = win->geometry();
    const QMargins decoration(inner.left() - outer.left(), inner.top() - outer.top(),
                              outer.right() - inner.right(), outer.bottom() - inner.bottom());
    return QSMWindowGeometry::keptOnScreen(frame, decoration, screen->availableGeometry());
}

// The width is pinned but the height left free, so the animation can change it; fixWindowSize pins
// both once the frame is reached.
void MainAppViewController::setWindowFrame(const QRect &requested, bool animate)
{
    QWidget *win = window();
    const QRect frame = keptOnScreen(requested);
    if (m_windowAnimation)
        m_windowAnimation->stop();
    win->setMinimumSize(frame.width(), 0);
    win->setMaximumSize(frame.width(), QWIDGETSIZE_MAX);
    // A hidden window, or a request without animation, jumps straight to the frame.
    if (!animate || !win->isVisible()) {
        win->setGeometry(frame);
        fixWindowSize(frame.size());
        return;
    }
    // DeleteWhenStopped makes the animation delete itself once it ends or is stopped, as at the
    // top of this method.
    m_windowAnimation = new QPropertyAnimation(win, "geometry", this);
    m_windowAnimation->setDuration(WindowAnimationMilliseconds);
    m_windowAnimation->setEndValue(frame);
    // finished is emitted only when the animation reaches its end; a stopped one leaves pinning
    // the size to the call that stopped it.
    connect(m_windowAnimation, &QPropertyAnimation::finished, this,
            [this, frame] { fixWindowSize(frame.size()); });
    m_windowAnimation->start(QAbstractAnimation::DeleteWhenStopped);
}

// Sheets drop below the top strip, overlapping it by 3 points. The multiple-document sheet keeps
// the proposed place, having been sized to fit under the strip already.
QRect MainAppViewController::windowWillPositionSheet(QWidget *window, QWidget *sheet, const QRect &proposed)
{
    Q_UNUSED(window);
    if (m_multipleDocumentsDisplayStatsWindowController &&
        sheet == m_multipleDocumentsDisplayStatsWindowController->window())
        return proposed;
    return proposed.translated(0, m_navBar->height() - 3);
}

void MainAppViewController::tallierViewControllerDidRelayoutLabels() {}

// The Watch tab's height does not depend on the panel, so label changes resize the window only on
// the other tabs.
void MainAppViewController::tallierViewControllerDidChangeVisibleLabelsCount()
{
    if (m_tabView->currentIndex() != WatchTab)
        restoreWindowSize();
}

// The same three items, tab switcher, flexible space and the proxy for other items, serve as both
// the default and the allowed set.
std::unique_ptr<QSMTouchBar> MainAppViewController::makeTouchBar()
{
    auto bar = std::make_unique<QSMTouchBar>();
    bar->setDelegate(this);
    bar->setCustomizationIdentifier(QString::fromLatin1(TouchBarCustomizationIdentifier));
    const QList<QString> identifiers = {QString::fromLatin1(TabViewTouchBarItemIdentifier),
                                        QString::fromLatin1(QSMTouchBar::FlexibleSpaceItemIdentifier),
                                        QString::fromLatin1(QSMTouchBar::OtherItemsProxyItemIdentifier)};
    bar->setDefaultItemIdentifiers(identifiers);
    bar->setCustomizationAllowedItemIdentifiers(identifiers);
    return bar;
}

// Only the tab switcher's identifier yields an item. The control is built once and reused, with
// one segment for each tab that has a title.
std::unique_ptr<QSMCustomTouchBarItem> MainAppViewController::touchBar(QSMTouchBar *touchBar,
                                                                       const QString &identifier)
{
    Q_UNUSED(touchBar);
    if (identifier != QLatin1String(TabViewTouchBarItemIdentifier))
        return nullptr;
    if (!m_tabViewTouchBarItemSegmentedControl) {
        m_tabViewTouchBarItemSegmentedControl = new QSMSegmentedControl(this);
        m_tabViewTouchBarItemSegmentedControl->setObjectName(
            QStringLiteral("tabViewTouchBarItemSegmentedControl"));
        QStringList labels;
        for (int index = 0; index < m_tabView->count(); ++index) {
            if (!m_tabView->tabText(index).isEmpty())
                labels.append(m_tabView->tabText(index));
        }
        m_tabViewTouchBarItemSegmentedControl->setSegments(labels);
        connect(m_tabViewTouchBarItemSegmentedControl, &QSMSegmentedControl::activated, this,
                &MainAppViewController::tabViewTouchBarItemSegmentedControlAction);
        if (m_tabView->currentIndex() >= 0)
            m_tabViewTouchBarItemSegmentedControl->setSelectedSegment(m_tabView->currentIndex());
    }
    auto item = std::make_unique<QSMCustomTouchBarItem>(identifier);
    item->setView(m_tabViewTouchBarItemSegmentedControl);
    return item;
}

void MainAppViewController::tabViewTouchBarItemSegmentedControlAction()
{
    // The segment index is used directly as the tab index.
    m_tabView->setCurrentIndex(m_tabViewTouchBarItemSegmentedControl->selectedSegment());
}

// The dialog deletes itself when closed; each chosen path becomes a file URL and the list goes
// through openFileURLs, which may queue it.
void MainAppViewController::chooseFilesButtonAction()
{
    QFileDialog *panel = QSMExtension::openPanelForTextFilesAllowMultipleSelection(true, window());
    panel->setAttribute(Qt::WA_DeleteOnClose);
    connect(panel, &QFileDialog::filesSelected, this, [this](const QStringList &files) {
        QList<QUrl> urls;
        for (const QString &file : files)
            urls.append(QUrl::fromLocalFile(file));
        openFileURLs(urls);
    });
    QSMSheet::begin(panel, window());
}

void MainAppViewController::selectAFileToWatchButtonAction()
{
    QFileDialog *panel = QSMExtension::openPanelForTextFiles(window());
    panel->setAttribute(Qt::WA_DeleteOnClose);
    connect(panel, &QFileDialog::fileSelected, this,
            [this](const QString &file) { watchTextFileURL(QUrl::fromLocalFile(file)); });
    QSMSheet::begin(panel, window());
}

// The main window closes while a file is watched; the menu bar controller, created once per
// session, reports the end through watchTextFileMenuBarControllerDidFinish.
void MainAppViewController::watchTextFileURL(const QUrl &url)
{
    window()->close();
    m_isWatchingTextFileSessionInProgress = true;
    if (!m_watchTextFileMenuBarController) {
        m_watchTextFileMenuBarController = new WatchTextFileMenuBarController(
            WatchTextFileMenuBarController::Mode::MenuBar, QString(), this);
        m_watchTextFileMenuBarController->setDelegate(this);
        connect(m_watchTextFileMenuBarController, &WatchTextFileMenuBarController::progressWindowRequested,
                this, [] { QSMProgressWindowController::showShared(QSMHistoryWriter::shared()); });
    }
    m_watchTextFileMenuBarController->watchWithTextFileURL(url);
}

void MainAppViewController::watchTextFileMenuBarControllerDidFinish(
    WatchTextFileMenuBarController *controller)
{
    // The controller is still on the stack of its stop button.
    controller->setDelegate(nullptr);
    controller->deleteLater();
    // Cleared so the next watch builds a new controller.
    m_watchTextFileMenuBarController = nullptr;
    window()->show();
    window()->raise();
    window()->activateWindow();
    m_isWatchingTextFileSessionInProgress = false;
}

// An empty list is ignored. While a count or the multiple-document sheet is up, the list waits as
// one batch. Otherwise two or more files open the multiple-document sheet and one is treated as a
// drop on the well, reaching the drop view callbacks below.
void MainAppViewController::openFileURLs(const QList<QUrl> &urls)
{
    if (urls.isEmpty())
        return;
    if (m_documentLoadInProgress || m_multipleDocumentsDisplayStatsWindowController) {
        m_pendingFileURLs.append(urls);
        return;
    }
    selectTab(DocumentTab);
    if (urls.size() >= 2)
        dragAndDropTextFileViewDidDragAndDropFileURLs(m_dragAndDropTextFileView, urls);
    else if (urls.size() == 1)
        m_dragAndDropTextFileView->simulateDraggedInFileURL(urls.constFirst());
}

// Queued, so the batch starts after the current callback returns. One batch is taken, and the rest
// wait for that batch to end; the checks run again because things may have changed by then.
void MainAppViewController::openNextPendingFileURLsLater()
{
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!m_pendingFileURLs.isEmpty() && !m_documentLoadInProgress &&
                !m_multipleDocumentsDisplayStatsWindowController)
                openFileURLs(m_pendingFileURLs.takeFirst());
        },
        Qt::QueuedConnection);
}

// Clearing the well afterwards leaves no name over figures that were not counted for it.
void MainAppViewController::stopAsyncOperationButtonAction()
{
    m_tallierViewController->stopAsyncOperation();
    endProgressSheet();
    m_dragAndDropTextFileView->clear();
}

// The flag comes first, so selectTab and openFileURLs hold back from then on.
void MainAppViewController::beginProgressSheet()
{
    m_documentLoadInProgress = true;
    // The sheet leaves the window's title bar and menus working, so that the window can always be
    // closed and the program quit; the content waits for the count.
    setContentEnabled(false);
    QSMSheet::begin(m_progressWindow, window(), Qt::NonModal);
    m_progressWindow->startAnimation();
}

// Undoes beginProgressSheet in reverse, then lets a waiting batch start.
void MainAppViewController::endProgressSheet()
{
    m_progressWindow->stopAnimation();
    m_progressWindow->hide();
    m_documentLoadInProgress = false;
    setContentEnabled(true);
    window()->activateWindow();
    openNextPendingFileURLsLater();
}

void MainAppViewController::setSaveStatsButtonVisible(bool visible)
{
    m_saveStatsOfDraggedInFileButton->setVisible(visible);
    updateCanExport();
}

void MainAppViewController::setContentEnabled(bool enabled)
{
    m_tabView->setEnabled(enabled);
    m_navBar->setEnabled(enabled);
    updateCanExport();
    Q_EMIT contentEnabledChanged(enabled);
}

// Export needs the Document tab, a visible export button and content that is not disabled behind a
// sheet.
bool MainAppViewController::canExport() const
{
    return m_tabView->currentIndex() == DocumentTab && !m_saveStatsOfDraggedInFileButton->isHidden() &&
           m_tabView->isEnabled();
}

// Emits only on a real change, so listeners see each state once.
void MainAppViewController::updateCanExport()
{
    const bool can = canExport();
    if (can == m_canExport)
        return;
    m_canExport = can;
    Q_EMIT canExportChanged(can);
}

// The suggested name comes from the well's title: Essay.docx gives "Essay statistics". The guarded
// pointer makes a late answer harmless if the controller is gone; a cancelled panel or another
// format writes nothing.
void MainAppViewController::saveStatsOfDraggedInFileButtonAction()
{
    if (!canExport())
        return;
    auto *accessory = new QSMExportStatsSavePanelAccessoryViewController;
    const QString title = m_dragAndDropTextFileView->titleString();
    accessory->setSuggestedFileName(tr("%1 statistics").arg(QFileInfo(title).completeBaseName()));
    accessory->setDocumentDirectory(m_currentDocumentDirectory);
    QPointer<MainAppViewController> self(this);
    accessory->presentSavePanelAsSheetOnWindow(
        window(), [self, title](const std::optional<QUrl> &url, qint64 format) {
            if (!self || !url)
                return;
            if (format == QSMExportStatsSavePanelAccessoryViewController::HTMLFormat)
                QSMStatsExportWriter::writeHTML(
                    self->m_tallierViewController->htmlRepresentationWithTitle(title, true), *url,
                    self->window());
            else if (format == QSMExportStatsSavePanelAccessoryViewController::RichTextFormat)
                QSMStatsExportWriter::writeRTF(
                    self->m_tallierViewController->attributedStringRepresentationWithTitle(title), *url,
                    self->window());
        });
}

void MainAppViewController::dragAndDropTextFileViewWillBeginAttemptToCreateAttributedStringFromFileURL(
    QSMDragAndDropTextFileView *view, const QUrl &url)
{
    Q_UNUSED(view);
    Q_UNUSED(url);
    // The sheet opens before reading starts; success and failure both close it.
    beginProgressSheet();
}

void MainAppViewController::dragAndDropTextFileViewCreatedAttributedString(QSMDragAndDropTextFileView *view,
                                                                           const QSMAttributedString &string,
                                                                           const QUrl &url)
{
    m_chooseTextFilesButton->hide();
    m_currentAttributedStringFromFile = string;
    // Old Word figures are dropped so they never show for a newer document.
    m_currentDocxStatsFromFile.reset();
    m_currentDocumentDirectory = QFileInfo(url.toLocalFile()).absolutePath();
    view->setTitleString(url.fileName());
    QPointer<MainAppViewController> self(this);
    const bool docx = QSMExtension::doesConformToDocXFileUTI(url);
    // The completion reads the finished figures from the tallier, keeps them for a Word document,
    // records them in the history, closes the sheet and shows the export button. It does nothing
    // once the controller is gone.
    auto completion = [self, docx, path = url.toLocalFile()] {
        if (!self)
            return;
        const QSMTallierStats stats = self->m_tallierViewController->tallier().statsRepresentation();
        if (docx)
            self->m_currentDocxStatsFromFile = stats;
        QSMHistoryWriter::shared()->record(path, stats);
        self->endProgressSheet();
        self->setSaveStatsButtonVisible(true);
    };
    // A Word document is counted from the file itself; any other from the string read from it.
    if (docx)
        m_tallierViewController->asyncUpdateStatsDocXFileURL(url, completion);
    else
        m_tallierViewController->asyncUpdateStatsWithAttributedString(string, completion);
}

void MainAppViewController::dragAndDropTextFileViewDidFailToCreateAttributedStringFromFileURL(
    QSMDragAndDropTextFileView *view, const QUrl &url)
{
    Q_UNUSED(view);
    Q_UNUSED(url);
    showFileTypeNotSupportedAlert();
    // The choose button returns and export is hidden, so the well is back to empty.
    endProgressSheet();
    m_chooseTextFilesButton->show();
    setSaveStatsButtonVisible(false);
}

void MainAppViewController::showFileTypeNotSupportedAlert()
{
    QApplication::beep();
    QSMAlert::run(window(), QMessageBox::Warning, QString::fromLatin1(FileTypeNotSupportedMessage),
                  QString::fromLatin1(FileTypeNotSupportedInformativeText));
}

// A failure outside a document count is ignored. A busy service gets its own alert; anything else
// reads as an unsupported file.
void MainAppViewController::asyncCountOperationFailed(const QString &message)
{
    if (!m_documentLoadInProgress)
        return;
    // The service could not count the document the well has just named: say why, and leave the
    // well empty rather than that name over figures of another document.
    if (message == QLatin1String(QSMTallierServiceConnection::StillBusyMessage)) {
        QApplication::beep();
        QSMAlert::run(window(), QMessageBox::Warning, QString::fromLatin1(CountingServiceBusyMessage),
                      message);
    } else {
        showFileTypeNotSupportedAlert();
    }
    stopAsyncOperationButtonAction();
}

// Drops the kept text and figures and empties the panel, so the Document tab shows nothing until
// another file comes.
void MainAppViewController::dragAndDropTextFileViewDidPressClearButton(QSMDragAndDropTextFileView *view)
{
    m_currentAttributedStringFromFile.reset();
    m_currentDocxStatsFromFile.reset();
    m_tallierViewController->updateStatsWithAttributedString(std::nullopt);
    m_chooseTextFilesButton->show();
    setSaveStatsButtonVisible(false);
    view->setTitleString(QString());
}

void MainAppViewController::dragAndDropTextFileViewDidDragAndDropFileURLs(QSMDragAndDropTextFileView *view,
                                                                          const QList<QUrl> &urls)
{
    Q_UNUSED(view);
    // Only one multiple-document sheet at a time; the files of a second drop are ignored here.
    if (m_multipleDocumentsDisplayStatsWindowController)
        return;
    m_multipleDocumentsDisplayStatsWindowController =
        std::make_unique<QSMDisplayStatsOfMultipleDocumentsWindowController>(urls);
    m_multipleDocumentsDisplayStatsWindowController->setDelegate(this);
    // The sheet hangs under the top strip and ends a little above the window's bottom edge.
    QWidget *sheet = m_multipleDocumentsDisplayStatsWindowController->window();
    const int stripBottom = m_navBar->mapTo(window(), QPoint(0, m_navBar->height())).y();
    // The height is capped to what is left under the strip, less 6: a 554-point window with the
    // strip ending at 48 allows at most 500.
    sheet->resize(sheet->width(), qMin(sheet->height(), window()->height() - stripBottom - 6));
    // Like the progress sheet, it leaves the window's title bar and menus working, so that the
    // window can always be closed; the content waits for the sheet.
    setContentEnabled(false);
    m_multipleDocumentsDisplayStatsWindowController->presentWindowControllerWindowAsSheetWithParentWindow(
        window(), Qt::NonModal);
}

void MainAppViewController::settingsButtonAction()
{
    // Created on first use and kept for later presentations.
    if (!m_settingsWindowController) {
        m_settingsWindowController = std::make_unique<SettingsWindowController>();
        m_settingsWindowController->setDelegate(this);
        // Margins are stored without a broadcast; the typed text's figures follow every change.
        connect(m_settingsWindowController.get(), &SettingsWindowController::preferencesWritten,
                m_typedTextCounter, &QSMTypedTextCounter::recountIfSettingsChanged);
    }
    m_settingsWindowController->presentWindowControllerWindowAsSheetWithParentWindow(window());
}

void MainAppViewController::settingsWindowControllerDidFinish(SettingsWindowController *controller)
{
    // The window regains activation once the sheet is gone.
    controller->endWindowControllerWindowAsSheetPresentation();
    window()->activateWindow();
}

void MainAppViewController::displayStatsOfMultipleDocumentsWindowControllerDidFinish(
    QSMDisplayStatsOfMultipleDocumentsWindowController *controller)
{
    controller->endWindowControllerWindowAsSheetPresentation();
    setContentEnabled(true);
    window()->activateWindow();
    // The controller is still running the action that reported the end; release it afterwards.
    if (m_multipleDocumentsDisplayStatsWindowController.get() == controller)
        m_multipleDocumentsDisplayStatsWindowController.release()->deleteLater();
    // A batch that waited for this sheet can now open.
    openNextPendingFileURLsLater();
}
