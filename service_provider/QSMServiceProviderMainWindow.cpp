#include "QSMServiceProviderMainWindow.h"

#include <QMouseEvent>
#include <QWindow>

QSMServiceProviderMainWindow::QSMServiceProviderMainWindow(QWidget *parent)
    : QSMWindow(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
}

void QSMServiceProviderMainWindow::mousePressEvent(QMouseEvent *event)
{
    // Presses on controls never get here; a press on the background moves the window.
    if (event->button() == Qt::LeftButton && windowHandle() && windowHandle()->startSystemMove()) {
        event->accept();
        return;
    }
    QSMWindow::mousePressEvent(event);
}
