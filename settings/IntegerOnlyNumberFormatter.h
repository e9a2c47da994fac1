#pragma once

#include <QValidator>

// Input rule of fields that take whole numbers only: a field may be empty or hold one integer,
// and a minus sign where negative numbers are allowed. Refused input beeps.
class IntegerOnlyNumberFormatter : public QValidator
{
    Q_OBJECT
public:
    using QValidator::QValidator;

    bool allowsNegativeNumbers() const { return m_allowsNegativeNumbers; }
    void setAllowsNegativeNumbers(bool allows) { m_allowsNegativeNumbers = allows; }

    // Whether the text being typed may stand. Text made of several pieces separated by white space
    // is refused with a proposed replacement: the text trimmed at both ends.
    bool isPartialStringValid(const QString &partialString, QString *newEditingString,
                              QString *errorDescription) const;

    // A refused text whose proposed replacement is itself valid is replaced; anything else
    // refused is kept out of the field.
    State validate(QString &input, int &pos) const override;

private:
    bool check(const QString &partialString, QString *newEditingString, bool beep) const;

    bool m_allowsNegativeNumbers = false;
};
