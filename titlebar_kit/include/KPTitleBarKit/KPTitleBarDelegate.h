#pragma once

#include <QtPlugin>

class KPTitleBar;
class QWidget;

/**
 * Asked by a KPTitleBar before each window operation. Every operation is optional: the bar asks
 * an operation only when implementsOperation() says so, and a missing operation counts as yes.
 * Answering false vetoes the operation; the bar then beeps and leaves the window as it was.
 *
 * Implement it in a QObject subclass, declare it with Q_INTERFACES(KPTitleBarDelegate) and hand
 * that object to KPTitleBar::setDelegate().
 */
class KPTitleBarDelegate
{
public:
    enum class Operation
    {
        CloseWindow,
        MinimizeWindow,
        DeminimizeWindow,
        ZoomWindow,
        PutWindowInFullScreenMode,
        ExitWindowFromFullScreenMode,
    };

    virtual ~KPTitleBarDelegate() = default;

    /// Whether the delegate answers @p operation; the default answers none.
    virtual bool implementsOperation(Operation operation) const
    {
        Q_UNUSED(operation);
        return false;
    }

    /// Before closing the window.
    virtual bool shouldTitleBarCloseWindow(QWidget *window, KPTitleBar *titleBar)
    {
        Q_UNUSED(window);
        Q_UNUSED(titleBar);
        return true;
    }
    /// Before minimizing a window that is not minimized.
    virtual bool shouldTitleBarMinimizeWindow(QWidget *window, KPTitleBar *titleBar)
    {
        Q_UNUSED(window);
        Q_UNUSED(titleBar);
        return true;
    }
    /// Before restoring a minimized window.
    virtual bool shouldTitleBarDeminimizeWindow(QWidget *window, KPTitleBar *titleBar)
    {
        Q_UNUSED(window);
        Q_UNUSED(titleBar);
        return true;
    }
    /// Before zooming (plus button in zoom mode, or a double click on the bar).
    virtual bool shouldTitleBarZoomWindow(QWidget *window, KPTitleBar *titleBar)
    {
        Q_UNUSED(window);
        Q_UNUSED(titleBar);
        return true;
    }
    /// Before entering full screen.
    virtual bool shouldTitleBarPutWindowInFullScreenMode(QWidget *window, KPTitleBar *titleBar)
    {
        Q_UNUSED(window);
        Q_UNUSED(titleBar);
        return true;
    }
    /// Before leaving full screen.
    virtual bool shouldTitleBarExitWindowFromFullScreenMode(QWidget *window, KPTitleBar *titleBar)
    {
        Q_UNUSED(window);
        Q_UNUSED(titleBar);
        return true;
    }
};

#define KPTitleBarDelegate_iid "org.inkhollow.KPTitleBarKit.KPTitleBarDelegate/1.0"
Q_DECLARE_INTERFACE(KPTitleBarDelegate, KPTitleBarDelegate_iid)
