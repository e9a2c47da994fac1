/*
 * Stores an optional background colour under a mutex shared by its getter and setter, and paints
 * it over the whole widget after QWidget's own painting.
 */
#include "QSMView.h"

#include <QPainter>

QSMView::QSMView(QWidget *parent) : QWidget(parent) {}

std::optional<QColor> QSMView::backgroundColor() const
{
    QMutexLocker lock(&m_colorLock);
    return m_backgroundColor;
}

void QSMView::setBackgroundColor(const std::optional<QColor> &color)
{
    {
        QMutexLocker lock(&m_colorLock);
        // Two empty colours are equal too, so clearing an unset colour schedules no repaint.
        if (m_backgroundColor == color)
            return;
        m_backgroundColor = color;
    }
    update();
}

void QSMView::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    if (const auto color = backgroundColor()) {
        QPainter painter(this);
        painter.fillRect(rect(), *color);
    }
}
