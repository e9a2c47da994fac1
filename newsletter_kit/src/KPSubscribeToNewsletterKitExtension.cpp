/*
 * Returns a brush that tiles a pixmap from the kit's Qt resources.
 */
#include "KPSubscribeToNewsletterKit/KPSubscribeToNewsletterKitExtension.h"

#include <QPixmap>

QBrush kpstn_windowBackgroundColor()
{
    return QBrush(QPixmap(QStringLiteral(":/KPSubscribeToNewsletterKit/images/KPBackgroundColorImage.png")));
}
