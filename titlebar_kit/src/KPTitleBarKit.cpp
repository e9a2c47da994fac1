/*
 * Wakes a widget tree in two passes: first every KPHoverButton in it, root included, then every
 * KPTitleBar, so each bar wakes only after all buttons have.
 */
#include "KPTitleBarKit/KPTitleBarKit.h"

#include <QWidget>

extern "C" {
const double KPTitleBarKitVersionNumber = 1.0;
const unsigned char KPTitleBarKitVersionString[] = "@(#)PROGRAM:KPTitleBarKit  PROJECT:KPTitleBarKit-1.0.0\n";
}

void KPTitleBarKit::awakeFromNib(QWidget *root)
{
    if (!root)
        return;
    QList<KPHoverButton *> buttons = root->findChildren<KPHoverButton *>();
    // findChildren never returns the root itself, so a root of the matching type is put first by
    // hand.
    if (auto *button = qobject_cast<KPHoverButton *>(root))
        buttons.prepend(button);
    for (KPHoverButton *button : std::as_const(buttons))
        button->awakeFromNib();
    QList<KPTitleBar *> bars = root->findChildren<KPTitleBar *>();
    if (auto *bar = qobject_cast<KPTitleBar *>(root))
        bars.prepend(bar);
    for (KPTitleBar *bar : std::as_const(bars))
        bar->awakeFromNib();
}
