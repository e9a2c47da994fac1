#pragma once

#include <QTimer>
#include <QWidget>

// A small spinning arc that shows work in progress; hidden while it does not spin.
class QSMActivityIndicator : public QWidget
{
    Q_OBJECT
public:
    explicit QSMActivityIndicator(QWidget *parent = nullptr);

    bool isAnimating() const { return m_timer.isActive(); }
    void startAnimation();
    void stopAnimation();

    QSize sizeHint() const override { return {16, 16}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QTimer m_timer;
    int m_angle = 0;
};
