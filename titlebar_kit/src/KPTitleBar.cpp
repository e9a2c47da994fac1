/*
 * Title bar widget that paints its background, moves and zooms its window with the mouse, and
 * keeps its three buttons hovering together. awakeFromNib() records registrations and connects to
 * the process-wide notification centre. Each posted hover or normal notification is matched
 * against those registrations and mirrored onto the sender's two siblings. The bar watches its
 * window through an event filter, swapped whenever it changes parent or is shown, and returns the
 * buttons to normal after a close or a de-minimize. Every window operation first goes through
 * askDelegate(), which may veto it.
 */
#include "KPTitleBarKit/KPTitleBar.h"

#include "KPTitleBarKit/KPCloseWindowButton.h"
#include "KPTitleBarKit/KPHoverButtonNotificationCenter.h"
#include "KPTitleBarKit/KPMinimizeButton.h"
#include "KPTitleBarKit/KPPlusButton.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyleHints>
#include <QWindow>

#include <vector>

namespace {
// One observer entry: a notification name and, when hasObject is set, the only button whose
// notifications it accepts.
struct Registration
{
    QString name;
    QPointer<KPHoverButton> object; // the filter, when hasObject
    bool hasObject = false;
};
} // namespace

class KPTitleBarPrivate
{
public:
    bool alreadyAwokenFromNib = false;
    QPointer<KPCloseWindowButton> closeButton;
    QPointer<KPMinimizeButton> minimizeButton;
    QPointer<KPPlusButton> maxButton;
    qint64 backgroundImageLayoutPolicy = 0;
    QPixmap backgroundImage;
    QColor backgroundColor;
    QPointer<QObject> delegate;
    bool allowsDoubleClickToZoom = false;

    // Filled once by awakeFromNib(): two entries per button outlet, six in all.
    std::vector<Registration> registrations;
    QMetaObject::Connection centerConnection;
    // The window that eventFilter() watches; null when the bar has no parent.
    QPointer<QWidget> trackedWindow;

    // Click counting and dragging.
    int clickCount = 0;
    // Timestamp in milliseconds of the last left press or double click, compared against the
    // platform double-click interval.
    qint64 lastPressTime = 0;
    QPoint pressGlobalPos;
    QPoint pressWindowPos;
    bool pressed = false;
    bool moving = false;
};

// Delegates first, so d and window tracking already exist. Only bars made in code zoom on a double
// click by default.
KPTitleBar::KPTitleBar(const QRect &frame, QWidget *parent) : KPTitleBar(parent)
{
    setGeometry(frame);
    d->allowsDoubleClickToZoom = true;
}

KPTitleBar::KPTitleBar(QWidget *parent) : QWidget(parent), d(std::make_unique<KPTitleBarPrivate>())
{
    setAccessibleName(tr("Title bar"));
    // Starts watching the window at once when the bar is created inside a parent.
    viewDidMoveToWindow();
}

KPTitleBar::~KPTitleBar()
{
    // Detaches from the static centre and from the watched window here, before d is destroyed,
    // since both handlers read d.
    disconnect(d->centerConnection);
    if (d->trackedWindow)
        d->trackedWindow->removeEventFilter(this);
}

bool KPTitleBar::alreadyAwokenFromNib() const
{
    return d->alreadyAwokenFromNib;
}
KPCloseWindowButton *KPTitleBar::closeButton() const
{
    return d->closeButton;
}
void KPTitleBar::setCloseButton(KPCloseWindowButton *button)
{
    d->closeButton = button;
}
KPMinimizeButton *KPTitleBar::minimizeButton() const
{
    return d->minimizeButton;
}
void KPTitleBar::setMinimizeButton(KPMinimizeButton *button)
{
    d->minimizeButton = button;
}
KPPlusButton *KPTitleBar::maxButton() const
{
    return d->maxButton;
}
void KPTitleBar::setMaxButton(KPPlusButton *button)
{
    d->maxButton = button;
}
qint64 KPTitleBar::backgroundImageLayoutPolicy() const
{
    return d->backgroundImageLayoutPolicy;
}

void KPTitleBar::setBackgroundImageLayoutPolicy(qint64 policy)
{
    d->backgroundImageLayoutPolicy = policy;
    update();
}

QPixmap KPTitleBar::backgroundImage() const
{
    return d->backgroundImage;
}

void KPTitleBar::setBackgroundImage(const QPixmap &image)
{
    d->backgroundImage = image;
    update();
}

