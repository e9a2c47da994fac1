#pragma once

#include <QDoubleSpinBox>

// A pair of arrows that steps a value up and down, with no text of its own: the field beside it
// shows the value. Only the user's steps send the action; setting the value does not.
class QSMStepper : public QDoubleSpinBox
{
    Q_OBJECT
public:
    explicit QSMStepper(QWidget *parent = nullptr);

    void stepBy(int steps) override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void action();
};
