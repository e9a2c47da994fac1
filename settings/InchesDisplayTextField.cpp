#include "InchesDisplayTextField.h"

#include "QSMBeep.h"
#include "QSMPaper.h"
#include "QSMViewExtension.h"

#include <QFocusEvent>
#include <QLocale>

namespace {

// A character that a decimal number formatter of the user's locale reads as a number by itself.
bool readsAsNumber(QChar character)
{
    if (character.isDigit())
        return true;
    bool ok = false;
    QLocale::system().toInt(QString(character), &ok);
    return ok;
}

// The decimal value at the start of the text, 0 when it starts with none. Digits of other scripts
// count with their values.
double leadingDecimalValue(const QString &text)
{
    QString number;
    bool point = false;
    for (const QChar character : text) {
        if (character == u'.' && !point) {
            point = true;
            number += character;
        } else if (character.digitValue() >= 0) {
            number += QChar(u'0' + character.digitValue());
        } else {
            break;
        }
    }
    bool ok = false;
    const double value = number.toDouble(&ok);
    return ok ? value : 0.0;
}

} // namespace

InchesDisplayTextField::InchesDisplayTextField(QWidget *parent) : QLineEdit(parent)
{
    connect(this, &QLineEdit::textEdited, this, &InchesDisplayTextField::controlTextDidChange);
    connect(this, &QLineEdit::editingFinished, this, &InchesDisplayTextField::endEditing);
}

void InchesDisplayTextField::setInchesValue(double inches)
{
    m_inchesValue = inches;
    setText(QStringLiteral("%1 in").arg(
        TrimTrailingNumbersOffDecimal::trimTrailingNumbersOffFloatingPointNumber(inches)));
}

double InchesDisplayTextField::screenValue() const
{
    return QSMExtension::inchToScreenNumber(this, m_inchesValue);
}

void InchesDisplayTextField::setScreenValue(double points)
{
    setInchesValue(QSMExtension::screenNumberToInch(this, points));
}

void InchesDisplayTextField::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    if (hasFocus())
        beginEditing();
}

void InchesDisplayTextField::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    // Leaving an unchanged field does not finish editing in QLineEdit; the unit still has to come
    // back. A field only losing the active window (an alert, a menu) goes on being edited.
    if (m_editing && !hasFocus() && event->reason() != Qt::ActiveWindowFocusReason &&
        event->reason() != Qt::PopupFocusReason)
        endEditing();
}

void InchesDisplayTextField::beginEditing()
{
    if (m_editing)
        return;
    m_editing = true;
    QString bare = text();
    bare.remove(QStringLiteral("in"));
    setText(bare.trimmed());
}

void InchesDisplayTextField::controlTextDidChange()
{
    // Typing again after Return: the unit goes first, as when the field was focused.
    if (!m_editing) {
        const int fromEnd = text().size() - cursorPosition();
        beginEditing();
        setCursorPosition(std::max(0, int(text().size()) - fromEnd));
    }
    validateString();
}

void InchesDisplayTextField::validateString()
{
    const QString typed = text();
    const int cursor = cursorPosition();
    QString kept;
    int cursorAfter = 0;
    bool point = false;
    for (int i = 0; i < typed.size(); ++i) {
        const QChar character = typed.at(i);
        bool keep = false;
        if (character == u'.') {
            keep = !point;
            point = true;
            if (!keep)
                QSMBeep::beep();
        } else if (readsAsNumber(character)) {
            keep = true;
        } else if (!character.isSpace()) {
            QSMBeep::beep();
        }
        if (keep) {
            kept += character;
            if (i < cursor)
                ++cursorAfter;
        }
    }
    if (kept != typed) {
        setText(kept);
        setCursorPosition(cursorAfter);
    }
}

void InchesDisplayTextField::controlTextDidEndEditing()
{
    QString value = text();
    value.remove(u' ');
    m_inchesValue = leadingDecimalValue(value);
    value.remove(QStringLiteral("in"));
    setText(value + QStringLiteral(" in"));
}

void InchesDisplayTextField::endEditing()
{
    if (!m_editing)
        return;
    m_editing = false;
    controlTextDidEndEditing();
    if (hasFocus())
        selectAll();
    Q_EMIT action();
}
