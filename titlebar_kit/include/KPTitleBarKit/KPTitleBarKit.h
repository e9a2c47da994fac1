#pragma once

/**
 * @file KPTitleBarKit.h
 * Umbrella header of KPTitleBarKit: a window title bar of the program's own making whose close,
 * minimize and zoom buttons light up together when the pointer is over any one of them.
 */

#include <KPTitleBarKit/kptitlebarkit_export.h>

#include <KPTitleBarKit/KPCloseWindowButton.h>
#include <KPTitleBarKit/KPHoverButton.h>
#include <KPTitleBarKit/KPHoverButtonNotificationCenter.h>
#include <KPTitleBarKit/KPMinimizeButton.h>
#include <KPTitleBarKit/KPPlusButton.h>
#include <KPTitleBarKit/KPTitleBar.h>
#include <KPTitleBarKit/KPTitleBarDelegate.h>

class QWidget;

extern "C" {
/// Version number of the kit (1.0).
KPTITLEBARKIT_EXPORT extern const double KPTitleBarKitVersionNumber;
/// Version string of the kit in what-string form ("@(#)PROGRAM:... PROJECT:...").
KPTITLEBARKIT_EXPORT extern const unsigned char KPTitleBarKitVersionString[];
}

namespace KPTitleBarKit {
/**
 * Finishes the set-up of bars and buttons made by an interface definition: calls awakeFromNib()
 * on every hover button in @p root and below it, then on every title bar, once the outlets are
 * connected.
 */
KPTITLEBARKIT_EXPORT void awakeFromNib(QWidget *root);
} // namespace KPTitleBarKit
