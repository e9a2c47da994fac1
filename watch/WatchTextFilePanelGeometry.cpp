/*
 * Computes the watcher panel's control frames and fitting size as plain rectangles in bottom-up
 * coordinates, with no widgets involved. layout places the stop button at the bottom and the close
 * button at the top right, then hangs the title and indicator off the close button's centre and
 * the line off the title, and finally floors every origin.
 */
#include "WatchTextFilePanelGeometry.h"

#include <cmath>

namespace WatchTextFilePanelGeometry {

namespace {

QRectF centredAt(double x, double y, const QSizeF &size)
{
    // Example: x 130, y 15 and a 60×30 size give a rectangle at (100, 0), 60 wide and 30 high.
    return {x - size.width() / 2, y - size.height() / 2, size.width(), size.height()};
}

QRectF flooredOrigin(const QRectF &rect)
{
    // Only the origin is floored and the size keeps any fraction, so (99.5, 7.5) becomes (99, 7).
    return {std::floor(rect.x()), std::floor(rect.y()), rect.width(), rect.height()};
}

} // namespace

Frames layout(const QSizeF &panelSize, const Controls &controls)
{
    const double width = panelSize.width();
    const double height = panelSize.height();
    Frames frames;
    frames.stopButton = centredAt(width / 2, controls.stopButton.height() / 2, controls.stopButton);
    // The button overhangs the right edge by 2 and the top by 3: a 260×240 panel with a 24×24
    // button gives origin (238, 219).
    frames.closeButton =
        QRectF(width - controls.closeButton.width() + 2, height - controls.closeButton.height() + 3,
               controls.closeButton.width(), controls.closeButton.height());
    frames.titleLabel = centredAt(width / 2, frames.closeButton.center().y() - 1, controls.titleLabel);
    frames.horizontalLine = QRectF(0, frames.titleLabel.y() - 2 * controls.horizontalLineHeight + 1, width,
                                   controls.horizontalLineHeight);
    frames.activityIndicator =
        centredAt(controls.activityIndicator.center().x(), frames.closeButton.center().y() - 2,
                  controls.activityIndicator.size());
    // The statistics view sits on the stop button, overlapping it by one point.
    frames.statisticsView = QRectF(0, frames.stopButton.y() + frames.stopButton.height() - 1, width,
                                   controls.statisticsViewHeight);
    for (QRectF *frame : {&frames.stopButton, &frames.closeButton, &frames.titleLabel, &frames.horizontalLine,
                          &frames.activityIndicator, &frames.statisticsView})
        *frame = flooredOrigin(*frame);
    return frames;
}

QSizeF fittingSize(double currentWidth, const QList<Label> &labels, double stopButtonHeight,
                   double statisticsViewHeight, double closeButtonHeight)
{
    double width = currentWidth;
    for (const Label &label : labels) {
        if (label.width >= currentWidth && !label.hidden)
            width = label.width + 10;
    }
    return {width, stopButtonHeight + statisticsViewHeight + closeButtonHeight};
}

double labelCentreX(double panelWidth)
{
    return std::floor(panelWidth / 2);
}

} // namespace WatchTextFilePanelGeometry
