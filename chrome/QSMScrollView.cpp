/*
 * Shows one widget through a graphics proxy in the view's own scene and keeps the scene rectangle
 * equal to the proxy's size as it changes. Magnification scales the view uniformly and is clamped
 * to the minimum and maximum. Wheel events can be refused. setDocumentView() takes out any earlier
 * proxy before adding the new one.
 */
#include "QSMScrollView.h"

#include <QGraphicsProxyWidget>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>

QSMScrollView::QSMScrollView(QWidget *parent) : QGraphicsView(parent)
{
    setScene(new QGraphicsScene(this));
    // With top-left alignment, a document smaller than the viewport stays pinned to its corner.
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setFrameShape(QFrame::NoFrame);
    // NoAnchor leaves the scene position unchanged when setTransform() changes the scale.
    setTransformationAnchor(QGraphicsView::NoAnchor);
}

void QSMScrollView::setDocumentView(QWidget *view)
{
    if (m_proxy) {
        scene()->removeItem(m_proxy);
        delete m_proxy;
        m_proxy = nullptr;
    }
    m_documentView = view;
    if (!view)
        return;
    m_proxy = scene()->addWidget(view);
    connect(m_proxy, &QGraphicsWidget::geometryChanged, this, &QSMScrollView::documentGeometryChanged);
    // Called once here so the scene rectangle is right before the first geometry change.
    documentGeometryChanged();
}

void QSMScrollView::documentGeometryChanged()
{
    if (m_proxy)
        scene()->setSceneRect(QRectF(QPointF(0, 0), m_proxy->size()));
}

void QSMScrollView::setMagnification(double magnification)
{
    // Example: asking for 10 gives 4.0 with the default limits.
    m_magnification = std::clamp(magnification, m_minMagnification, m_maxMagnification);
    setTransform(QTransform::fromScale(m_magnification, m_magnification));
}

void QSMScrollView::setMinMagnification(double minimum)
{
    m_minMagnification = minimum;
    // Only a current value below the new minimum is raised; raising the minimum never lowers the
    // magnification.
    if (m_magnification < minimum)
        setMagnification(minimum);
}

void QSMScrollView::magnifyToFitRect(const QRectF &rect)
{
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    const QSizeF area = viewport()->size();
    if (area.isEmpty())
        return;
    // Example: a viewport of 800x600 and a rectangle of 400x600 give min(2, 1) = 1, so the tighter
    // axis decides.
    setMagnification(std::min(area.width() / rect.width(), area.height() / rect.height()));
}

void QSMScrollView::wheelEvent(QWheelEvent *event)
{
    if (m_disableScrolling) {
        // An ignored wheel event goes on to the parent widget, so an enclosing scroller can still
        // take it.
        event->ignore();
        return;
    }
    QGraphicsView::wheelEvent(event);
}
