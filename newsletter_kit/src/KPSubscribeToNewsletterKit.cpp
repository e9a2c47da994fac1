/*
 * Defines the kit's exported version number and what-string with C linkage, so their names are not
 * mangled.
 */
#include "KPSubscribeToNewsletterKit/KPSubscribeToNewsletterKit.h"

extern "C" {
const double KPSubscribeToNewsletterKitVersionNumber = 1.0;
const unsigned char KPSubscribeToNewsletterKitVersionString[] =
    "@(#)PROGRAM:KPSubscribeToNewsletterKit  PROJECT:KPSubscribeToNewsletterKit-1.0.0\n";
}
