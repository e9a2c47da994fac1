#pragma once

#include <QHash>
#include <QPointF>
#include <QRect>
#include <QSizeF>

class QWidget;

// Frame origins in bottom-up coordinates (y upwards, origin at the lower-left of the parent), kept
// exactly, half points included, while the widgets themselves sit at the whole points below them
// (floor of each coordinate). This is where the extension's layout converts to Qt's top-down
// widget geometry (y_top = H - y - h).
class QSMBottomUpFrames
{
public:
    // The exact origin last set, while the widget is still where it was put; otherwise the origin
    // read from its geometry.
    QPointF frameOrigin(const QWidget *widget) const;
    void setFrameOrigin(QWidget *widget, const QPointF &origin);

    QPointF center(const QWidget *widget) const;
    void setCenter(QWidget *widget, const QPointF &center);

    // Resizes the widget (sizes are whole points), keeping its bottom-up origin, and puts its
    // children back at their bottom-up origins in the new height.
    void setFrameSize(QWidget *widget, const QSizeF &size);

private:
    struct Placement
    {
        QPointF origin;
        QRect geometry;
    };
    void place(QWidget *widget, const QPointF &origin);

    QHash<const QWidget *, Placement> m_placements;
};
