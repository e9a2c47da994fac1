#pragma once

#include <QPointF>

class QWidget;
class QAbstractScrollArea;

// Operations added to views, window controllers and scroll views.
namespace QSMExtension {

// Inch conversions at 72 layout units per inch, whatever the display.
double screenNumberToInch(const QWidget *view, double number);
double inchToScreenNumber(const QWidget *view, double inches);

QPointF center(const QWidget *view);
void setCenter(QWidget *view, const QPointF &point);
void bringSubviewToFront(QWidget *view, QWidget *subview);

// Scrolls the document to its top edge.
void scrollToTop(QAbstractScrollArea *scrollView);

} // namespace QSMExtension
