#pragma once

class WatchTextFileMenuBarController;

// The owner of a watch, told once when the watch has ended.
class WatchTextFileMenuBarControllerDelegate
{
public:
    virtual ~WatchTextFileMenuBarControllerDelegate() = default;
    virtual void watchTextFileMenuBarControllerDidFinish(WatchTextFileMenuBarController *controller) = 0;

protected:
    WatchTextFileMenuBarControllerDelegate() = default;
    WatchTextFileMenuBarControllerDelegate(const WatchTextFileMenuBarControllerDelegate &) = default;
    WatchTextFileMenuBarControllerDelegate &
    operator=(const WatchTextFileMenuBarControllerDelegate &) = default;
};
