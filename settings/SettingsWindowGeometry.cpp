/*
 * Computes where the page preview and its size label go, as plain arithmetic on frames and sizes
 * in bottom-up coordinates, with nothing kept between calls.
 */
#include "SettingsWindowGeometry.h"

namespace SettingsWindowGeometry {

double previewWidth(const QRectF &characterCountCheckboxFrame, const QRectF &rightMarginFieldFrame)
{
    // With the checkbox at x 24 and a right field at x 330 that is 70 wide, the column runs from
    // 24 to 400, so the preview is 188 wide.
    return (rightMarginFieldFrame.x() + rightMarginFieldFrame.width() - characterCountCheckboxFrame.x()) *
           0.5;
}

QRectF frameGrownDownward(const QRectF &frame, double delta)
{
    return {frame.x(), frame.y() - delta, frame.width(), frame.height() + delta};
}

QPointF previewOrigin(const QSizeF &contentSize, const QSizeF &previewSize)
{
    return {contentSize.width() * 0.5 - previewSize.width() * 0.5, PreviewBottom};
}

double previewCentreX(double contentWidth, double freeRoom)
{
    return contentWidth * 0.5 + freeRoom * 0.5;
}

QPointF pageSizeLabelOrigin(const QRectF &previewFrame, double freeRoom)
{
    return {previewFrame.x() + previewFrame.width() - freeRoom + PageSizeLabelGap, previewFrame.center().y()};
}

} // namespace SettingsWindowGeometry
