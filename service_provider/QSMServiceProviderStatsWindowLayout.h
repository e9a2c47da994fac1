#pragma once

#include <QList>
#include <QRectF>
#include <QSizeF>

class QWidget;

// The rules of the selected-text statistics window, in bottom-up coordinates (origin at the
// lower-left of the window, y upwards), and the one conversion to Qt's widget geometry.
namespace QSMServiceProviderStatsWindowLayout {

// The sizes the layout starts from.
struct Sizes
{
    QSizeF window;
    double contentViewWidth = 0;
    QSizeF statisticsView;
    QSizeF activityIndicator;
    QSizeF closeButton;
    QSizeF titleLabel;
    double lineHeight = 0;
};

// Where everything goes, bottom-up.
struct Frames
{
    QRectF statisticsView;
    QRectF activityIndicator;
    QRectF closeButton;
    QRectF titleLabel;
    QRectF lineSeparator;
};

Frames framesForSizes(const Sizes &sizes);

// One statistic label as the sizing rule sees it.
struct Label
{
    double width = 0;
    bool hidden = false;
};

// The window size that fits the labels: the current width, unless a shown label is at least as
// wide (then the last such label's width + 10), and the statistics view's height + 31.
QSizeF fittedWindowSize(double currentWindowWidth, const QList<Label> &labels, double statisticsViewHeight);

// Places the widget at a bottom-up frame within a parent of the given height.
void setFrame(QWidget *widget, const QRectF &bottomUpFrame, double parentHeight);

} // namespace QSMServiceProviderStatsWindowLayout
