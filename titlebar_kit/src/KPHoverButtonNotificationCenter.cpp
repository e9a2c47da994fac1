/*
 * The one process-wide relay, made on first call; posting emits notificationPosted to every
 * connected observer.
 */
#include "KPTitleBarKit/KPHoverButtonNotificationCenter.h"

KPHoverButtonNotificationCenter *KPHoverButtonNotificationCenter::defaultCenter()
{
    static KPHoverButtonNotificationCenter center;
    return &center;
}

void KPHoverButtonNotificationCenter::postNotification(const QString &name, KPHoverButton *object)
{
    emit notificationPosted(name, object);
}
