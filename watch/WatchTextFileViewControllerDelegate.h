#pragma once

#include <QtGlobal>

class QSMPopover;
class WatchTextFileViewController;

// The owner of a watcher panel: hears its two buttons and places it when it changes size.
class WatchTextFileViewControllerDelegate
{
public:
    virtual ~WatchTextFileViewControllerDelegate() = default;

    virtual void watchTextFileViewControllerRequestedClose(WatchTextFileViewController *controller) = 0;
    virtual void watchTextFileViewControllerRequestedStop(WatchTextFileViewController *controller) = 0;
    // The popover that shows the panel, or none when it sits in a window.
    virtual QSMPopover *popoverFromPresenterForAutoResizeOrNil(WatchTextFileViewController *controller) = 0;

    // Optional: the panel's own activity indicator started or stopped; called only when
    // respondsToDidChangeActivityIndicatorAnimationState() returns true.
    virtual bool respondsToDidChangeActivityIndicatorAnimationState() const { return false; }
    virtual void watchTextFileViewControllerDidChangeActivityIndicatorAnimationState(
        WatchTextFileViewController *controller, bool animating)
    {
        Q_UNUSED(controller)
        Q_UNUSED(animating)
    }

protected:
    WatchTextFileViewControllerDelegate() = default;
    WatchTextFileViewControllerDelegate(const WatchTextFileViewControllerDelegate &) = default;
    WatchTextFileViewControllerDelegate &operator=(const WatchTextFileViewControllerDelegate &) = default;
};
