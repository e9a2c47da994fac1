/*
 * Lets a left press on the scaled image start a system move of its window, except in a
 * window-modal window with a parent.
 */
#include "NavbarImageView.h"

#include <QMouseEvent>
#include <QWindow>

NavbarImageView::NavbarImageView(QWidget *parent) : QLabel(parent)
{
    setScaledContents(true);
}

void NavbarImageView::mousePressEvent(QMouseEvent *event)
{
    QWidget *top = window();
    const bool isSheet = top->windowModality() == Qt::WindowModal && top->parentWidget();
    if (event->button() == Qt::LeftButton && !isSheet && top->windowHandle() &&
        top->windowHandle()->startSystemMove()) {
        event->accept();
        return;
    }
    // An ignored press goes on to the parent widget, including when the platform refuses the
    // system move.
    event->ignore();
}
