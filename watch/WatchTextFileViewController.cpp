/*
 * Builds the watcher panel's widgets, lays them out and keeps the panel sized to the embedded
 * statistics figures. view() makes the widgets lazily through loadView and then viewDidLoad, which
 * registers this object as the statistics controller's layout delegate, filters the view's events
 * and runs a first layout. viewsFrameDidChange copies the widgets' current sizes into the geometry
 * functions and applies the resulting bottom-up frames; it runs on every resize of the view.
 * tallierViewControllerDidRelayoutLabels, called by the statistics controller and on each show,
 * widens the panel for its labels through the popover or the window and then centres the labels.
 */
#include "WatchTextFileViewController.h"

#include "QSMActivityIndicator.h"
#include "QSMBottomUpGeometry.h"
#include "QSMPopover.h"
#include "QSMWindowExtension.h"
#include "TallierViewController.h"
#include "WatchTextFilePanelGeometry.h"

#include <QApplication>
#include <QEvent>
#include <QStyle>

namespace {

constexpr int InitialHeight = 240;
constexpr int ActivityIndicatorCentreX = 14;

// Places a widget at a bottom-up frame within its parent.
void setBottomUpFrame(QWidget *widget, const QRectF &frame)
{
    widget->resize(frame.size().toSize());
    QSMBottomUpGeometry::setFrameOrigin(widget, frame.topLeft());
}

QRectF bottomUpFrame(const QWidget *widget)
{
    // Reads a widget's frame back in the same bottom-up coordinates the layout uses.
    return {QSMBottomUpGeometry::frameOrigin(widget), QSizeF(widget->size())};
}

} // namespace

WatchTextFileViewController::WatchTextFileViewController(bool autoSyncActivityIndicator,
                                                         const QString &tallierServiceName, QObject *parent)
    : QObject(parent), m_shouldAutosyncActivityIndicator(autoSyncActivityIndicator)
{
    // Parented to this object, so Qt deletes the statistics controller along with the panel; the
    // QPointer turns null if it goes earlier.
    m_tallierViewController = tallierServiceName.isEmpty()
                                  ? new TallierViewController(this)
                                  : new TallierViewController(tallierServiceName, this);
    // The visible figures stack from the top, so hidden ones leave no gap.
    m_tallierViewController->setLabelPositionPolicy(1);
}

WatchTextFileViewController::~WatchTextFileViewController()
{
    // The child statistics controller is only deleted later by QObject's destructor, so it is
    // detached first and cannot call back into this partly destroyed object.
    if (m_tallierViewController)
        m_tallierViewController->setLayoutDelegate(nullptr);
}

QWidget *WatchTextFileViewController::view()
{
    // Loaded on first access; setTitle and setSpinActivityIndicator call view() first so that the
    // widget pointers they use are set.
    if (!m_view) {
        loadView();
        viewDidLoad();
    }
    return m_view;
}

