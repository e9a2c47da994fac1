#pragma once

#include <QGraphicsView>
#include <QPointer>

class QGraphicsProxyWidget;

// A scroll view that shows one document view, optionally magnified, and whose wheel scrolling can
// be switched off.
class QSMScrollView : public QGraphicsView
{
    Q_OBJECT
public:
    explicit QSMScrollView(QWidget *parent = nullptr);

    bool disableScrolling() const { return m_disableScrolling; }
    void setDisableScrolling(bool disable) { m_disableScrolling = disable; }

    // The scroll view does not own the document view's lifetime beyond its own: the view is
    // reparented into the scroll view's scene.
    void setDocumentView(QWidget *view);
    QWidget *documentView() const { return m_documentView; }

    double magnification() const { return m_magnification; }
    void setMagnification(double magnification);
    double minMagnification() const { return m_minMagnification; }
    void setMinMagnification(double minimum);
    double maxMagnification() const { return m_maxMagnification; }
    // Magnifies so that the whole rectangle (document coordinates) fits the visible area.
    void magnifyToFitRect(const QRectF &rect);

protected:
    void wheelEvent(QWheelEvent *event) override;

private:
    void documentGeometryChanged();

    bool m_disableScrolling = false;
    double m_magnification = 1.0;
    double m_minMagnification = 0.25;
    double m_maxMagnification = 4.0;
    QPointer<QWidget> m_documentView;
    QGraphicsProxyWidget *m_proxy = nullptr;
};
