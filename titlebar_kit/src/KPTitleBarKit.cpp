#include "KPTitleBarKit/KPTitleBarKit.h"

#include <QWidget>

extern "C" {
const double KPTitleBarKitVersionNumber = 1.0;
const unsigned char KPTitleBarKitVersionString[] =
    "@(#)PROGRAM:KPTitleBarKit  PROJECT:KPTitleBarKit-1.0.0\n";
}

void KPTitleBarKit::awakeFromNib(QWidget *root)
{
    if (!root)
        return;
    const auto buttons = root->findChildren<KPHoverButton *>();
    for (KPHoverButton *button : buttons)
        button->awakeFromNib();
    const auto bars = root->findChildren<KPTitleBar *>();
    for (KPTitleBar *bar : bars)
        bar->awakeFromNib();
}
