/*
 * The callback interface for the closing of a statistics window. The controller clears its
 * delegate pointer before calling it, so one delegate is told once.
 */
#pragma once

class QSMServiceProviderShowStatsWindowController;

// Told when the user has closed a selected-text statistics window.
class QSMServiceProviderShowStatsWindowControllerDelegate
{
public:
    virtual ~QSMServiceProviderShowStatsWindowControllerDelegate() = default;

    virtual void serviceProviderShowStatsWindowControllerDidClose(
        QSMServiceProviderShowStatsWindowController *controller) = 0;

protected:
    // Construction and assignment are protected, so the interface exists only as the base of an
    // implementing class.
    QSMServiceProviderShowStatsWindowControllerDelegate() = default;
    QSMServiceProviderShowStatsWindowControllerDelegate(
        const QSMServiceProviderShowStatsWindowControllerDelegate &) = default;
    QSMServiceProviderShowStatsWindowControllerDelegate &
    operator=(const QSMServiceProviderShowStatsWindowControllerDelegate &) = default;
};
