#pragma once

#include <QList>
#include <QRectF>
#include <QSizeF>

// The layout and sizing rules of the watcher panel, in bottom-up coordinates (origin at the lower
// left, y upwards), free of widgets so that their numbers can be checked directly.
namespace WatchTextFilePanelGeometry {

struct Controls
{
    QSizeF stopButton;
    QSizeF closeButton;
    QSizeF titleLabel;
    double horizontalLineHeight = 1;
    QRectF activityIndicator; // only its centre x and its size are used
    double statisticsViewHeight = 0;
};

struct Frames
{
    QRectF stopButton;
    QRectF closeButton;
    QRectF titleLabel;
    QRectF horizontalLine;
    QRectF activityIndicator;
    QRectF statisticsView;
};

// Places the controls in a panel of the size; every origin is rounded down to whole points.
Frames layout(const QSizeF &panelSize, const Controls &controls);

struct Label
{
    double width = 0;
    bool hidden = false;
};

// The size the panel takes for its labels (in layout order): the current width, or the width of
// the last visible label at least that wide plus 10; the height of the stop button, the
// statistics view and the close button together.
QSizeF fittingSize(double currentWidth, const QList<Label> &labels, double stopButtonHeight,
                   double statisticsViewHeight, double closeButtonHeight);

// The centre x of every label: half the panel's width, rounded down.
double labelCentreX(double panelWidth);

} // namespace WatchTextFilePanelGeometry
