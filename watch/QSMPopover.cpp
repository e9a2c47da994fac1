/*
 * Builds a popover on a top-level tool widget that it owns and deletes. showRelativeToRect()
 * places the widget under a rectangle, or at the screen's top right, clamped to the available
 * area. Its event filter turns a left-button drag past the drag distance into detach(). detach()
 * asks the delegate for a replacement window, moves it to the popover's spot, hides the popover
 * and starts a system move of the new window. BackgroundDragMover is simpler: any left press on
 * its window starts a system move at once.
 */
#include "QSMPopover.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QWindow>

namespace {

constexpr int ScreenMargin = 8;

// Starts a window move when a press on the window's background is dragged.
class BackgroundDragMover : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *window = qobject_cast<QWidget *>(watched);
        // The filter sits on the window itself, so only presses that reach the window's own
        // background arrive here; consuming the press keeps the widget from handling it too.
        if (window && event->type() == QEvent::MouseButtonPress &&
            static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton && window->windowHandle()) {
            window->windowHandle()->startSystemMove();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

namespace QSMExtension {

void makeMovableByWindowBackground(QWidget *window)
{
    window->installEventFilter(new BackgroundDragMover(window));
}

} // namespace QSMExtension

QSMPopover::QSMPopover(QObject *parent) : QObject(parent)
{
    const bool hasTray = QSystemTrayIcon::isSystemTrayAvailable();
    // Without a tray the window keeps its system frame.
    m_window = new QWidget(nullptr, hasTray ? Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                                            : Qt::Tool | Qt::WindowStaysOnTopHint);
    m_window->setObjectName(QStringLiteral("popoverWindow"));
    // Closing only hides the window, so the QPointer stays set until the destructor.
    m_window->setAttribute(Qt::WA_DeleteOnClose, false);
    m_window->setAutoFillBackground(true);
    m_window->setAccessibleName(tr("Watch"));
    m_window->installEventFilter(this);
}

QSMPopover::~QSMPopover()
{
    // data() is null if the window was already deleted elsewhere, and deleting null does nothing.
    delete m_window.data();
}

void QSMPopover::setContentView(QWidget *view)
{
    m_contentView = view;
    // The window now owns the view and takes its current size, so the view should be sized before
    // this call.
    view->setParent(m_window);
    view->move(0, 0);
    m_window->resize(view->size());
    view->show();
}

QSize QSMPopover::contentSize() const
{
    return m_window->size();
}

void QSMPopover::setContentSize(const QSize &size)
{
    // Grows downwards from the tray, as the popover hangs from it, and stays on its screen.
    m_window->resize(size);
    if (const QScreen *screen = m_window->screen()) {
        const QRect available = screen->availableGeometry();
        // Only the right edge is pulled in: with an available right edge of 1919 and a width of
        // 400, x is at most 1520. y is left alone.
        m_window->move(qMin(m_window->x(), available.right() + 1 - size.width()), m_window->y());
    }
}

bool QSMPopover::isShown() const
{
    return m_window->isVisible();
}

void QSMPopover::showRelativeToRect(const QRect &globalRect)
{
    if (m_delegate)
        m_delegate->popoverWillShow(this);
    const QScreen *screen = globalRect.isEmpty() ? QGuiApplication::primaryScreen()
                                                 : QGuiApplication::screenAt(globalRect.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // The 1024×768 area is used only when no screen exists at all.
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const QSize size = m_window->size();
    // Under a rectangle the window is centred horizontally, with its top one pixel below the
    // rectangle: a rectangle centred at x 1000 and a width of 300 give x 850.
    QPoint origin =
        globalRect.isEmpty()
            ? QPoint(available.right() - size.width() - ScreenMargin, available.top() + ScreenMargin)
            : QPoint(globalRect.center().x() - size.width() / 2, globalRect.bottom() + 1);
    origin.setX(qBound(available.left(), origin.x(), available.right() - size.width()));
    origin.setY(qBound(available.top(), origin.y(), available.bottom() - size.height()));
    m_window->move(origin);
    m_window->show();
    m_window->raise();
}

void QSMPopover::close()
{
    m_window->hide();
}

QWidget *QSMPopover::detach()
{
    if (!m_delegate || !m_delegate->popoverShouldDetach(this))
        return nullptr;
    QWidget *window = m_delegate->detachableWindowForPopover(this);
    if (!window)
        return nullptr;
    window->move(m_window->pos());
    close();
    window->show();
    window->raise();
    return window;
}

bool QSMPopover::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            // A press of any other button clears m_pressed, so only left-button drags tear off.
            m_pressed = mouse->button() == Qt::LeftButton;
            m_pressPosition = mouse->globalPosition().toPoint();
            break;
        }
        case QEvent::MouseMove: {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            if (m_pressed && (mouse->globalPosition().toPoint() - m_pressPosition).manhattanLength() >=
                                 QApplication::startDragDistance()) {
                // Cleared first so the rest of this drag cannot call detach() again.
                m_pressed = false;
                if (QWidget *window = detach(); window && window->windowHandle())
                    window->windowHandle()->startSystemMove();
                // The move is consumed even when the delegate refuses and nothing is detached.
                return true;
            }
            break;
        }
        case QEvent::MouseButtonRelease:
            m_pressed = false;
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}
