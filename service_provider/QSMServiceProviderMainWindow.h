#pragma once

#include "QSMWindow.h"

// The program's floating window without a title bar: it stays above other windows, can become
// the key window, and moves when the user drags its background.
class QSMServiceProviderMainWindow : public QSMWindow
{
    Q_OBJECT
public:
    explicit QSMServiceProviderMainWindow(QWidget *parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent *event) override;
};
