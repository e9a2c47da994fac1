/*
 * Keeps one follower per sheet, a child of that sheet, which filters the events of a single
 * window. On Move or Resize, while the sheet is visible, the follower puts the sheet at the
 * window's top-left corner plus the stored offset. follow() finds or makes the follower, switches
 * the watched window and records the offset again.
 */
#include "QSMSheetFollower.h"

#include <QEvent>
#include <QLayout>
#include <QWidget>

// As a child of the sheet, the follower is deleted with it.
QSMSheetFollower::QSMSheetFollower(QWidget *sheet) : QObject(sheet), m_sheet(sheet) {}

void QSMSheetFollower::follow(QWidget *sheet, QWidget *window)
{
    if (!sheet || !window)
        return;
    // An empty name matches any follower among the direct children, so each sheet keeps one.
    auto *follower = sheet->findChild<QSMSheetFollower *>(QString(), Qt::FindDirectChildrenOnly);
    if (!follower)
        follower = new QSMSheetFollower(sheet);
    if (follower->m_window != window) {
        if (follower->m_window)
            follower->m_window->removeEventFilter(follower);
        follower->m_window = window;
        window->installEventFilter(follower);
    }
    // Example: with the window at (200, 100) and the sheet at (350, 150), the offset is (150, 50);
    // once the window moves to (300, 100), the sheet goes to (450, 150).
    follower->m_offset = sheet->pos() - window->geometry().topLeft();
}

void QSMSheetFollower::settleLayout(QWidget *window)
{
    if (!window)
        return;
    window->ensurePolished();
    // activate() lays the content out now instead of on a later event.
    if (QLayout *layout = window->layout())
        layout->activate();
}

bool QSMSheetFollower::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && m_sheet && m_sheet->isVisible() &&
        (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        m_sheet->move(m_window->geometry().topLeft() + m_offset);
    // The base result is returned, so the event is never consumed and the window still handles it.
    return QObject::eventFilter(watched, event);
}