QColor KPTitleBar::backgroundColor() const
{
    return d->backgroundColor;
}

void KPTitleBar::setBackgroundColor(const QColor &color)
{
    d->backgroundColor = color;
    update();
}

QObject *KPTitleBar::delegate() const
{
    return d->delegate;
}
void KPTitleBar::setDelegate(QObject *delegate)
{
    d->delegate = delegate;
}
bool KPTitleBar::allowsDoubleClickToZoom() const
{
    return d->allowsDoubleClickToZoom;
}
void KPTitleBar::setAllowsDoubleClickToZoom(bool allows)
{
    d->allowsDoubleClickToZoom = allows;
}
bool KPTitleBar::mouseDownCanMoveWindow() const
{
    return true;
}

void KPTitleBar::awakeFromNib()
{
    // A second pass would add a second set of registrations and a second connection, so each
    // notification would be handled twice.
    if (d->alreadyAwokenFromNib)
        return;
    d->alreadyAwokenFromNib = true;
    // A button outlet that is not connected registers without a filter: the bar then hears every
    // hover button of the process, and the handlers ignore those that are not its own.
    const QList<KPHoverButton *> filters{d->closeButton, d->minimizeButton, d->maxButton};
    // Filters are taken from the outlets as they are now. The handlers read the outlets again on
    // every call, so outlets set later still get mirrored.
    for (KPHoverButton *filter : filters) {
        for (const QString &name :
             {KPHoverButtonStateChangedToHoverNotification, KPHoverButtonStateChangeToNormalNotification})
            d->registrations.push_back({name, filter, filter != nullptr});
    }
    // Within one thread the connection is direct, so a button's setToHoverState() returns only
    // after its siblings have switched.
    d->centerConnection =
        connect(KPHoverButtonNotificationCenter::defaultCenter(),
                &KPHoverButtonNotificationCenter::notificationPosted, this, &KPTitleBar::handleNotification);
}

void KPTitleBar::handleNotification(const QString &name, KPHoverButton *object)
{
    // Copied: a handler may change the buttons, whose notifications come back here.
    const std::vector<Registration> registrations = d->registrations;
    // A notification that matches several entries runs the handler once per match. With all three
    // outlets set, exactly one entry matches each notification from the bar's own buttons.
    for (const Registration &registration : registrations) {
        if (registration.name != name)
            continue;
        if (registration.hasObject && registration.object != object)
            continue;
        if (name == KPHoverButtonStateChangedToHoverNotification)
            titleBarButtonisHoveredNotification(object);
        else
            titleBarButtonisNormalNotification(object);
    }
}

namespace {
// The two siblings of @p object among the bar's buttons, in the order they are switched; none
// when @p object is not one of them.
QList<KPHoverButton *> siblingsOf(KPHoverButton *object, KPHoverButton *close, KPHoverButton *minimize,
                                  KPHoverButton *plus)
{
    // A null sender, or a button that is not one of the three outlets, switches nothing.
    if (!object)
        return {};
    if (object == close)
        return {minimize, plus};
    if (object == minimize)
        return {close, plus};
    if (object == plus)
        return {close, minimize};
    return {};
}
} // namespace

// Example: the pointer enters close, which posts hover. Minimize switches and posts, which
// switches plus, which posts in turn. By then close and minimize already show hover, so nothing
// more is posted, and this loop's own call on plus finds it hovered too.
void KPTitleBar::titleBarButtonisHoveredNotification(KPHoverButton *object)
{
    const auto siblings = siblingsOf(object, d->closeButton, d->minimizeButton, d->maxButton);
    for (KPHoverButton *button : siblings) {
        if (button && !button->isAlwaysInactive())
            button->setToHoverState();
    }
}

// Same exchange as for hover. Always-inactive siblings are skipped, and their showImage() would
// not post anyway.
void KPTitleBar::titleBarButtonisNormalNotification(KPHoverButton *object)
{
    const auto siblings = siblingsOf(object, d->closeButton, d->minimizeButton, d->maxButton);
    for (KPHoverButton *button : siblings) {
        if (button && !button->isAlwaysInactive())
            button->setToNormalState();
    }
}

// setToNormalState() posts for each button that changes, and the bar mirrors those posts too; in
// the end every eligible button shows normal.
void KPTitleBar::resetButtonStates()
{
    const QList<KPHoverButton *> buttons{d->closeButton, d->minimizeButton, d->maxButton};
    for (KPHoverButton *button : buttons) {
        if (button && !button->isAlwaysInactive())
            button->setToNormalState();
    }
}

