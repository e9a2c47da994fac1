/*
 * Converts between Qt's top-down widget positions and bottom-up origins measured from the parent's
 * lower-left corner, using y = H − top − h with H the parent's height.
 */
#include "QSMBottomUpGeometry.h"

#include <QWidget>

namespace {

int parentHeight(const QWidget *widget)
{
    const QWidget *parent = widget->parentWidget();
    return parent ? parent->height() : 0;
}

} // namespace

namespace QSMBottomUpGeometry {

QPointF frameOrigin(const QWidget *widget)
{
    const QRect frame = widget->geometry();
    // Example: parent 100 tall, label 17 tall at top 12, bottom-up y 71.
    return {double(frame.x()), double(parentHeight(widget) - frame.y() - frame.height())};
}

void setFrameOrigin(QWidget *widget, QPointF origin)
{
    const double top = parentHeight(widget) - origin.y() - widget->height();
    widget->move(qRound(origin.x()), qRound(top));
}

} // namespace QSMBottomUpGeometry
