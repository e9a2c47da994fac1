#pragma once

#include <QRect>
#include <QRectF>

#include <cmath>

// Frames of the newsletter window's lines. The design gives them bottom-up (origin at the lower
// left, y upwards); topDown() turns such a frame into Qt's coordinates inside a container of the
// given height.
namespace KPNewsletterWindowGeometry {

// The one-point line along the top of the content.
inline QRectF titleBarLineFrame(qreal contentHeight, qreal windowWidth)
{
    return QRectF(0, std::floor(contentHeight - 1), windowWidth, 1);
}

// The vertical line along the right edge of the sign-up page, over the full height.
inline QRectF webViewEdgeLineFrame(qreal webViewX, qreal webViewWidth, qreal contentHeight)
{
    return QRectF(std::floor(webViewX + webViewWidth - 1), 0, 1, contentHeight);
}

inline QRect topDown(const QRectF &bottomUp, qreal containerHeight)
{
    return QRectF(bottomUp.x(), containerHeight - bottomUp.y() - bottomUp.height(), bottomUp.width(),
                  bottomUp.height())
        .toRect();
}

} // namespace KPNewsletterWindowGeometry
