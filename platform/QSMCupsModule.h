#pragma once

#include "QSMCupsClient.h"

#include <QLibrary>

// The CUPS module, loaded while an object of this class holds it. The library stays in memory until
// its last holder goes; a process that asks the printing system again and again keeps one for good
// (kept()).
//
// CUPS keeps data for each thread that called it and frees it when the thread ends: a thread that
// calls the module must end before the module's last holder goes.
class QSMCupsModule
{
public:
    QSMCupsModule();
    ~QSMCupsModule();
    QSMCupsModule(const QSMCupsModule &) = delete;
    QSMCupsModule &operator=(const QSMCupsModule &) = delete;

    // Whether the module leaves memory when its last holder goes. Not under AddressSanitizer: its
    // leak check cannot tell what the unloaded libraries keep for good (their allocations no
    // longer show whose they are) from leaks.
#if defined(__SANITIZE_ADDRESS__)
    static constexpr bool kUnloads = false;
#elif defined(__has_feature)
    static constexpr bool kUnloads = !__has_feature(address_sanitizer);
#else
    static constexpr bool kUnloads = true;
#endif

    // None when the module cannot be loaded (reported once per holder).
    const QSMCupsClient *client() const
    {
        return m_client;
    }

    // The holder of a process that keeps the module loaded until it ends; loaded on first use. Any
    // thread.
    static const QSMCupsModule &kept();

private:
    QLibrary m_library;
    const QSMCupsClient *m_client = nullptr;
};
