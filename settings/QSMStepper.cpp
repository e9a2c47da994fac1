/*
 * Turns a QDoubleSpinBox into bare arrows. Its text part is read-only and hidden, its width comes
 * from the style's up-arrow rectangle, and stepBy emits action after the base class has stepped.
 * setValue does not go through stepBy, so it emits nothing.
 */
#include "QSMStepper.h"

#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionSpinBox>

QSMStepper::QSMStepper(QWidget *parent) : QDoubleSpinBox(parent)
{
    // The value is stepped, never typed.
    lineEdit()->setReadOnly(true);
    lineEdit()->hide();
    setFrame(false);
    setKeyboardTracking(false);
    setFocusPolicy(Qt::TabFocus);
}

void QSMStepper::stepBy(int steps)
{
    QDoubleSpinBox::stepBy(steps);
    Q_EMIT action();
}

QSize QSMStepper::sizeHint() const
{
    // Just the arrows.
    QStyleOptionSpinBox option;
    initStyleOption(&option);
    const QRect up = style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxUp, this);
    // At least 16 pixels wide, or two more than the up arrow.
    const int width = std::max(16, up.width() + 2);
    return {width, QDoubleSpinBox::sizeHint().height()};
}

QSize QSMStepper::minimumSizeHint() const
{
    return sizeHint();
}
