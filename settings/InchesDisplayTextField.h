#pragma once

#include <QLineEdit>

// A text field holding a length in inches, shown with its unit ("1.5 in"). While the user edits it,
// the unit is gone and only digits and one decimal point can be typed; when editing ends the value
// is read from the text and the unit comes back.
class InchesDisplayTextField : public QLineEdit
{
    Q_OBJECT
public:
    explicit InchesDisplayTextField(QWidget *parent = nullptr);

    double inchesValue() const { return m_inchesValue; }
    // Stores the value and shows it, e.g. "1.0 in" for 1 and "0.75 in" for 0.75.
    void setInchesValue(double inches);

    // The value in layout units (points, 72 per inch).
    double screenValue() const;
    void setScreenValue(double points);

    // Filters the text being typed: digits and the first decimal point stay, white space goes
    // silently, every other character goes with a beep.
    void validateString();

Q_SIGNALS:
    // Editing ended (Return, or the focus left the field) and the value was read from the text.
    void action();

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    // Takes the unit off so that the bare number is edited.
    void beginEditing();
    void controlTextDidChange();
    void controlTextDidEndEditing();
    void endEditing();

    double m_inchesValue = 0.0;
    bool m_editing = false;
};
