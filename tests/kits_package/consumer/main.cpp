/*
 * Builds against both kits as a client would, prints their version numbers and the close button's
 * accessible name, and exits 0 only when the button has no current image but has a normal one.
 */
#include <KPSubscribeToNewsletterKit/KPSubscribeToNewsletterKit.h>
#include <KPTitleBarKit/KPTitleBarKit.h>

#include <QApplication>
#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    KPCloseWindowButton close;
    std::printf("KPTitleBarKit %g KPSubscribeToNewsletterKit %g %s\n", KPTitleBarKitVersionNumber,
                KPSubscribeToNewsletterKitVersionNumber, qPrintable(close.accessibleName()));
    return close.image().isNull() && !close.normalImage().isNull() ? 0 : 1;
}
