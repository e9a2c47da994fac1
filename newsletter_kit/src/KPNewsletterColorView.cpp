/*
 * Paints a flat fill of one colour at a clamped opacity and ignores mouse input, so clicks reach
 * the widgets beneath it.
 */
#include "KPSubscribeToNewsletterKit/KPNewsletterColorView.h"

#include <QPainter>

KPNewsletterColorView::KPNewsletterColorView(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QColor KPNewsletterColorView::backgroundColor() const
{
    return m_backgroundColor;
}

void KPNewsletterColorView::setBackgroundColor(const QColor &color)
{
    m_backgroundColor = color;
    update();
}

qreal KPNewsletterColorView::alphaValue() const
{
    return m_alphaValue;
}

void KPNewsletterColorView::setAlphaValue(qreal alpha)
{
    // Values out of range are clamped: 1.5 becomes 1 and -0.2 becomes 0.
    m_alphaValue = qBound(0.0, alpha, 1.0);
    update();
}

void KPNewsletterColorView::paintEvent(QPaintEvent *)
{
    // Until a colour is set, the view stays transparent.
    if (!m_backgroundColor.isValid())
        return;
    QPainter painter(this);
    painter.setOpacity(m_alphaValue);
    painter.fillRect(rect(), m_backgroundColor);
}
