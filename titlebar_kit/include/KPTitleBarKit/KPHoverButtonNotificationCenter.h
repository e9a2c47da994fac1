#pragma once

#include <KPTitleBarKit/kptitlebarkit_export.h>

#include <QObject>
#include <QString>

class KPHoverButton;

/// Posted when a button switches its picture to the hover picture.
inline const QString KPHoverButtonStateChangedToHoverNotification =
    QStringLiteral("HoverButtonStateChangedToHoverNotification");
/// Posted when a button switches its picture to the normal picture.
inline const QString KPHoverButtonStateChangeToNormalNotification =
    QStringLiteral("HoverButtonStateChangeToNormalNotification");

/**
 * The process-wide centre on which hover buttons post their state changes. Every observer hears
 * every notification, with its name and the button whose picture changed.
 */
class KPTITLEBARKIT_EXPORT KPHoverButtonNotificationCenter : public QObject
{
    Q_OBJECT
public:
    /// The one centre of the process (created on first use, main thread only).
    static KPHoverButtonNotificationCenter *defaultCenter();

    /// Tells every observer that @p object posted @p name.
    void postNotification(const QString &name, KPHoverButton *object);

signals:
    void notificationPosted(const QString &name, KPHoverButton *object);

private:
    KPHoverButtonNotificationCenter() = default;
};
