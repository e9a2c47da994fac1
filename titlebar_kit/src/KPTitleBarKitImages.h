#pragma once

#include <QPixmap>
#include <QString>

// Pictures of the kit's own resources, by name. The files are drawn at twice their size in
// points, so they stay sharp on high-resolution screens. A missing name gives a null picture.
inline QPixmap KPTitleBarKitImage(const QString &name)
{
    QPixmap image(QStringLiteral(":/KPTitleBarKit/images/%1.png").arg(name));
    if (!image.isNull())
        image.setDevicePixelRatio(2.0);
    return image;
}
