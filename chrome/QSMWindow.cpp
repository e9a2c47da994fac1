/*
 * A widget that is always created as a top-level window.
 */
#include "QSMWindow.h"

QSMWindow::QSMWindow(QWidget *parent, Qt::WindowFlags flags) : QWidget(parent, flags | Qt::Window) {}
