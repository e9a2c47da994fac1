/*
 * Widget helpers: inch conversions at a fixed 72 units per inch, reading and setting a widget's
 * centre in its parent's coordinates, raising a child above its siblings, and scrolling a scroll
 * area to its top.
 */
#include "QSMViewExtension.h"

#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QWidget>

namespace QSMExtension {

namespace {
constexpr double kLayoutUnitsPerInch = 72.0;
}

// The widget is ignored; 144 units give 2 inches.
double screenNumberToInch(const QWidget *, double number)
{
    return number / kLayoutUnitsPerInch;
}

double inchToScreenNumber(const QWidget *, double inches)
{
    return inches * kLayoutUnitsPerInch;
}

QPointF center(const QWidget *view)
{
    const QRect frame = view->geometry();
    // Geometry is in parent coordinates: x 100 and width 50 give a centre x of 125.
    return {frame.x() + frame.width() * 0.5, frame.y() + frame.height() * 0.5};
}

void setCenter(QWidget *view, const QPointF &point)
{
    const QSize size = view->size();
    view->move(QPointF(point.x() - size.width() * 0.5, point.y() - size.height() * 0.5).toPoint());
}

void bringSubviewToFront(QWidget *view, QWidget *subview)
{
    if (subview->parentWidget() != view)
        subview->setParent(view);
    subview->raise();
}

void scrollToTop(QAbstractScrollArea *scrollView)
{
    // Qt's document coordinates grow downwards, so the top of the document is always at 0.
    if (QScrollBar *bar = scrollView->verticalScrollBar())
        bar->setValue(bar->minimum());
}

} // namespace QSMExtension
