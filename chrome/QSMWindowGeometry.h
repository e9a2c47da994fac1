#pragma once

#include <QMargins>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSizeF>

// The window geometry rules, in bottom-up coordinates (origin at the lower-left, y upwards; see
// QSMBottomUpGeometry for the conversions).
namespace QSMWindowGeometry {

// Where the parent window of a sheet goes when the sheet's strip is dragged by `delta` (event
// deltas, y growing downwards): its horizontal centre stays on the screen, at least 10 points of
// it stay above the screen's bottom and its top stays below the menu bar of height
// `menuBarHeight`. Returns the new origin of the parent's frame.
QPointF draggedParentOrigin(const QRectF &parentFrame, const QPointF &delta, const QRectF &screenFrame,
                            double menuBarHeight);

// The frame with the new size and the same lower-left corner.
QRectF frameWithSizeKeepingOrigin(const QRectF &frame, const QSizeF &size);

// In Qt's top-down coordinates: the window frame (without decoration) moved the least so that,
// with its decoration (title bar and borders), it lies within the available area of its screen.
// When it is taller or wider than the area, its top and left edges stay in it, so that the title
// bar and the menus can be reached.
QRect keptOnScreen(const QRect &frame, const QMargins &decoration, const QRect &available);

} // namespace QSMWindowGeometry
