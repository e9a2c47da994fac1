/*
 * Declares the spinner widget: start and stop drive its internal timer, and the animating property
 * reports whether that timer is active.
 */
#pragma once

#include <QTimer>
#include <QWidget>

// A small spinning wheel that shows work in progress.
class KPActivityIndicator : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool animating READ isAnimating)
public:
    explicit KPActivityIndicator(QWidget *parent = nullptr);

    void startAnimation();
    void stopAnimation();
    bool isAnimating() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QTimer m_timer;
    int m_step = 0;
};
