#pragma once

#include <QPointF>
#include <QRectF>

class QWidget;

// Windows, sheets and panels are laid out in bottom-up coordinates: y grows upwards and a frame's
// origin is its lower-left corner within its container. This is the one place that converts them
// to and from Qt's top-down geometry (y_top = H - y - h, where H is the container's height).
namespace QSMBottomUpGeometry {

QRectF topDownFromBottomUp(const QRectF &rect, double containerHeight);
// The conversion is its own inverse.
QRectF bottomUpFromTopDown(const QRectF &rect, double containerHeight);

// Lower-left corner of the widget's frame, measured from the lower-left corner of its parent.
// Without a parent the parent's height counts as 0.
QPointF frameOrigin(const QWidget *widget);

// Moves the widget so that its lower-left corner sits at the origin; its size is kept.
void setFrameOrigin(QWidget *widget, QPointF origin);

} // namespace QSMBottomUpGeometry
