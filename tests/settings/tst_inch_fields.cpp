/*
 * Checks the input rules of two number fields: the inch field, which shows its value with an " in"
 * suffix and drops the suffix while it has focus, and the integer-only formatter, which is tested
 * directly and as the validator of a QLineEdit. Keyboard tests need a shown, active window so that
 * focus really moves; the Window helper provides one. Beeps are measured as the difference in
 * QSMBeep::count() before and after a step, never as an absolute number.
 */
#include "InchesDisplayTextField.h"
#include "IntegerOnlyNumberFormatter.h"
#include "QSMBeep.h"

#include <QApplication>
#include <QSignalSpy>
#include <QtTest>

class TestInchFields : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void displayWithTheUnit_data();
    void displayWithTheUnit();
    void screenValueIsInPoints();
    void editingTakesTheUnitOffAndPutsItBack();
    void typingKeepsDigitsAndOnePoint();
    void emptiedFieldEndsAtZero();
    void returnThenTypingAgainEditsTheBareNumber();
    void integerRule_data();
    void integerRule();
    void integerFieldRefusesLettersAndKeepsTheNumberAfterASpace();

private:
    // A shown window with the field and a second field to move the focus to.
    struct Window
    {
        // Declared before the two field pointers so it is constructed first, since their
        // initializers pass &window as parent; on destruction it deletes both children.
        QWidget window;
        InchesDisplayTextField *field = new InchesDisplayTextField(&window);
        QLineEdit *other = new QLineEdit(&window);
        Window()
        {
            other->move(0, 40);
            window.show();
            // Focus only lands in a widget of the active window, so each focus test then waits for
            // hasFocus with QTRY_VERIFY.
            window.activateWindow();
        }
    };
};

void TestInchFields::displayWithTheUnit_data()
{
    QTest::addColumn<double>("inches");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole") << 1.0 << "1.0 in";
    QTest::newRow("fraction") << 0.75 << "0.75 in";
    QTest::newRow("zero") << 0.0 << "0.0 in";
    QTest::newRow("three digits at most") << 1.23456 << "1.235 in";
}

void TestInchFields::displayWithTheUnit()
{
    QFETCH(double, inches);
    InchesDisplayTextField field;
    field.setInchesValue(inches);
    QTEST(field.text(), "text");
    QCOMPARE(field.inchesValue(), inches);
}

void TestInchFields::screenValueIsInPoints()
{
    InchesDisplayTextField field;
    // 108 points give 1.5 inches and 8.5 inches give 612 points, so the screen value counts 72 per
    // inch.
    field.setScreenValue(108);
    QCOMPARE(field.inchesValue(), 1.5);
    QCOMPARE(field.text(), u"1.5 in"_qs);
    field.setInchesValue(8.5);
    QCOMPARE(field.screenValue(), 612.0);
}

void TestInchFields::editingTakesTheUnitOffAndPutsItBack()
{
    Window w;
    QSignalSpy actions(w.field, &InchesDisplayTextField::action);
    w.field->setInchesValue(1.5);
    w.field->setFocus();
    QTRY_VERIFY(w.field->hasFocus());
    // Gaining focus strips the unit, leaving only the bare number to edit.
    QCOMPARE(w.field->text(), u"1.5"_qs);

    const int beeps = QSMBeep::count();
    // Moves the cursor to the end without selecting, so the typed key lands after "1.5".
    w.field->end(false);
    // A second decimal point is refused: the text stays as it was and exactly one beep is counted.
    QTest::keyClick(w.field, Qt::Key_Period);
    QCOMPARE(w.field->text(), u"1.5"_qs);
    QCOMPARE(QSMBeep::count(), beeps + 1);

    // Leaving without a change still puts the unit back.
    w.other->setFocus();
    QTRY_VERIFY(w.other->hasFocus());
    QCOMPARE(w.field->text(), u"1.5 in"_qs);
    QCOMPARE(w.field->inchesValue(), 1.5);
    // Leaving the field emits one action signal even though the text was not changed.
    QCOMPARE(actions.count(), 1);

    // "1.50" keeps its own digits; the value is 1.5.
    w.field->setFocus();
    QTRY_VERIFY(w.field->hasFocus());
    w.field->end(false);
    QTest::keyClick(w.field, Qt::Key_0);
    // Return ends the edit as leaving does and gives the second action; the text keeps the typed
    // "1.50" rather than being reformatted to "1.5".
    QTest::keyClick(w.field, Qt::Key_Return);
    QCOMPARE(w.field->text(), u"1.50 in"_qs);
    QCOMPARE(w.field->inchesValue(), 1.5);
    QCOMPARE(actions.count(), 2);
}

