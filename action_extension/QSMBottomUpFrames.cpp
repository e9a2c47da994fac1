/*
 * Converts between bottom-up origins and Qt's top-down geometry, remembering each exact origin
 * placed together with the geometry it produced. A read trusts the remembered origin only while
 * the widget's geometry is unchanged. Any move or resize from elsewhere makes reads fall back to
 * the origin computed from the current geometry.
 */
#include "QSMBottomUpFrames.h"

#include <QWidget>
#include <cmath>

namespace {

// A widget without a parent widget counts a parent height of 0.
int parentHeight(const QWidget *widget)
{
    const QWidget *parent = widget->parentWidget();
    return parent ? parent->height() : 0;
}

} // namespace

QPointF QSMBottomUpFrames::frameOrigin(const QWidget *widget) const
{
    const auto placement = m_placements.constFind(widget);
    if (placement != m_placements.cend() && placement->geometry == widget->geometry())
        return placement->origin;
    const QRect frame = widget->geometry();
    // Example: in a parent 56 high, a widget with top 4 and height 17 has bottom-up y 56 − 4 − 17
    // = 35.
    return {double(frame.x()), double(parentHeight(widget) - frame.y() - frame.height())};
}

void QSMBottomUpFrames::setFrameOrigin(QWidget *widget, const QPointF &origin)
{
    place(widget, origin);
}

QPointF QSMBottomUpFrames::center(const QWidget *widget) const
{
    const QPointF origin = frameOrigin(widget);
    return {origin.x() + widget->width() * 0.5, origin.y() + widget->height() * 0.5};
}

void QSMBottomUpFrames::setCenter(QWidget *widget, const QPointF &center)
{
    place(widget, {center.x() - widget->width() * 0.5, center.y() - widget->height() * 0.5});
}

void QSMBottomUpFrames::setFrameSize(QWidget *widget, const QSizeF &size)
{
    const QPointF origin = frameOrigin(widget);
    QList<std::pair<QWidget *, QPointF>> children;
    for (QObject *child : widget->children()) {
        if (auto *childWidget = qobject_cast<QWidget *>(child); childWidget && !childWidget->isWindow())
            children.append({childWidget, frameOrigin(childWidget)});
    }
    widget->resize(qRound(size.width()), qRound(size.height()));
    // Resizing shifts the top-down mapping, so the widget and each child are put back at the
    // bottom-up origins read before the resize.
    place(widget, origin);
    for (const auto &[child, childOrigin] : std::as_const(children))
        place(child, childOrigin);
}

void QSMBottomUpFrames::place(QWidget *widget, const QPointF &origin)
{
    const int x = int(std::floor(origin.x()));
    const int y = int(std::floor(origin.y()));
    // Floors before converting: origin y 35.5 for a 17-high widget in a 56-high parent becomes y
    // 35 and top 4.
    widget->move(x, parentHeight(widget) - y - widget->height());
    m_placements.insert(widget, {origin, widget->geometry()});
}
