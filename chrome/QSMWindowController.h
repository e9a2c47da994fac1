#pragma once

#include "NavbarImageView.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <optional>

// Owns a window and can present it as a sheet: a dialog placed under the parent's top strip,
// window-modal unless told otherwise. While presented, dragging the sheet's own strip moves the parent window
// (and the sheet with it), within the screen limits of QSMWindowGeometry::draggedParentOrigin.
class QSMWindowController : public QObject
{
    Q_OBJECT
public:
    // Takes ownership of the window.
    explicit QSMWindowController(QWidget *window, QObject *parent = nullptr);
    ~QSMWindowController() override;

    QWidget *window() const { return m_window; }
    QWidget *parentWindow() const { return m_parentWindow; }
    NavbarImageView *navBar() const { return m_navBar; }
    void setNavBar(NavbarImageView *navBar) { m_navBar = navBar; }

    void presentWindowControllerWindowAsSheetWithParentWindow(QWidget *parentWindow,
                                                              Qt::WindowModality modality = Qt::WindowModal);
    void endWindowControllerWindowAsSheetPresentation();

    // The height of the strip, 0 without one.
    double navBarHeight() const;

    // Beeps, then shows an application-modal alert with the title as its text and the message as
    // its informative text, and returns when the user dismisses it.
    void showErrorAlertWithTitle(const QString &title, const QString &message);

    // A drag of the mouse over the sheet by `delta` (y growing downwards), at `location` in the
    // sheet's coordinates; moves the parent window when the drag began in the strip.
    void mouseDragged(const QPointF &location, const QPointF &delta);
    void mouseUp();

    // The bottom-up geometry the drag rule works in, for the parent window's screen: the screen
    // frame and the height of the area reserved at its top (the panel standing in for a menu bar).
    static QRectF screenFrameForWindow(const QWidget *window, double *menuBarHeight);
    // Where a sheet of the size goes on the parent: centred, just below the parent's strip.
    static QPoint sheetPosition(const QWidget *parentWindow, const QSize &sheetSize);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placeSheet();

    QPointer<QWidget> m_window;
    QPointer<QWidget> m_parentWindow;
    QPointer<NavbarImageView> m_navBar;
    bool m_currentlyDragging = false;
    std::optional<QPointF> m_lastDragPosition;
};
