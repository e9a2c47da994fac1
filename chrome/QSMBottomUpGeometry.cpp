/*
 * Converts rectangles between bottom-up and top-down y by reflecting them across the container's
 * height, and builds reading and setting a widget's lower-left origin on that. Both origin
 * functions measure against the parent's height, so a widget without a parent is reflected about
 * 0.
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

QRectF topDownFromBottomUp(const QRectF &rect, double containerHeight)
{
    // Example: with a container 100 high, y = 10 and h = 30 give a top-down y of 100 - 10 - 30 =
    // 60; applied again, 100 - 60 - 30 gives 10 back.
    return {rect.x(), containerHeight - rect.y() - rect.height(), rect.width(), rect.height()};
}

QRectF bottomUpFromTopDown(const QRectF &rect, double containerHeight)
{
    return topDownFromBottomUp(rect, containerHeight);
}

QPointF frameOrigin(const QWidget *widget)
{
    const QRectF frame = bottomUpFromTopDown(widget->geometry(), parentHeight(widget));
    return frame.topLeft();
}

void setFrameOrigin(QWidget *widget, QPointF origin)
{
    const QRectF frame = topDownFromBottomUp(QRectF(origin, QSizeF(widget->size())), parentHeight(widget));
    // move() takes whole pixels, so a fractional origin is rounded and its sub-pixel part is lost.
    widget->move(qRound(frame.x()), qRound(frame.y()));
}

} // namespace QSMBottomUpGeometry
