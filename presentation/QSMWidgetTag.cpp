/*
 * Keeps a widget's integer tag in a dynamic property; a widget without the property reads as 0.
 */
#include "QSMWidgetTag.h"

#include <QWidget>

namespace {
constexpr auto TagProperty = "tag";
}

namespace QSMExtension {

int tag(const QWidget *widget)
{
    return widget->property(TagProperty).toInt();
}

void setTag(QWidget *widget, int tag)
{
    widget->setProperty(TagProperty, tag);
}

} // namespace QSMExtension
