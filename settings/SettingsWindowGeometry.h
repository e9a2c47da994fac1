#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

// Where the page preview and its size label go in the settings window, in bottom-up coordinates
// (origin at the lower-left, y upwards), as the window's layout rules are stated. The window
// converts the results with QSMWindowGeometry.
namespace SettingsWindowGeometry {

// The window grows by this much when the preview is disclosed.
constexpr double PreviewHeight = 280.0;
constexpr double PreviewBottom = 6.0;
constexpr double PageSizeLabelGap = 5.0;

// Half the width of the control column: from the character-count checkbox's left edge to the
// right margin field's right edge.
double previewWidth(const QRectF &characterCountCheckboxFrame, const QRectF &rightMarginFieldFrame);

// The frame with `delta` added below it: the bottom edge moves down, the top edge stays.
QRectF frameGrownDownward(const QRectF &frame, double delta);

// The preview centred across the content, 6 points above its bottom edge.
QPointF previewOrigin(const QSizeF &contentSize, const QSizeF &previewSize);

// The preview's horizontal centre once the room D that the magnified page leaves free beside it
// is known: half of that room moves it to the right, so that the page itself is centred.
double previewCentreX(double contentWidth, double freeRoom);

// The size label's lower-left corner: 5 points right of the page's right edge, at the height of
// the preview's centre.
QPointF pageSizeLabelOrigin(const QRectF &previewFrame, double freeRoom);

} // namespace SettingsWindowGeometry
