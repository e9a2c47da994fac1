#pragma once

#include <QPointF>

class QWidget;

// The panels lay their labels out in bottom-up coordinates: y grows upwards and a frame's origin is
// its lower-left corner within the parent widget. This is the one place that converts them to and
// from Qt's top-down widget geometry (y_top = H - y - h).
namespace QSMBottomUpGeometry {

// Lower-left corner of the widget's frame, measured from the lower-left corner of its parent.
// Without a parent the parent's height counts as 0.
QPointF frameOrigin(const QWidget *widget);

// Moves the widget so that its lower-left corner sits at the origin; its size is kept.
void setFrameOrigin(QWidget *widget, QPointF origin);

} // namespace QSMBottomUpGeometry
