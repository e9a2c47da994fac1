#pragma once

#include <QLabel>

// The top strip of a window: an image by which the window can be moved and below which sheets are
// placed. In a sheet, presses pass on to the sheet's window controller, which moves the parent.
class NavbarImageView : public QLabel
{
    Q_OBJECT
public:
    explicit NavbarImageView(QWidget *parent = nullptr);

    static constexpr bool mouseDownCanMoveWindow() { return true; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
};
