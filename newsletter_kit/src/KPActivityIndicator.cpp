/*
 * Draws a ring of twelve spokes that a timer steps every 80 ms, so one full turn takes about a
 * second; the brightest spoke moves one place per tick, and the widget paints only while the timer
 * runs.
 */
#include "KPActivityIndicator.h"

#include <QPainter>

namespace {
constexpr int Spokes = 12;
}

KPActivityIndicator::KPActivityIndicator(QWidget *parent) : QWidget(parent)
{
    setAccessibleName(tr("Loading"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_timer.setInterval(80);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_step = (m_step + 1) % Spokes;
        update();
    });
}

void KPActivityIndicator::startAnimation()
{
    m_timer.start();
    update();
}

void KPActivityIndicator::stopAnimation()
{
    m_timer.stop();
    update();
}

bool KPActivityIndicator::isAnimating() const
{
    return m_timer.isActive();
}

QSize KPActivityIndicator::sizeHint() const
{
    return QSize(32, 32);
}

void KPActivityIndicator::paintEvent(QPaintEvent *)
{
    // When stopped it paints nothing, so the update() in stopAnimation blanks the widget.
    if (!m_timer.isActive())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = qMin(width(), height());
    painter.translate(width() / 2.0, height() / 2.0);
    QPen pen(palette().color(QPalette::WindowText));
    pen.setWidthF(qMax(2.0, side / 12));
    pen.setCapStyle(Qt::RoundCap);
    for (int spoke = 0; spoke < Spokes; ++spoke) {
        QColor color = pen.color();
        // Spoke m_step is the faintest at 0.15; for example, with m_step 3, spoke 2 gets 0.15 +
        // 0.85 * 11/12, about 0.93.
        color.setAlphaF(0.15 + 0.85 * (((spoke - m_step + Spokes) % Spokes) / qreal(Spokes)));
        pen.setColor(color);
        painter.setPen(pen);
        painter.drawLine(QPointF(0, side * 0.22), QPointF(0, side * 0.44));
        painter.rotate(360.0 / Spokes);
    }
}
