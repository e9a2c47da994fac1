/*
 * Computes the statistics window's control frames in bottom-up coordinates from their sizes, fits
 * the window to its shown labels, and converts a bottom-up frame to top-down widget geometry.
 */
#include "QSMServiceProviderStatsWindowLayout.h"

#include "QSMBottomUpGeometry.h"

#include <QWidget>

namespace QSMServiceProviderStatsWindowLayout {

namespace {

constexpr double IndicatorLeft = 5;
constexpr double IndicatorTopGap = 4;
constexpr double CloseButtonGapAboveStatistics = 2;
constexpr double TitleTopGap = 3;
constexpr double LineGapAboveStatistics = 1;
constexpr double WidthBeyondWidestLabel = 10;
constexpr double HeightAboveStatistics = 31;

} // namespace

// The statistics view sits at the origin; the indicator is 5 from the left and 4 below the top;
// the close button is flush right and 2 above the statistics view; the title fills the gap between
// indicator and button; the line lies 1 above the statistics view across the whole window.
// Example: a 100-high window with a 16-square indicator puts the indicator at y 80 and starts the
// title at x 21.
Frames framesForSizes(const Sizes &sizes)
{
    Frames frames;
    frames.statisticsView = QRectF(QPointF(0, 0), sizes.statisticsView);
    frames.activityIndicator = QRectF(
        QPointF(IndicatorLeft, sizes.window.height() - sizes.activityIndicator.height() - IndicatorTopGap),
        sizes.activityIndicator);
    frames.closeButton = QRectF(QPointF(sizes.contentViewWidth - sizes.closeButton.width(),
                                        sizes.statisticsView.height() + CloseButtonGapAboveStatistics),
                                sizes.closeButton);
    const double indicatorRight = frames.activityIndicator.right();
    frames.titleLabel =
        QRectF(indicatorRight, sizes.window.height() - sizes.titleLabel.height() - TitleTopGap,
               frames.closeButton.x() - indicatorRight, sizes.titleLabel.height());
    frames.lineSeparator =
        QRectF(0, frames.statisticsView.y() + frames.statisticsView.height() + LineGapAboveStatistics,
               sizes.window.width(), sizes.lineHeight);
    return frames;
}

QSizeF fittedWindowSize(double currentWindowWidth, const QList<Label> &labels, double statisticsViewHeight)
{
    double width = currentWindowWidth;
    for (const Label &label : labels) {
        // Each shown label at least as wide as the current width replaces the result, so the last
        // such label wins, not the widest. Example: a current width of 220 with shown widths 250
        // then 230 gives 240.
        if (label.width >= currentWindowWidth && !label.hidden)
            width = label.width + WidthBeyondWidestLabel;
    }
    return {width, statisticsViewHeight + HeightAboveStatistics};
}

void setFrame(QWidget *widget, const QRectF &bottomUpFrame, double parentHeight)
{
    widget->setGeometry(QSMBottomUpGeometry::topDownFromBottomUp(bottomUpFrame, parentHeight).toRect());
}

} // namespace QSMServiceProviderStatsWindowLayout
