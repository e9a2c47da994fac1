#pragma once

class QWidget;

// The integer tag of a widget, kept in its dynamic property "tag" so that Designer files can set
// it. A widget without the property has tag 0.
namespace QSMExtension {

int tag(const QWidget *widget);
void setTag(QWidget *widget, int tag);

} // namespace QSMExtension
