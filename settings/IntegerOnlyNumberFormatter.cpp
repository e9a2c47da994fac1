/*
 * Checks integer-only input. Both isPartialStringValid and the QValidator override go through
 * check, which accepts empty text, a lone "-" when negatives are allowed, or one optionally signed
 * run of ASCII digits. validate also repairs text refused only for white space at its ends: it
 * takes the trimmed text and shifts the cursor back by the characters removed.
 */
#include "IntegerOnlyNumberFormatter.h"

#include "QSMBeep.h"

#include <QRegularExpression>

namespace {

bool isLineEndOrWhiteSpace(QChar character)
{
    return character.isSpace();
}

// "  3 4 " splits into more than one piece; so does " 3" (an empty piece, then "3").
bool splitsIntoPieces(const QString &text)
{
    // Any white space counts, inner or at either end, so "1 2" is refused as well as " 12".
    return std::any_of(text.begin(), text.end(), isLineEndOrWhiteSpace);
}

} // namespace

bool IntegerOnlyNumberFormatter::isPartialStringValid(const QString &partialString, QString *newEditingString,
                                                      QString *errorDescription) const
{
    Q_UNUSED(errorDescription);
    return check(partialString, newEditingString, true);
}

bool IntegerOnlyNumberFormatter::check(const QString &partialString, QString *newEditingString,
                                       bool beep) const
{
    if (partialString.isEmpty())
        return true;
    // A lone "-" stands so that a negative number can be typed one character at a time; a lone "+"
    // is refused.
    if (m_allowsNegativeNumbers && partialString == u"-")
        return true;
    if (splitsIntoPieces(partialString)) {
        if (newEditingString)
            *newEditingString = partialString.trimmed();
        if (beep)
            QSMBeep::beep();
        return false;
    }
    // One integer that takes the whole text; a sign only where negatives are allowed.
    static const QRegularExpression signedInteger(QStringLiteral("^[+-]?[0-9]+$"));
    static const QRegularExpression unsignedInteger(QStringLiteral("^\\+?[0-9]+$"));
    const bool valid =
        (m_allowsNegativeNumbers ? signedInteger : unsignedInteger).match(partialString).hasMatch();
    if (!valid && beep)
        QSMBeep::beep();
    return valid;
}

QValidator::State IntegerOnlyNumberFormatter::validate(QString &input, int &pos) const
{
    QString replacement;
    if (check(input, &replacement, true))
        return Acceptable;
    // The second check runs silently, so one refusal beeps once. Example: input " 12" with pos 3
    // trims to "12", which is valid, and pos becomes 3 - (3 - 2) = 2. "1 2" trims to itself and
    // stays Invalid.
    if (!replacement.isNull() && replacement != input && check(replacement, nullptr, false)) {
        pos = std::max(0, int(pos - (input.size() - replacement.size())));
        pos = std::min(pos, int(replacement.size()));
        input = replacement;
        return Acceptable;
    }
    return Invalid;
}
