/*
 * Draws a timer-driven spinner. While started, each 50 ms tick turns a 270-degree arc by 30
 * degrees and repaints, so a full turn takes twelve ticks (600 ms). Stopping halts the timer and
 * hides the widget.
 */
#include "QSMActivityIndicator.h"

#include <QPainter>

namespace {

constexpr int FrameMilliseconds = 50;
constexpr int StepDegrees = 30;

} // namespace

QSMActivityIndicator::QSMActivityIndicator(QWidget *parent) : QWidget(parent)
{
    resize(sizeHint());
    setAccessibleName(tr("Counting"));
    m_timer.setInterval(FrameMilliseconds);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + StepDegrees) % 360;
        update();
    });
    hide();
}

void QSMActivityIndicator::startAnimation()
{
    m_timer.start();
    show();
}

void QSMActivityIndicator::stopAnimation()
{
    m_timer.stop();
    hide();
}

void QSMActivityIndicator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(palette().color(QPalette::WindowText), 2);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    const QRectF arc = QRectF(rect()).adjusted(2, 2, -2, -2);
    // QPainter angles are in sixteenths of a degree; the negated start makes the arc turn
    // clockwise as m_angle grows.
    painter.drawArc(arc, -m_angle * 16, 270 * 16);
}
