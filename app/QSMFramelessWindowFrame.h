#pragma once

#include <KPTitleBarKit/KPTitleBar.h>

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>

class QMainWindow;
class QMenuBar;
class QMouseEvent;

// Gives a main window the title-bar kit's bar in place of the system's title bar: the window loses
// its frame, the bar with its close, minimize and zoom buttons sits at the start of the menu bar
// (a child of the window placed over room the menu bar keeps for it),
// the menu bar's empty space moves and zooms the window like the bar does, and the window can still
// be resized from its edges. Install it once the window's menu bar is built.
class QSMFramelessWindowFrame : public QObject
{
    Q_OBJECT
public:
    // Width of the band along the window's edges that resizes it.
    static constexpr int ResizeBorder = 5;

    explicit QSMFramelessWindowFrame(QMainWindow *window);
    ~QSMFramelessWindowFrame() override;

    KPTitleBar *titleBar() const { return m_titleBar; }

    // The edges of a window of @p size that a point at @p position (window coordinates) resizes.
    static Qt::Edges resizeEdges(QPoint position, QSize size);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool handleEdgeEvent(QMouseEvent *event);
    bool forwardMenuBarEvent(QMouseEvent *event);
    void showEdgeCursor(Qt::Edges edges);

    QPointer<QMainWindow> m_window;
    QPointer<QMenuBar> m_menuBar;
    QPointer<KPTitleBar> m_titleBar;
    bool m_forwardingToTitleBar = false;
    // Resizing by hand where the window manager cannot.
    Qt::Edges m_resizeEdges;
    QPoint m_resizePressGlobal;
    QRect m_resizeStartGeometry;
    bool m_overrideCursor = false;
};
