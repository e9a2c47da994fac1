#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>

class QSMPopover;

// Decides whether a popover may be torn off, makes the window it becomes, and hears it open.
class QSMPopoverDelegate
{
public:
    virtual ~QSMPopoverDelegate() = default;
    virtual bool popoverShouldDetach(QSMPopover *popover) = 0;
    virtual void popoverWillShow(QSMPopover *popover) = 0;
    // The window that takes the popover's place when the user drags it off.
    virtual QWidget *detachableWindowForPopover(QSMPopover *popover) = 0;

protected:
    QSMPopoverDelegate() = default;
    QSMPopoverDelegate(const QSMPopoverDelegate &) = default;
    QSMPopoverDelegate &operator=(const QSMPopoverDelegate &) = default;
};

// A small frameless window that drops down under a tray icon with one content view. It closes only
// when told to. Dragging it by its background tears it off: the delegate's window appears in its
// place and the popover closes. Where there is no system tray the popover is a small tool window
// of its own at the top right of the screen.
class QSMPopover : public QObject
{
    Q_OBJECT
public:
    explicit QSMPopover(QObject *parent = nullptr);
    ~QSMPopover() override;

    QSMPopoverDelegate *delegate() const { return m_delegate; }
    // Not owned; must outlive the popover or be unset.
    void setDelegate(QSMPopoverDelegate *delegate) { m_delegate = delegate; }

    // The content view becomes a child of the popover's window.
    void setContentView(QWidget *view);
    QWidget *contentView() const { return m_contentView; }
    QSize contentSize() const;
    void setContentSize(const QSize &size);

    // The popover's window (for tests and screenshots).
    QWidget *window() const { return m_window; }
    bool isShown() const;

    // Shows the popover centred under the rectangle (global coordinates), or at the top right of
    // the screen for an empty rectangle.
    void showRelativeToRect(const QRect &globalRect);
    void close();
    // Tears the popover off, when the delegate allows it; returns the new window or none.
    QWidget *detach();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_window;
    QPointer<QWidget> m_contentView;
    QSMPopoverDelegate *m_delegate = nullptr;
    QPoint m_pressPosition;
    bool m_pressed = false;
};

namespace QSMExtension {

// Lets the user move a frameless window by dragging its background.
void makeMovableByWindowBackground(QWidget *window);

} // namespace QSMExtension
