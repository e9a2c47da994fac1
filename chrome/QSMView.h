#pragma once

#include <QColor>
#include <QMutex>
#include <QWidget>
#include <optional>

// A view that paints an optional background colour over its whole bounds.
class QSMView : public QWidget
{
    Q_OBJECT
public:
    explicit QSMView(QWidget *parent = nullptr);

    std::optional<QColor> backgroundColor() const;
    // Stores the colour and schedules a repaint, unless it equals the current one.
    void setBackgroundColor(const std::optional<QColor> &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    mutable QMutex m_colorLock;
    std::optional<QColor> m_backgroundColor;
};
