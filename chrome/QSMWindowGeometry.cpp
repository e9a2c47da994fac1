#include "QSMWindowGeometry.h"

#include <algorithm>

namespace QSMWindowGeometry {

QPointF draggedParentOrigin(const QRectF &parentFrame, const QPointF &delta, const QRectF &screenFrame,
                            double menuBarHeight)
{
    const double width = parentFrame.width();
    const double height = parentFrame.height();
    double x = parentFrame.x() + delta.x();
    double y = parentFrame.y() - delta.y();
    // The upper limit first, then the lower one, so that the lower one wins when they cross.
    x = std::min(x, screenFrame.x() + screenFrame.width() - width * 0.5);
    x = std::max(x, screenFrame.x() - width * 0.5);
    y = std::min(y, screenFrame.height() - menuBarHeight - height);
    y = std::max(y, 10.0 - height);
    return {x, y};
}

QRectF frameWithSizeKeepingOrigin(const QRectF &frame, const QSizeF &size)
{
    return {frame.topLeft(), size};
}

QRect keptOnScreen(const QRect &frame, const QMargins &decoration, const QRect &available)
{
    const QRect outer = frame.marginsAdded(decoration);
    // Far edges first, then near ones, so that the top and left edges win.
    int dx = std::min(0, available.right() - outer.right());
    dx = std::max(dx, available.left() - outer.left());
    int dy = std::min(0, available.bottom() - outer.bottom());
    dy = std::max(dy, available.top() - outer.top());
    return frame.translated(dx, dy);
}

} // namespace QSMWindowGeometry
