/*
 * Turns a main window into a frameless one that keeps a working title bar and edges. The
 * constructor moves the title-bar kit's bar over room kept at the start of the menu bar, then
 * installs this object as an event filter on the menu bar and on the whole application. Each mouse
 * event on a widget of the window then goes first through edge handling and then, for the menu
 * bar, through forwarding to the title bar. The shared state is a hand-resize in progress, a press
 * that is being forwarded, and whether an override cursor was pushed.
 */
#include "QSMFramelessWindowFrame.h"

#include "ui_QSMWindowTitleBar.h"

#include <KPTitleBarKit/KPTitleBarKit.h>

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QMouseEvent>
#include <QWindow>

namespace {

// Room at the start of the menu bar for the title bar, which lies over it as a child of the window:
// wherever the room goes, shown or hidden, the bar follows.
class TitleBarRoom : public QWidget
{
public:
    // The bar is held weakly, so once it is destroyed, place() does nothing.
    explicit TitleBarRoom(QWidget *bar) : m_bar(bar) {}

    QSize sizeHint() const override { return m_bar ? m_bar->sizeHint() : QSize(); }

protected:
    void moveEvent(QMoveEvent *) override { place(); }
    void resizeEvent(QResizeEvent *) override { place(); }
    void showEvent(QShowEvent *) override { place(); }
    void hideEvent(QHideEvent *) override { place(); }

private:
    // The bar is a child of the window, so this widget's position is mapped into window
    // coordinates before it is copied onto the bar; raise() keeps the bar above the menu bar,
    // which shares its parent.
    void place()
    {
        if (!m_bar)
            return;
        if (isVisible())
            m_bar->setGeometry(QRect(mapTo(window(), QPoint()), size()));
        m_bar->setVisible(isVisible());
        m_bar->raise();
    }

    QPointer<QWidget> m_bar;
};

} // namespace

// The menu bar is read once here, so it must already be built; the menu bar installed later is not
// followed.
QSMFramelessWindowFrame::QSMFramelessWindowFrame(QMainWindow *window)
    : QObject(window), m_window(window), m_menuBar(window->menuBar())
{
    window->setWindowFlag(Qt::FramelessWindowHint, true);

    // The bar starts as the menu bar's child so that setupUi can build the buttons into it; it is
    // moved to the window below, once its room exists.
    auto *bar = new KPTitleBar(m_menuBar);
    Ui::QSMWindowTitleBar ui;
    ui.setupUi(bar);
    bar->setCloseButton(ui.closeButton);
    bar->setMinimizeButton(ui.minimizeButton);
    bar->setMaxButton(ui.maxButton);
    // Each connection's context is the bar, so the lambdas are dropped with it; the buttons are
    // children of the bar.
    connect(ui.closeButton, &QAbstractButton::clicked, bar,
            [bar, button = ui.closeButton] { bar->closwWindowButtonAction(button); });
    connect(ui.minimizeButton, &QAbstractButton::clicked, bar,
            [bar, button = ui.minimizeButton] { bar->minimizeWindowButtonAction(button); });
    connect(ui.maxButton, &QAbstractButton::clicked, bar,
            [bar, button = ui.maxButton] { bar->plusButtonAction(button); });
    KPTitleBarKit::awakeFromNib(bar);
    bar->setBackgroundColor(Qt::transparent);
    m_titleBar = bar;

    // The menu bar keeps the bar's room at its start, but the bar itself is the window's child:
    // a menu bar shows assistive technology only its menus, so buttons inside it could not be
    // reached by a screen reader.
    m_menuBar->setCornerWidget(new TitleBarRoom(bar), Qt::TopLeftCorner);
    bar->setParent(window);
    m_menuBar->installEventFilter(this);
    // The application-wide filter also sees mouse events on the window's child widgets, which
    // cover the edge band.
    qApp->installEventFilter(this);
}

// The override cursor is application-wide, so one pushed by showEdgeCursor is popped here if the
// pointer never left the edge.
QSMFramelessWindowFrame::~QSMFramelessWindowFrame()
{
    if (m_overrideCursor)
        QGuiApplication::restoreOverrideCursor();
}

// For example, with size 800×600 and a border of 5, the point (2, 598) gives Left|Bottom, (400,
// 300) gives none, and any point outside the window also gives none.
Qt::Edges QSMFramelessWindowFrame::resizeEdges(QPoint position, QSize size)
{
    Qt::Edges edges;
    if (position.x() < 0 || position.y() < 0 || position.x() >= size.width() || position.y() >= size.height())
        return edges;
    if (position.x() < ResizeBorder)
        edges |= Qt::LeftEdge;
    if (position.x() >= size.width() - ResizeBorder)
        edges |= Qt::RightEdge;
    if (position.y() < ResizeBorder)
        edges |= Qt::TopEdge;
    if (position.y() >= size.height() - ResizeBorder)
        edges |= Qt::BottomEdge;
    return edges;
}

// Edge handling runs before menu-bar forwarding, so a press in the edge band resizes even where it
// lands on the menu bar; returning true swallows the event.
bool QSMFramelessWindowFrame::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!m_window || !widget || widget->window() != m_window)
            break;
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (handleEdgeEvent(mouse))
            return true;
        if (watched == m_menuBar && forwardMenuBarEvent(mouse))
            return true;
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