QWidget *KPTitleBar::hostWindow() const
{
    // A bar with no parent is its own window, yet gets null here, so its window actions do
    // nothing.
    return parentWidget() ? window() : nullptr;
}

void KPTitleBar::viewDidMoveToWindow()
{
    QWidget *window = hostWindow();
    // An unchanged window returns early, which keeps the filter from being installed twice.
    if (d->trackedWindow == window)
        return;
    if (d->trackedWindow)
        d->trackedWindow->removeEventFilter(this);
    d->trackedWindow = window;
    if (window)
        window->installEventFilter(this);
}

bool KPTitleBar::event(QEvent *event)
{
    // Show catches a window change further up the parent chain, which sends the bar itself no
    // ParentChange.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)
        viewDidMoveToWindow();
    return QWidget::event(event);
}

bool KPTitleBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == d->trackedWindow) {
        if (event->type() == QEvent::Close) {
            _handleWindowDidDeminiaturizeOrCloseEventNotificationByResettingButtonStates();
        } else if (event->type() == QEvent::WindowStateChange) {
            const auto *change = static_cast<QWindowStateChangeEvent *>(event);
            // Only the step out of minimized counts: the old state had the flag and the window no
            // longer has it.
            if ((change->oldState() & Qt::WindowMinimized) && !d->trackedWindow->isMinimized())
                _handleWindowDidDeminiaturizeOrCloseEventNotificationByResettingButtonStates();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void KPTitleBar::_handleWindowDidDeminiaturizeOrCloseEventNotificationByResettingButtonStates()
{
    resetButtonStates();
}

void KPTitleBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (d->backgroundImageLayoutPolicy == StretchBackgroundImage && !d->backgroundImage.isNull()) {
        // The picture itself takes the bar's size, as the stretched picture is what is kept.
        const qreal ratio = devicePixelRatioF();
        // Example: a 200 × 22 bar at ratio 2 scales the picture to 400 × 44 pixels with ratio 2.
        // Its device-independent size is then 200 × 22, so later paints at that size skip the
        // scaling.
        if (d->backgroundImage.deviceIndependentSize() != QSizeF(size())) {
            d->backgroundImage =
                d->backgroundImage.scaled(size() * ratio, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            d->backgroundImage.setDevicePixelRatio(ratio);
        }
        painter.drawPixmap(rect(), d->backgroundImage);
        return;
    }
    // Any other policy tiles the picture through a pixmap brush. With no picture and an invalid
    // colour, the bar is left unpainted.
    if (!d->backgroundImage.isNull())
        painter.fillRect(rect(), QBrush(d->backgroundImage));
    else if (d->backgroundColor.isValid())
        painter.fillRect(rect(), d->backgroundColor);
}

bool KPTitleBar::askDelegate(KPTitleBarDelegate::Operation operation)
{
    using Op = KPTitleBarDelegate::Operation;
    // The cast works only when the delegate declares Q_INTERFACES(KPTitleBarDelegate). Otherwise,
    // or with no delegate, every operation is allowed.
    auto *delegate = qobject_cast<KPTitleBarDelegate *>(d->delegate.data());
    if (!delegate || !delegate->implementsOperation(operation))
        return true;
    QWidget *window = hostWindow();
    bool allowed = true;
    switch (operation) {
    case Op::CloseWindow:
        allowed = delegate->shouldTitleBarCloseWindow(window, this);
        break;
    case Op::MinimizeWindow:
        allowed = delegate->shouldTitleBarMinimizeWindow(window, this);
        break;
    case Op::DeminimizeWindow:
        allowed = delegate->shouldTitleBarDeminimizeWindow(window, this);
        break;
    case Op::ZoomWindow:
        allowed = delegate->shouldTitleBarZoomWindow(window, this);
        break;
    case Op::PutWindowInFullScreenMode:
        allowed = delegate->shouldTitleBarPutWindowInFullScreenMode(window, this);
        break;
    case Op::ExitWindowFromFullScreenMode:
        allowed = delegate->shouldTitleBarExitWindowFromFullScreenMode(window, this);
        break;
    }
    // Only a refusal beeps and emits, and it does so before the caller returns without acting.
    if (!allowed) {
        QApplication::beep();
        emit windowOperationVetoed(operation);
    }
    return allowed;
}

void KPTitleBar::closwWindowButtonAction(QObject *)
{
    if (!askDelegate(KPTitleBarDelegate::Operation::CloseWindow))
        return;
    if (QWidget *window = hostWindow())
        window->close();
}

void KPTitleBar::minimizeWindowButtonAction(QObject *)
{
    QWidget *window = hostWindow();
    // The button restores a minimized window and minimizes any other, asking the matching delegate
    // question each time.
    if (window && window->isMinimized()) {
        if (!askDelegate(KPTitleBarDelegate::Operation::DeminimizeWindow))
            return;
        // Clearing only the minimized flag keeps a maximized or full-screen state through the
        // restore.
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
        return;
    }
    if (!askDelegate(KPTitleBarDelegate::Operation::MinimizeWindow))
        return;
    if (window)
        window->setWindowState(window->windowState() | Qt::WindowMinimized);
}

void KPTitleBar::plusButtonAction(QObject *sender)
{
    if (d->maxButton && d->maxButton->fullScreenMode())
        handleFullScreenButtonToggle();
    else
        handleMaximizeButtonAction(sender);
}

void KPTitleBar::handleFullScreenButtonToggle()
{
    QWidget *window = hostWindow();
    const bool inFullScreen = window && window->isFullScreen();
    // Example: a window in full screen gets the exit question. XOR then clears only that flag, so
    // Maximized|FullScreen becomes Maximized.
    if (!askDelegate(inFullScreen ? KPTitleBarDelegate::Operation::ExitWindowFromFullScreenMode
                                  : KPTitleBarDelegate::Operation::PutWindowInFullScreenMode))
        return;
    if (window)
        window->setWindowState(window->windowState() ^ Qt::WindowFullScreen);
}

void KPTitleBar::handleMaximizeButtonAction(QObject *)
{
    if (!askDelegate(KPTitleBarDelegate::Operation::ZoomWindow))
        return;
    if (QWidget *window = hostWindow())
        window->setWindowState(window->windowState() ^ Qt::WindowMaximized);
    // The buttons return to normal after every allowed zoom, including a double-click zoom on the
    // bar.
    resetButtonStates();
}

void KPTitleBar::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // A press soon after a double click makes a triple click, and so on.
    const qint64 time = qint64(event->timestamp());
    const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    // Example with a 400 ms interval: a press at 0 gives 1, and the double click at 300 gives 2. A
    // press at 500 comes 200 after that and gives 3, so its release does not zoom. A press after a
    // single click always restarts at 1.
    d->clickCount = (d->clickCount >= 2 && time - d->lastPressTime <= interval) ? d->clickCount + 1 : 1;
    d->lastPressTime = time;
    d->pressed = true;
    d->moving = false;
    d->pressGlobalPos = event->globalPosition().toPoint();
    if (QWidget *window = hostWindow())
        d->pressWindowPos = window->pos();
    event->accept();
}

void KPTitleBar::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    // Qt sends this in place of the second press, so the count becomes two here and the zoom waits
    // for the release.
    d->clickCount = 2;
    d->lastPressTime = qint64(event->timestamp());
    d->pressed = true;
    d->moving = false;
    event->accept();
}

