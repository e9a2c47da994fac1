/*
 * Shows an owned window as a frameless dialog over a parent window, and moves the parent, with the
 * sheet, when a drag starts in the sheet's strip. An event filter on the owned window turns mouse
 * presses, left-button moves and releases into mouseDragged and mouseUp. Each drag step flips the
 * parent's frame into bottom-up coordinates, clamps it with
 * QSMWindowGeometry::draggedParentOrigin, flips it back and moves the parent; placeSheet then
 * re-centres the sheet under the strip.
 */
#include "QSMWindowController.h"

#include "QSMAlert.h"
#include "QSMBottomUpGeometry.h"
#include "QSMSheetFollower.h"
#include "QSMWindowGeometry.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScreen>

namespace {

// Bottom-up coordinates have their origin at the lower-left of the primary screen.
double coordinateSpaceHeight()
{
    // The primary screen's bottom edge in top-down coordinates, the height both conversions flip
    // around; 0 when there is no screen.
    const QScreen *primary = QGuiApplication::primaryScreen();
    return primary ? primary->geometry().y() + primary->geometry().height() : 0.0;
}

} // namespace

QSMWindowController::QSMWindowController(QWidget *window, QObject *parent) : QObject(parent), m_window(window)
{
    m_window->installEventFilter(this);
}

QSMWindowController::~QSMWindowController()
{
    // The window is owned; if it was already destroyed the QPointer is null and nothing is
    // deleted.
    delete m_window.data();
}

void QSMWindowController::presentWindowControllerWindowAsSheetWithParentWindow(QWidget *parentWindow,
                                                                               Qt::WindowModality modality)
{
    m_parentWindow = parentWindow;
    // Reparenting with dialog flags makes the window a frameless dialog over the parent; setParent
    // hides it, so it is shown only at the end.
    m_window->setParent(parentWindow, Qt::Dialog | Qt::FramelessWindowHint);
    m_window->setWindowModality(modality);
    placeSheet();
    m_window->show();
}

void QSMWindowController::endWindowControllerWindowAsSheetPresentation()
{
    if (m_parentWindow) {
        m_window->hide();
        m_window->setParent(nullptr, m_window->windowFlags());
    }
    m_parentWindow = nullptr;
    m_currentlyDragging = false;
}

double QSMWindowController::navBarHeight() const
{
    return m_navBar ? m_navBar->height() : 0.0;
}

void QSMWindowController::showErrorAlertWithTitle(const QString &title, const QString &message)
{
    QApplication::beep();
    QSMAlert::run(m_window, QMessageBox::Warning, title, message, title);
}

void QSMWindowController::mouseDragged(const QPointF &location, const QPointF &delta)
{
    if (!m_parentWindow) {
        m_currentlyDragging = false;
        return;
    }
    // A drag starts only inside the strip; once started it goes on wherever the mouse is, until
    // mouseUp or the end of the presentation.
    if (m_navBar && !m_currentlyDragging) {
        const QRectF strip(m_navBar->mapTo(m_window, QPoint(0, 0)), m_navBar->size());
        if (!strip.contains(location))
            return;
    }
    m_currentlyDragging = true;

    const double height = coordinateSpaceHeight();
    double menuBarHeight = 0.0;
    const QRectF screen = screenFrameForWindow(m_parentWindow, &menuBarHeight);
    // Delta y grows downwards and bottom-up y upwards; draggedParentOrigin subtracts it, so
    // dragging down by 5 lowers the parent by 5.
    const QRectF parentFrame =
        QSMBottomUpGeometry::bottomUpFromTopDown(m_parentWindow->frameGeometry(), height);
    const QPointF origin = QSMWindowGeometry::draggedParentOrigin(parentFrame, delta, screen, menuBarHeight);
    const QRectF moved = QSMBottomUpGeometry::topDownFromBottomUp(QRectF(origin, parentFrame.size()), height);
    m_parentWindow->move(moved.topLeft().toPoint());
    placeSheet();
}

void QSMWindowController::mouseUp()
{
    m_currentlyDragging = false;
}

QRectF QSMWindowController::screenFrameForWindow(const QWidget *window, double *menuBarHeight)
{
    const QScreen *screen = window ? window->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen) {
        *menuBarHeight = 0.0;
        return {};
    }
    *menuBarHeight = std::max(0, screen->availableGeometry().top() - screen->geometry().top());
    return QSMBottomUpGeometry::bottomUpFromTopDown(screen->geometry(), coordinateSpaceHeight());
}

QPoint QSMWindowController::sheetPosition(const QWidget *parentWindow, const QSize &sheetSize)
{
    const QRect frame = parentWindow->frameGeometry();
    int top = parentWindow->geometry().top();
    if (const auto *strip = parentWindow->findChild<NavbarImageView *>())
        top = strip->mapToGlobal(QPoint(0, strip->height())).y();
    // Integer halves: a frame at x 100 that is 800 wide and a 300-wide sheet give x 350.
    return {frame.x() + (frame.width() - sheetSize.width()) / 2, top};
}

bool QSMWindowController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        m_lastDragPosition = static_cast<QMouseEvent *>(event)->globalPosition();
        break;
    case QEvent::MouseMove: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (!m_lastDragPosition || !(mouse->buttons() & Qt::LeftButton))
            break;
        const QPointF delta = mouse->globalPosition() - *m_lastDragPosition;
        // Global positions, because the sheet moves with the parent during the drag and local ones
        // would shift with it.
        m_lastDragPosition = mouse->globalPosition();
        mouseDragged(mouse->position(), delta);
        break;
    }
    case QEvent::MouseButtonRelease:
        m_lastDragPosition.reset();
        mouseUp();
        break;
    default:
        break;
    }
    return false;
}

void QSMWindowController::placeSheet()
{
    if (!m_parentWindow || !m_window)
        return;
    // The parent is settled before its strip is measured, and follow comes only after the sheet
    // has been moved.
    QSMSheetFollower::settleLayout(m_parentWindow);
    m_window->move(sheetPosition(m_parentWindow, m_window->frameGeometry().size()));
    QSMSheetFollower::follow(m_window, m_parentWindow);
}