// Opposite corners share a diagonal cursor: top-left and bottom-right give SizeFDiag. The flag
// pairs every setOverrideCursor with exactly one restoreOverrideCursor, because the override
// cursors form a stack.
void QSMFramelessWindowFrame::showEdgeCursor(Qt::Edges edges)
{
    Qt::CursorShape shape = Qt::ArrowCursor;
    if ((edges & (Qt::LeftEdge | Qt::TopEdge)) == (Qt::LeftEdge | Qt::TopEdge) ||
        (edges & (Qt::RightEdge | Qt::BottomEdge)) == (Qt::RightEdge | Qt::BottomEdge))
        shape = Qt::SizeFDiagCursor;
    else if ((edges & (Qt::RightEdge | Qt::TopEdge)) == (Qt::RightEdge | Qt::TopEdge) ||
             (edges & (Qt::LeftEdge | Qt::BottomEdge)) == (Qt::LeftEdge | Qt::BottomEdge))
        shape = Qt::SizeBDiagCursor;
    else if (edges & (Qt::LeftEdge | Qt::RightEdge))
        shape = Qt::SizeHorCursor;
    else if (edges & (Qt::TopEdge | Qt::BottomEdge))
        shape = Qt::SizeVerCursor;

    if (edges && !m_overrideCursor) {
        QGuiApplication::setOverrideCursor(shape);
        m_overrideCursor = true;
    } else if (edges) {
        QGuiApplication::changeOverrideCursor(shape);
    } else if (m_overrideCursor) {
        QGuiApplication::restoreOverrideCursor();
        m_overrideCursor = false;
    }
}

// While a hand-resize runs, every mouse event of the window is consumed. The new geometry is
// always the start geometry plus the total pointer travel, not a step from the last move.
bool QSMFramelessWindowFrame::handleEdgeEvent(QMouseEvent *event)
{
    const QPoint global = event->globalPosition().toPoint();
    if (m_resizeEdges) {
        // Resizing by hand: follow the pointer until the button goes up.
        if (event->type() == QEvent::MouseMove) {
            const QPoint delta = global - m_resizePressGlobal;
            QRect geometry = m_resizeStartGeometry;
            const QSize minimum = m_window->minimumSizeHint().expandedTo(m_window->minimumSize());
            // A dragged left or top edge stops at the minimum size from the opposite edge, so the
            // opposite edge never moves.
            if (m_resizeEdges & Qt::LeftEdge)
                geometry.setLeft(qMin(geometry.left() + delta.x(), geometry.right() - minimum.width()));
            if (m_resizeEdges & Qt::RightEdge)
                geometry.setRight(qMax(geometry.right() + delta.x(), geometry.left() + minimum.width()));
            if (m_resizeEdges & Qt::TopEdge)
                geometry.setTop(qMin(geometry.top() + delta.y(), geometry.bottom() - minimum.height()));
            if (m_resizeEdges & Qt::BottomEdge)
                geometry.setBottom(qMax(geometry.bottom() + delta.y(), geometry.top() + minimum.height()));
            const QSize maximum = m_window->maximumSize();
            // When dragging left with right at 899 and a maximum width of 600, left becomes 300
            // and the right edge stays put; for any other edge the width is cut and the left edge
            // is kept.
            if (geometry.width() > maximum.width()) {
                if (m_resizeEdges & Qt::LeftEdge)
                    geometry.setLeft(geometry.right() - maximum.width() + 1);
                else
                    geometry.setWidth(maximum.width());
            }
            if (geometry.height() > maximum.height()) {
                if (m_resizeEdges & Qt::TopEdge)
                    geometry.setTop(geometry.bottom() - maximum.height() + 1);
                else
                    geometry.setHeight(maximum.height());
            }
            m_window->setGeometry(geometry);
        } else if (event->type() == QEvent::MouseButtonRelease) {
            m_resizeEdges = {};
        }
        return true;
    }
    // A maximized or full-screen window gets no resize cursor and no resize.
    if (m_window->isMaximized() || m_window->isFullScreen())
        return false;
    const Qt::Edges edges = resizeEdges(m_window->mapFromGlobal(global), m_window->size());
    // Hovering with no button held only updates the cursor and lets the event through.
    if (event->type() == QEvent::MouseMove && event->buttons() == Qt::NoButton) {
        showEdgeCursor(edges);
        return false;
    }
    if (event->type() != QEvent::MouseButtonPress || event->button() != Qt::LeftButton || !edges)
        return false;
    // The window system's own resize is tried first; hand-resizing is recorded only when it
    // refuses or there is no native window.
    QWindow *handle = m_window->windowHandle();
    if (handle && handle->startSystemResize(edges))
        return true;
    m_resizeEdges = edges;
    m_resizePressGlobal = global;
    m_resizeStartGeometry = m_window->geometry();
    return true;
}

// Whether to forward is decided on a press or double-click: only if no menu action is under the
// pointer and no menu is open. That decision holds for the moves that follow until the release,
// which is still forwarded before the flag clears. The event is rebuilt in the bar's coordinates
// with the same global position and timestamp.
bool QSMFramelessWindowFrame::forwardMenuBarEvent(QMouseEvent *event)
{
    // The menu bar's empty space belongs to the title bar: it moves and zooms the window.
    if (!m_titleBar)
        return false;
    const bool press =
        event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
    if (press)
        m_forwardingToTitleBar =
            !m_menuBar->actionAt(event->position().toPoint()) && !m_menuBar->activeAction();
    if (!m_forwardingToTitleBar)
        return false;
    if (event->type() == QEvent::MouseButtonRelease)
        m_forwardingToTitleBar = false;
    const QPointF local = m_titleBar->mapFromGlobal(event->globalPosition());
    QMouseEvent forwarded(event->type(), local, local, event->globalPosition(), event->button(),
                          event->buttons(), event->modifiers(), event->pointingDevice());
    forwarded.setTimestamp(event->timestamp());
    QCoreApplication::sendEvent(m_titleBar, &forwarded);
    return true;
}
