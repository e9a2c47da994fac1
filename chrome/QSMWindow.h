#pragma once

#include <QWidget>

// A top-level window that can always become the key and the main window, whatever its style
// (also without a title bar).
class QSMWindow : public QWidget
{
    Q_OBJECT
public:
    explicit QSMWindow(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::Window);

    static constexpr bool canBecomeKeyWindow() { return true; }
    static constexpr bool canBecomeMainWindow() { return true; }
};