void TestInchFields::typingKeepsDigitsAndOnePoint()
{
    Window w;
    w.field->setFocus();
    QTRY_VERIFY(w.field->hasFocus());
    w.field->clear();
    const int beeps = QSMBeep::count();
    // Letters and a second point beep once each; the space goes silently.
    QTest::keyClicks(w.field, u"2x. 5.a"_qs);
    QCOMPARE(w.field->text(), u"2.5"_qs);
    QCOMPARE(QSMBeep::count(), beeps + 3);
    QTest::keyClick(w.field, Qt::Key_Return);
    QCOMPARE(w.field->inchesValue(), 2.5);
    QCOMPARE(w.field->text(), u"2.5 in"_qs);
}

void TestInchFields::emptiedFieldEndsAtZero()
{
    Window w;
    w.field->setInchesValue(1.0);
    w.field->setFocus();
    QTRY_VERIFY(w.field->hasFocus());
    w.field->selectAll();
    QTest::keyClick(w.field, Qt::Key_Backspace);
    QTest::keyClick(w.field, Qt::Key_Return);
    // An emptied field commits as 0, yet its text is only the unit with a leading space, not "0.0
    // in".
    QCOMPARE(w.field->inchesValue(), 0.0);
    QCOMPARE(w.field->text(), u" in"_qs);
}

void TestInchFields::returnThenTypingAgainEditsTheBareNumber()
{
    Window w;
    w.field->setInchesValue(1.0);
    w.field->setFocus();
    QTRY_VERIFY(w.field->hasFocus());
    // Return puts the unit back while the field still has focus.
    QTest::keyClick(w.field, Qt::Key_Return);
    QCOMPARE(w.field->text(), u"1.0 in"_qs);
    // The whole text is selected after Return: typing replaces it, without beeps for the unit.
    const int beeps = QSMBeep::count();
    QTest::keyClicks(w.field, u"2"_qs);
    QCOMPARE(w.field->text(), u"2"_qs);
    QCOMPARE(QSMBeep::count(), beeps);
}

void TestInchFields::integerRule_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("negatives");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<bool>("beeps");
    // The replacement column is the string the formatter proposes in place of the input; only the
    // two space rows propose one.
    QTest::newRow("empty") << "" << false << true << QString() << false;
    QTest::newRow("digits") << "123" << false << true << QString() << false;
    QTest::newRow("lone minus allowed") << "-" << true << true << QString() << false;
    QTest::newRow("negative allowed") << "-12" << true << true << QString() << false;
    QTest::newRow("lone minus refused") << "-" << false << false << QString() << true;
    QTest::newRow("negative refused") << "-12" << false << false << QString() << true;
    // Refused with a beep, but "3" is proposed in its place.
    QTest::newRow("number after a space") << " 3" << false << false << "3" << true;
    // Here the proposal is the input unchanged, and the row is still invalid.
    QTest::newRow("two numbers") << "1 2" << false << false << "1 2" << true;
    QTest::newRow("digits then a letter") << "12a" << false << false << QString() << true;
    QTest::newRow("a word") << "abc" << false << false << QString() << true;
    QTest::newRow("decimal") << "1.5" << false << false << QString() << true;
}

void TestInchFields::integerRule()
{
    QFETCH(QString, text);
    QFETCH(bool, negatives);
    QFETCH(QString, replacement);
    QFETCH(bool, beeps);
    IntegerOnlyNumberFormatter formatter;
    formatter.setAllowsNegativeNumbers(negatives);
    QString proposed;
    const int before = QSMBeep::count();
    // QTEST reads the "valid" column itself, which is why it is not fetched above.
    QTEST(formatter.isPartialStringValid(text, &proposed, nullptr), "valid");
    QCOMPARE(proposed, replacement);
    // Only whether any beep happened is compared, not how many.
    QCOMPARE(QSMBeep::count() > before, beeps);
}

void TestInchFields::integerFieldRefusesLettersAndKeepsTheNumberAfterASpace()
{
    IntegerOnlyNumberFormatter formatter;
    QString input = u" 3"_qs;
    int position = 2;
    // validate accepts " 3" by taking the proposed "3" and pulls the cursor back from 2 to 1 to
    // match the shorter text.
    QCOMPARE(formatter.validate(input, position), QValidator::Acceptable);
    QCOMPARE(input, u"3"_qs);
    QCOMPARE(position, 1);
    // A replacement that is itself no integer is refused as a whole.
    input = u"1 2"_qs;
    QCOMPARE(formatter.validate(input, position), QValidator::Invalid);

    QLineEdit field;
    field.setValidator(&formatter);
    // Through the line edit the refused x is not inserted, so the digits on either side join into
    // "42".
    QTest::keyClicks(&field, u"4x2"_qs);
    QCOMPARE(field.text(), u"42"_qs);
}

QTEST_MAIN(TestInchFields)
#include "tst_inch_fields.moc"