void WatchTextFileViewController::loadView()
{
    auto *view = new QWidget;
    view->setObjectName(QStringLiteral("watchTextFileView"));
    view->setAccessibleName(tr("Watched file"));
    view->resize(InitialWidth, InitialHeight);

    m_titleForFileBeingWatchedLabel = new QLabel(view);
    m_titleForFileBeingWatchedLabel->setObjectName(QStringLiteral("titleForFileBeingWatchedLabel"));
    QFont titleFont = m_titleForFileBeingWatchedLabel->font();
    titleFont.setBold(true);
    m_titleForFileBeingWatchedLabel->setFont(titleFont);
    m_titleForFileBeingWatchedLabel->setAccessibleName(tr("Watched file"));

    m_closeButton = new QToolButton(view);
    m_closeButton->setObjectName(QStringLiteral("closeButton"));
    m_closeButton->setIcon(view->style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    m_closeButton->setAutoRaise(true);
    m_closeButton->resize(24, 24);
    m_closeButton->setAccessibleName(tr(CloseButtonDescription));
    m_closeButton->setToolTip(tr("Close; the watch goes on"));
    connect(m_closeButton, &QToolButton::clicked, this, &WatchTextFileViewController::closeButtonAction);

    m_activityIndicator = new QSMActivityIndicator(view);
    m_activityIndicator->setObjectName(QStringLiteral("activityIndicator"));
    // Only this centre x is read back by the layout, which keeps the indicator centred 14 points
    // from the left from then on.
    m_activityIndicator->move(ActivityIndicatorCentreX - m_activityIndicator->width() / 2, 0);

    m_horizontalLine = new QFrame(view);
    m_horizontalLine->setObjectName(QStringLiteral("horizontalLine"));
    m_horizontalLine->setFrameShape(QFrame::HLine);
    m_horizontalLine->setFrameShadow(QFrame::Sunken);
    // The width here is provisional: the layout stretches the line across the panel but keeps this
    // height of 2.
    m_horizontalLine->resize(InitialWidth, 2);
    m_horizontalLine->setAccessibleName(tr("Separator"));

    // The statistics view's current height is the space the layout reserves for it.
    QWidget *statistics = m_tallierViewController->view();
    statistics->setParent(view);
    statistics->setAccessibleName(tr("Figures"));

    m_stopButton = new QPushButton(tr(StopButtonTitle), view);
    m_stopButton->setObjectName(QStringLiteral("stopButton"));
    m_stopButton->setAccessibleName(tr(StopButtonTitle));
    // The 16-point padding persists, because the layout keeps the stop button's size and only
    // moves it.
    m_stopButton->resize(m_stopButton->sizeHint().width() + 16, m_stopButton->sizeHint().height());
    connect(m_stopButton, &QPushButton::clicked, this, &WatchTextFileViewController::stopButtonAction);

    m_view = view;
}

void WatchTextFileViewController::setCountFailure(const QString &message)
{
    m_countFailure = message;
    QWidget *figures = m_tallierViewController->view();
    // An empty message re-enables the figures and clears the tool tip and the description.
    figures->setEnabled(message.isEmpty());
    figures->setToolTip(message);
    figures->setAccessibleDescription(message);
}

void WatchTextFileViewController::viewDidLoad()
{
    // Applies a setShowsCloseButton(false) call made before the view existed.
    if (!m_showsCloseButton)
        m_closeButton->hide();
    // Registered before the first layout, so later relayouts of the figures resize this panel.
    m_tallierViewController->setLayoutDelegate(this);
    m_view->installEventFilter(this);
    // Without auto-sync, only setSpinActivityIndicator moves the indicator.
    if (m_shouldAutosyncActivityIndicator)
        connect(m_tallierViewController, &TallierViewController::isAsyncCountOperationInProgressChanged, this,
                &WatchTextFileViewController::asyncCountOperationInProgressChanged);
    viewsFrameDidChange();
}

void WatchTextFileViewController::asyncCountOperationInProgressChanged(bool inProgress)
{
    if (inProgress)
        m_activityIndicator->startAnimation();
    else
        m_activityIndicator->stopAnimation();
    // The delegate hook is optional, so the delegate is asked first whether it wants the call.
    if (m_delegate && m_delegate->respondsToDidChangeActivityIndicatorAnimationState())
        m_delegate->watchTextFileViewControllerDidChangeActivityIndicatorAnimationState(this, inProgress);
}

void WatchTextFileViewController::setTitle(const QString &title)
{
    m_title = title;
    view();
    m_titleForFileBeingWatchedLabel->setText(m_title);
    m_titleForFileBeingWatchedLabel->setAccessibleName(m_title.isEmpty() ? tr("Watched file") : m_title);
    // Sized to the text so the layout centres the label's real width.
    m_titleForFileBeingWatchedLabel->adjustSize();
    m_titleForFileBeingWatchedLabel->show();
    viewsFrameDidChange();
}

void WatchTextFileViewController::setShowsCloseButton(bool shows)
{
    m_showsCloseButton = shows;
    // Before the view exists, only the flag is kept; viewDidLoad applies it.
    if (m_closeButton)
        m_closeButton->setVisible(shows);
}

void WatchTextFileViewController::setSpinActivityIndicator(bool spin)
{
    // A repeated value is ignored, so the indicator is not restarted or stopped twice.
    if (spin == m_spinActivityIndicator)
        return;
    m_spinActivityIndicator = spin;
    view();
    if (spin)
        m_activityIndicator->startAnimation();
    else
        m_activityIndicator->stopAnimation();
}

void WatchTextFileViewController::closeButtonAction()
{
    if (m_delegate)
        m_delegate->watchTextFileViewControllerRequestedClose(this);
}

void WatchTextFileViewController::stopButtonAction()
{
    if (m_delegate)
        m_delegate->watchTextFileViewControllerRequestedStop(this);
}

void WatchTextFileViewController::viewsFrameDidChange()
{
    // Nothing exists to place before loadView; viewDidLoad runs this once the widgets have been
    // made.
    if (!m_view)
        return;
    WatchTextFilePanelGeometry::Controls controls;
    controls.stopButton = m_stopButton->size();
    controls.closeButton = m_closeButton->size();
    controls.titleLabel = m_titleForFileBeingWatchedLabel->size();
    controls.horizontalLineHeight = m_horizontalLine->height();
    controls.activityIndicator = bottomUpFrame(m_activityIndicator);
    controls.statisticsViewHeight = m_tallierViewController->view()->height();
    // Sizes are passed in and kept, so the layout changes the origins, plus the widths of the line
    // and the statistics view.
    const auto frames = WatchTextFilePanelGeometry::layout(m_view->size(), controls);
    setBottomUpFrame(m_stopButton, frames.stopButton);
    setBottomUpFrame(m_closeButton, frames.closeButton);
    setBottomUpFrame(m_titleForFileBeingWatchedLabel, frames.titleLabel);
    setBottomUpFrame(m_horizontalLine, frames.horizontalLine);
    setBottomUpFrame(m_activityIndicator, frames.activityIndicator);
    setBottomUpFrame(m_tallierViewController->view(), frames.statisticsView);
}

void WatchTextFileViewController::tallierViewControllerDidRelayoutLabels()
{
    if (!m_view)
        return;
    // The statistics view's height is settled first, because fittingSize adds it into the panel
    // height.
    m_tallierViewController->adjustViewHeightToFitVisibleLabels();
    QList<WatchTextFilePanelGeometry::Label> labels;
    const QList<QLabel *> &fields = m_tallierViewController->allTextfieldsForLayout();
    for (const QLabel *label : fields)
        labels.append({double(label->width()), label->isHidden()});
    // Example: a 260-wide panel with a visible 300-wide label gives width 310; heights 30, 100 and
    // 24 give 154.
    const QSizeF size = WatchTextFilePanelGeometry::fittingSize(
        m_view->width(), labels, m_stopButton->height(), m_tallierViewController->view()->height(),
        m_closeButton->height());
    const QSize newSize = size.toSize();
    // Only a real change resizes anything, so a relayout with the same size leaves the panel
    // alone.
    if (newSize != m_view->size()) {
        QSMPopover *popover = m_delegate ? m_delegate->popoverFromPresenterForAutoResizeOrNil(this) : nullptr;
        // In a popover, the content size and the view are set together; otherwise the window is
        // resized, and the view too when it is embedded rather than being the window itself.
        if (popover) {
            popover->setContentSize(newSize);
            m_view->resize(newSize);
        } else {
            QSMExtension::setFrameSize(m_view->window(), size, true);
            if (m_view->window() != m_view)
                m_view->resize(newSize);
        }
        // A hidden view hears of its new size only when shown: lay out now.
        viewsFrameDidChange();
    }
    // Example: width 310 gives centre 155, and a label 101 wide moves to x int(155 − 50.5) = 104,
    // keeping its y.
    const double centreX = WatchTextFilePanelGeometry::labelCentreX(m_view->width());
    for (QLabel *label : fields)
        label->move(int(centreX - label->width() / 2.0), label->y());
}

bool WatchTextFileViewController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view) {
        // A Resize event relays out the controls, while a Show event reruns the label sizing.
        if (event->type() == QEvent::Resize)
            viewsFrameDidChange();
        else if (event->type() == QEvent::Show)
            tallierViewControllerDidRelayoutLabels();
    }
    // Events are never consumed here; the filter only observes them.
    return QObject::eventFilter(watched, event);
}