void KPTitleBar::mouseMoveEvent(QMouseEvent *event)
{
    QWidget *window = hostWindow();
    if (!d->pressed || !window || !mouseDownCanMoveWindow() || !(event->buttons() & Qt::LeftButton)) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    const QPoint delta = event->globalPosition().toPoint() - d->pressGlobalPos;
    // Movements shorter than the platform drag distance, measured as Manhattan length, move
    // nothing.
    if (!d->moving && delta.manhattanLength() < QApplication::startDragDistance())
        return;
    if (!d->moving) {
        d->moving = true;
        // The window manager moves the window when it can; otherwise the bar follows the pointer.
        if (window->windowHandle() && window->windowHandle()->startSystemMove()) {
            // The system now runs the move, so later move events from this press are ignored.
            d->pressed = false;
            return;
        }
    }
    // The offset is measured from the press, so the window keeps the same distance from the
    // pointer throughout the drag.
    window->move(d->pressWindowPos + delta);
}

void KPTitleBar::mouseReleaseEvent(QMouseEvent *event)
{
    const bool wasMoving = d->moving;
    d->pressed = false;
    d->moving = false;
    // Only a release that ends an exact double click with no drag zooms; a drag or a third click
    // does not.
    if (event->button() == Qt::LeftButton && !wasMoving && d->allowsDoubleClickToZoom && d->clickCount == 2) {
        handleMaximizeButtonAction(nullptr);
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}
