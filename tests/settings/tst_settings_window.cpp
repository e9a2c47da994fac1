/*
 * Drives the settings sheet end to end. Each test starts from a reset preferences store with
 * Letter paper and 1-inch margins, presents a fresh SettingsWindowController as a sheet over a
 * shown parent, works its controls by clicks, keys or emitted signals, and checks both the widgets
 * and the stored defaults. Widget checks that depend on a write are made after settle(), which
 * consumes the broadcast the write caused; a spy on the notification center created at the end of
 * init counts these broadcasts. Modal alerts are closed by an AlertCatcher, and the last test
 * changes preferences from the separate qsm_settings_writer program.
 */
#include "QSMBeep.h"
#include "QSMDistributedNotificationCenter.h"
#include "QSMPrintSystem.h"
#include "QSMTestSupport.h"
#include "QSMUserDefaultsController.h"
#include "SettingsWindowController.h"
#include "SettingsWindowGeometry.h"

#include <QAccessible>
#include <QApplication>
#include <QMessageBox>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

namespace {

using Defaults = QSMUserDefaultsController;

// Records, in order, each controller that reports it has finished, so a test can count the back
// button and Escape separately.
class Delegate : public SettingsWindowControllerDelegate
{
public:
    void settingsWindowControllerDidFinish(SettingsWindowController *controller) override
    {
        finished.append(controller);
    }
    QList<SettingsWindowController *> finished;
};

// Dismisses every application-modal alert that shows up, keeping its texts.
class AlertCatcher : public QObject
{
public:
    // Polling works while QMessageBox::exec blocks the test, because the timer still fires in the
    // box's nested event loop; each tick closes at most one box, which lets the blocked call
    // return.
    AlertCatcher()
    {
        m_timer.setInterval(20);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            // Only a QMessageBox that is the active modal widget is caught; any other modal widget
            // is left open.
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                texts.append(box->text());
                informativeTexts.append(box->informativeText());
                box->done(QMessageBox::Ok);
            }
        });
        m_timer.start();
    }
    QStringList texts;
    QStringList informativeTexts;

private:
    QTimer m_timer;
};

// The ppdName of each built-in paper, in the print system's order, which the paper pop-up must
// list exactly.
QStringList builtInPaperNames()
{
    QStringList names;
    for (const QSMPaperInfo &paper : QSMPrintSystem::builtInPapers())
        names.append(paper.ppdName);
    return names;
}

QStringList itemTitles(const QComboBox *popUp)
{
    QStringList titles;
    for (int i = 0; i < popUp->count(); ++i)
        titles.append(popUp->itemText(i));
    return titles;
}

} // namespace

class TestSettingsWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void geometryRules();
    void paperListInThePrintersOrder();
    void characterCountSwitchesItsWhitespaceVariant();
    void paragraphMinimumFollowsTheParagraphStatistics();
    void minimumFieldAndStepper();
    void marginsThatDoNotFitSpringBack();
    void fittingMarginIsStoredWithoutABroadcast();
    void narrowerPaperTakesItsOwnMargins();
    void paperMissingFromTheList();
    void popUpTitleThatNamesNoPaper();
    void checkboxesFollowTheStoreOnEveryBroadcast();
    void previewDisclosure();
    void backButtonAndEscapeFinish();
    void everyControlHasAnAccessibleName();
    void anotherProgramsChangesShowInTheOpenSheet();

private:
    // Waits until the sheet has heard the broadcast that the last write caused, and has run the
    // steps it defers to the next turn of the event loop.
    void settle();
    void typeInto(QLineEdit *field, const QString &text);
    void saveScreenshot(const QString &name);

    // Held as pointers so that init and cleanup can build and tear them down for every test
    // function.
    std::unique_ptr<QWidget> m_parent;
    std::unique_ptr<SettingsWindowController> m_controller;
    // Created only at the end of init, so it counts just the broadcasts caused during a test.
    std::unique_ptr<QSignalSpy> m_broadcasts;
    Delegate m_delegate;
};

// 1-inch margins on Letter leave 8.5 - 1 - 1 = 6.5 inches of text, the base for the margin
// arithmetic in the tests.
void TestSettingsWindow::init()
{
    QSMTestSupport::resetPreferencesStore();
    Defaults::configureUserDefaultsOnApplicationLaunch();
    Defaults::setCurrentPaperNamePreference(u"Letter"_qs);
    Defaults::setLeftMarginForPaperSizeLineMeasuring(1.0);
    Defaults::setRightMarginForPaperSizeLineMeasuring(1.0);

    m_parent = std::make_unique<QWidget>();
    m_parent->resize(480, 560);
    m_parent->show();
    m_controller = std::make_unique<SettingsWindowController>();
    m_controller->setDelegate(&m_delegate);
    m_controller->presentWindowControllerWindowAsSheetWithParentWindow(m_parent.get());
    // Waits until the pop-up holds every built-in paper, which is when the sheet counts as ready.
    QTRY_COMPARE(m_controller->pageSizeForLineCountPopUpButton()->count(), builtInPaperNames().size());
    // The writes above broadcast too; let them all arrive before a test starts counting.
    QSMTestSupport::deliverOwnBroadcasts();
    m_broadcasts = std::make_unique<QSignalSpy>(QSMDistributedNotificationCenter::defaultCenter(),
                                                &QSMDistributedNotificationCenter::preferencesChanged);
}

// Tears down in the reverse order of init: spy, controller, then its parent window.
void TestSettingsWindow::cleanup()
{
    m_broadcasts.reset();
    m_controller.reset();
    m_parent.reset();
    m_delegate.finished.clear();
}

// QTRY_VERIFY fails after its timeout unless at least one broadcast was caught since the last
// clear, so this is called only after a write that broadcasts; the spy is cleared so the next step
// counts from zero.
void TestSettingsWindow::settle()
{
    QTRY_VERIFY(!m_broadcasts->isEmpty());
    QSMTestSupport::deliverOwnBroadcasts();
    m_broadcasts->clear();
    QCoreApplication::sendPostedEvents();
}

// Replaces the whole text (select all, erase, type) and commits with Return, the path a user
// takes, so the field's validation and any alert run.
void TestSettingsWindow::typeInto(QLineEdit *field, const QString &text)
{
    // An alert may have left another window active.
    QApplication::setActiveWindow(field->window());
    field->setFocus();
    QTRY_VERIFY(field->hasFocus());
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
}

void TestSettingsWindow::saveScreenshot(const QString &name)
{
    // Screenshots are saved only when QSM_SCREENSHOT_DIR is set; otherwise nothing is written.
    const QString directory = qEnvironmentVariable("QSM_SCREENSHOT_DIR");
    if (!directory.isEmpty())
        QVERIFY(m_controller->window()->grab().save(directory + u'/' + name));
}

void TestSettingsWindow::geometryRules()
{
    using namespace SettingsWindowGeometry;
    // Checkbox at x 24, right field at x 330 and 70 wide: the preview is half of 376.
    QCOMPARE(previewWidth(QRectF(24, 400, 150, 22), QRectF(330, 100, 70, 24)), 188.0);
    // Bottom-up: the bottom edge goes down by 280, the top edge (y + height = 790) stays.
    QCOMPARE(frameGrownDownward(QRectF(100, 300, 460, 490), 280), QRectF(100, 20, 460, 770));
    // Growing by -280 undoes the first growth exactly.
    QCOMPARE(frameGrownDownward(QRectF(100, 20, 460, 770), -280), QRectF(100, 300, 460, 490));
    // x = (460 - 188) / 2 = 136; y = 6 is the gap that previewDisclosure checks between the
    // preview's bottom and the window's bottom.
    QCOMPARE(previewOrigin(QSizeF(460, 770), QSizeF(188, 280)), QPointF(136, 6));
    // The result 240 equals (460 + 20) / 2.
    QCOMPARE(previewCentreX(460, 20), 240.0);
    // 5 points right of the page (136 + 188 - 20), at the preview's centre height (6 + 140).
    QCOMPARE(pageSizeLabelOrigin(QRectF(136, 6, 188, 280), 20), QPointF(309, 146));
}

void TestSettingsWindow::paperListInThePrintersOrder()
{
    QComboBox *popUp = m_controller->pageSizeForLineCountPopUpButton();
    QCOMPARE(itemTitles(popUp), builtInPaperNames());
    QCOMPARE(popUp->currentText(), u"Letter"_qs);

    // Without a stored paper name, "Letter" is shown.
    popUp->setCurrentIndex(popUp->findText(u"A4"_qs));
    Defaults::sharedUserDefaults().remove(
        QString::fromLatin1(Defaults::PaperNameForPageToLineMeasureUserDefaultsKey));
    Defaults::sharedUserDefaults().sync();
    m_controller->syncInterfaceWithUserDefaults();
    QCOMPARE(popUp->currentText(), u"Letter"_qs);
}

// Both options start on, with the whitespace checkbox enabled.
void TestSettingsWindow::characterCountSwitchesItsWhitespaceVariant()
{
    QCheckBox *characters = m_controller->showCharacterCountCheckbox();
    QCheckBox *whitespace = m_controller->showCharacterCountCheckboxIncludingWhitespace();
    QVERIFY(characters->isChecked() && whitespace->isChecked() && whitespace->isEnabled());

    characters->click();
    // Turning characters off stores the whitespace option off at once; the whitespace checkbox
    // shows it only after settle.
    QVERIFY(!Defaults::isShowCharacterCountPreferenceOn());
    QVERIFY(!Defaults::isShowCharacterCountIncludingWhitespacePreferenceOn());
    settle();
    QVERIFY(!whitespace->isChecked());
    QVERIFY(!whitespace->isEnabled());

    // Turning characters back on restores the whitespace option on and enabled.
    characters->click();
    settle();
    QVERIFY(characters->isChecked());
    QVERIFY(whitespace->isChecked());
    QVERIFY(whitespace->isEnabled());

    // The whitespace option can be turned off on its own while the character count stays on.
    whitespace->click();
    QVERIFY(Defaults::isShowCharacterCountPreferenceOn());
    QVERIFY(!Defaults::isShowCharacterCountIncludingWhitespacePreferenceOn());
    settle();
    QVERIFY(characters->isChecked());
    QVERIFY(!whitespace->isChecked());
}

void TestSettingsWindow::paragraphMinimumFollowsTheParagraphStatistics()
{
    QCheckBox *paragraphs = m_controller->showParagraphCountCheckbox();
    QCheckBox *indented = m_controller->showHardIndentParagraphCount();
    QCheckBox *minimum = m_controller->shouldEnforceMinimumNumberOfSentencesForParagraphCountCheckbox();
    QLineEdit *field = m_controller->minNumberOfSentencesRequiredForParagraphCountTextField();
    QSMStepper *stepper = m_controller->minNumberOfSentencesRequiredForParagraphCountStepper();

    // A paragraph statistic shown and no minimum: only the checkbox can be used.
    QVERIFY(minimum->isEnabled() && !minimum->isChecked());
    QVERIFY(!field->isEnabled() && !stepper->isEnabled());

    minimum->click();
    // Checking the box stores 1; a stored 0 means no minimum, as the later steps show.
    QCOMPARE(Defaults::minNumberOfSentencesForParagraphCount(), 1);
    settle();
    QVERIFY(minimum->isChecked() && field->isEnabled() && stepper->isEnabled());
    QCOMPARE(field->text(), u"1"_qs);

    // Hiding one paragraph statistic keeps the minimum; hiding both drops it.
    paragraphs->click();
    settle();
    QCOMPARE(Defaults::minNumberOfSentencesForParagraphCount(), 1);
    QVERIFY(minimum->isChecked() && field->isEnabled());
    indented->click();
    settle();
    QCOMPARE(Defaults::minNumberOfSentencesForParagraphCount(), 0);
    QVERIFY(!minimum->isEnabled() && !minimum->isChecked());
    QVERIFY(!field->isEnabled() && !stepper->isEnabled());
    // Field and stepper are reset to show the 0 as well.
    QCOMPARE(field->text(), u"0"_qs);
    QCOMPARE(stepper->value(), 0.0);

    // Showing one again offers the checkbox, off, with the field and stepper still disabled.
    indented->click();
    settle();
    QVERIFY(minimum->isEnabled() && !minimum->isChecked());
    QVERIFY(!field->isEnabled() && !stepper->isEnabled());

    // The minimum checkbox turned off stores 0.
    minimum->click();
    settle();
    minimum->click();
    QCOMPARE(Defaults::minNumberOfSentencesForParagraphCount(), 0);
    settle();
    QVERIFY(minimum->isEnabled() && !minimum->isChecked() && !field->isEnabled());
}

void TestSettingsWindow::minimumFieldAndStepper()
{
    QCheckBox *minimum = m_controller->shouldEnforceMinimumNumberOfSentencesForParagraphCountCheckbox();
    QLineEdit *field = m_controller->minNumberOfSentencesRequiredForParagraphCountTextField();
    QSMStepper *stepper = m_controller->minNumberOfSentencesRequiredForParagraphCountStepper();
    minimum->click();
    settle();

    // Created before typing so that alerts raised by the field are caught and closed.
    AlertCatcher alerts;
    typeInto(field, u"3"_qs);
    QCOMPARE(Defaults::minNumberOfSentencesForParagraphCount(), 3);
    QCOMPARE(stepper->value(), 3.0);
    QVERIFY(alerts.texts.isEmpty());
    settle();

    struct Case
    {
        QString typed;
        QString left;
    };
    // 0, and a word whose letters the field refuses, leaving it empty.
    for (const Case &refused : {Case{u"0"_qs, u"0"_qs}, Case{u"abc"_qs, QString()}}) {
        typeInto(field, refused.typed);
        // Exactly one alert per refused entry; takeFirst empties both lists for the next case.
        QCOMPARE(alerts.texts.size(), 1);
        QCOMPARE(alerts.texts.takeFirst(), u"Invalid Value"_qs);
        QCOMPARE(
            alerts.informativeTexts.takeFirst(),
            u"The minimum number of sentences per paragraph must be set to a value greater than or equal "
            "to 1. If you want to turn this functionality off, use the checkbox."_qs);
        // After the alert, field, stepper and store all go to 1, not back to the 3 typed before.
        QCOMPARE(field->text(), u"1"_qs);
        QCOMPARE(stepper->value(), 1.0);
        QCOMPARE(Defaults::minNumberOfSentencesForParagraphCount(), 1);
        settle();
    }

    // The stepper: up stores, down to 0 springs back to 1 without an alert.
    QTest::keyClick(stepper, Qt::Key_Up);
    QCOMPARE(field->text(), u"2"_qs);
    QCOMPARE(Defaults::minNumberOfSentencesForParagraphCount(), 2);
    settle();
    // Two steps down from 2 would reach 0; the second step is turned back to 1.
    QTest::keyClick(stepper, Qt::Key_Down);
    QTest::keyClick(stepper, Qt::Key_Down);
    QCOMPARE(stepper->value(), 1.0);
    QCOMPARE(field->text(), u"1"_qs);
    QCOMPARE(Defaults::minNumberOfSentencesForParagraphCount(), 1);
    QVERIFY(alerts.texts.isEmpty());
}

void TestSettingsWindow::marginsThatDoNotFitSpringBack()
{
    InchesDisplayTextField *left = m_controller->leftMarginTextField();
    QSMStepper *leftStepper = m_controller->leftMarginStepper();
    const int beeps = QSMBeep::count();

    // Letter is 8.5 inches wide: 8 + 1 leaves no room.
    typeInto(left, u"8"_qs);
    // A margin that does not fit beeps once and puts field, unit and store back to 1.0.
    QCOMPARE(QSMBeep::count(), beeps + 1);
    QCOMPARE(left->inchesValue(), 1.0);
    QCOMPARE(left->text(), u"1.0 in"_qs);
    QCOMPARE(Defaults::leftMarginForPaperSizeLineMeasuring(), 1.0);

    // 7.4 on the right, then stepping the left from 1.0 to 1.1 covers the paper exactly.
    typeInto(m_controller->rightMarginTextField(), u"7.4"_qs);
    QCOMPARE(Defaults::rightMarginForPaperSizeLineMeasuring(), 7.4);
    QTest::keyClick(leftStepper, Qt::Key_Up);
    // 1.1 + 7.4 = 8.5 leaves no text width, so the step beeps and the stepper stays at 1.0.
    QCOMPARE(QSMBeep::count(), beeps + 2);
    QCOMPARE(leftStepper->value(), 1.0);
    QCOMPARE(Defaults::leftMarginForPaperSizeLineMeasuring(), 1.0);
    // Stepping down still fits.
    QTest::keyClick(leftStepper, Qt::Key_Down);
    // 0.9 + 7.4 = 8.3 leaves 0.2 inches, so this step is stored.
    QCOMPARE(Defaults::leftMarginForPaperSizeLineMeasuring(), 0.9);
    QCOMPARE(left->text(), u"0.9 in"_qs);
}

void TestSettingsWindow::fittingMarginIsStoredWithoutABroadcast()
{
    // preferencesWritten is compared with the broadcast spy: one write is signalled, yet no
    // broadcast follows.
    QSignalSpy written(m_controller.get(), &SettingsWindowController::preferencesWritten);
    typeInto(m_controller->leftMarginTextField(), u"1.25"_qs);
    QCOMPARE(Defaults::leftMarginForPaperSizeLineMeasuring(), 1.25);
    QCOMPARE(m_controller->leftMarginStepper()->value(), 1.25);
    QCOMPARE(m_controller->leftMarginTextField()->text(), u"1.25 in"_qs);
    QCOMPARE(written.count(), 1);
    // The page of the preview: the text starts 90 points from its left edge, 450 wide.
    QCOMPARE(m_controller->pageSizeForMeasuringViewController()->textFrame().x(), 90.0);
    QCOMPARE(m_controller->pageSizeForMeasuringViewController()->textFrame().width(), 450.0);
    QSMTestSupport::deliverOwnBroadcasts();
    QVERIFY(m_broadcasts->isEmpty());
}

void TestSettingsWindow::narrowerPaperTakesItsOwnMargins()
{
    typeInto(m_controller->leftMarginTextField(), u"3"_qs);
    typeInto(m_controller->rightMarginTextField(), u"3"_qs);
    QCOMPARE(Defaults::rightMarginForPaperSizeLineMeasuring(), 3.0);

    // 6 inches of margins do not fit the envelope's 4.125 inches; A4 takes them as they are.
    QSMPaperInfo envelope = QSMPrintSystem::builtInPapers().last();
    QCOMPARE(envelope.ppdName, u"Env10"_qs);
    QComboBox *popUp = m_controller->pageSizeForLineCountPopUpButton();
    const auto choose = [popUp](const QString &name) {
        popUp->setCurrentIndex(popUp->findText(name));
        // setCurrentIndex does not emit activated, so the lambda emits it as a user's choice
        // would.
        Q_EMIT popUp->activated(popUp->currentIndex());
    };
    choose(u"A4"_qs);
    QCOMPARE(Defaults::paperNameForLineMeasuring(), u"A4"_qs);
    QCOMPARE(Defaults::leftMarginForPaperSizeLineMeasuring(), 3.0);
    settle();

    choose(u"Env10"_qs);
    // The paper's own margins are in points; dividing by 72 gives the inches the store holds.
    const double own = envelope.margins.left() / 72.0;
    QCOMPARE(Defaults::paperNameForLineMeasuring(), u"Env10"_qs);
    QCOMPARE(Defaults::leftMarginForPaperSizeLineMeasuring(), own);
    QCOMPARE(Defaults::rightMarginForPaperSizeLineMeasuring(), envelope.margins.right() / 72.0);
    QCOMPARE(m_controller->leftMarginTextField()->inchesValue(), own);
    QCOMPARE(m_controller->rightMarginStepper()->value(), envelope.margins.right() / 72.0);
    settle();
    QCOMPARE(popUp->currentText(), u"Env10"_qs);
    QCOMPARE(m_controller->rightMarginTextField()->text(), u"1.0 in"_qs);
}

void TestSettingsWindow::paperMissingFromTheList()
{
    QComboBox *popUp = m_controller->pageSizeForLineCountPopUpButton();
    // A5 is selected first so that the move to index 0 is visible.
    popUp->setCurrentIndex(popUp->findText(u"A5"_qs));
    QTest::ignoreMessage(QtCriticalMsg, "selected paper not in pop up button list. Error.");
    // An unknown name leaves the list unchanged, selects the first item, logs the critical message
    // expected above and stays stored.
    Defaults::setCurrentPaperNamePreference(u"Foolscap"_qs);
    settle();
    QCOMPARE(itemTitles(popUp), builtInPaperNames());
    QCOMPARE(popUp->currentIndex(), 0);
    QCOMPARE(Defaults::paperNameForLineMeasuring(), u"Foolscap"_qs);
}

void TestSettingsWindow::popUpTitleThatNamesNoPaper()
{
    QComboBox *popUp = m_controller->pageSizeForLineCountPopUpButton();
    popUp->addItem(u"Papyrus"_qs);
    // The extra item names no built-in paper; activating it removes it from the list and leaves
    // Letter stored.
    popUp->setCurrentIndex(popUp->count() - 1);
    Q_EMIT popUp->activated(popUp->currentIndex());
    QCOMPARE(itemTitles(popUp), builtInPaperNames());
    QCOMPARE(Defaults::paperNameForLineMeasuring(), u"Letter"_qs);
}

void TestSettingsWindow::checkboxesFollowTheStoreOnEveryBroadcast()
{
    QCheckBox *period = m_controller->shouldEnforcePeriodForSentencesCountCheckbox();
    QCheckBox *spoken = m_controller->sayWordCountOutloudInWatchFileModeCheckbox();
    QVERIFY(period->isChecked());
    QVERIFY(!spoken->isChecked());

    // The trailing-period option is stored without a broadcast; the next one brings it in.
    Defaults::setShouldEnforceTrailingPeriodForSentencesCount(false);
    Defaults::postPreferencesChangedNotification();
    settle();
    QVERIFY(!period->isChecked());
    // A click writes the store at once, before any settle.
    period->click();
    QVERIFY(Defaults::shouldEnforceTrailingPeriodForSentencesCount());

    spoken->click();
    QVERIFY(Defaults::shouldSayWordCountOutloudOnSaveInWatchFileMode());
    settle();
    QVERIFY(spoken->isChecked());

    QCheckBox *markdown = m_controller->countMarkdownAsPlainTextCheckbox();
    QVERIFY(!markdown->isChecked());
    markdown->click();
    QVERIFY(Defaults::shouldCountMarkdownAsPlainText());
    // The checkbox follows the store as it stands when the broadcast is handled, not the click.
    Defaults::setShouldCountMarkdownAsPlainText(false);
    settle();
    QVERIFY(!markdown->isChecked());

    // Each of these starts checked; a click stores it off, and after settle the checkbox shows
    // off.
    const QList<std::pair<QCheckBox *, bool (*)()>> statistics = {
        {m_controller->showSentencesCountCheckbox(), &Defaults::isShowSentencesCountPreferenceOn},
        {m_controller->showLineCountCheckbox(), &Defaults::isShowLineCountPreferenceOn},
        {m_controller->showHardLineBreakCountCheckbox(), &Defaults::isShowHardLineBreakCountPreferenceOn},
    };
    for (const auto &[checkbox, read] : statistics) {
        checkbox->click();
        QVERIFY2(!read(), qPrintable(checkbox->objectName()));
        settle();
        QVERIFY2(!checkbox->isChecked(), qPrintable(checkbox->objectName()));
    }
}

void TestSettingsWindow::previewDisclosure()
{
    QWidget *window = m_controller->window();
    QToolButton *disclosure = m_controller->previewPageSizeDisclosureButton();
    QWidget *preview = m_controller->pageSizeForMeasuringViewController()->view();
    QLabel *label = m_controller->currentPageSizeDisplayLabel();
    const QRect closed = window->geometry();
    QVERIFY(preview->isHidden() && label->isHidden());
    saveScreenshot(u"settings-sheet.png"_qs);

    disclosure->click();
    // Opening grows the window 280 points downward while its top-left corner stays.
    QCOMPARE(window->geometry(), closed.adjusted(0, 0, 0, 280));
    QVERIFY(preview->isVisible());
    QCOMPARE(preview->height(), 280);
    // Leaves a 6-point gap below the preview, as previewOrigin gives.
    QCOMPARE(preview->geometry().bottom() + 1, window->height() - 6);
    QVERIFY(label->isVisible());
    QCOMPARE(label->text(), u"8.5 x 11.0 inches"_qs);
    // The label sits beside the page, right of its magnified right edge.
    auto *controller = m_controller->pageSizeForMeasuringViewController();
    const double pageRight =
        preview->x() + preview->width() - controller->embeddedTextViewOffsetMagnifiedWidth();
    QCOMPARE(label->x(), int(std::round(pageRight + 5)));
    // The label's bottom edge is at or above the preview's centre line.
    QVERIFY(label->geometry().bottom() < preview->geometry().center().y() + 1);
    // The page is centred in the window.
    QVERIFY(std::abs(preview->x() + controller->mainScrollView()->magnification() * 612 / 2 -
                     window->width() / 2.0) <= 1.5);
    // With 1-inch margins the text frame starts at 72 and is 612 - 144 = 468 wide.
    QCOMPARE(controller->textFrame(), QRectF(72, 0, 468, controller->textFrame().height()));
    saveScreenshot(u"settings-sheet-preview.png"_qs);

    // Another paper while the preview shows.
    QComboBox *popUp = m_controller->pageSizeForLineCountPopUpButton();
    popUp->setCurrentIndex(popUp->findText(u"A5"_qs));
    Q_EMIT popUp->activated(popUp->currentIndex());
    QCOMPARE(label->text(), u"5.833 x 8.264 inches"_qs);

    disclosure->click();
    // Closing restores exactly the geometry from before opening.
    QCOMPARE(window->geometry(), closed);
    QVERIFY(preview->isHidden());
    QVERIFY(label->isHidden());
}

void TestSettingsWindow::backButtonAndEscapeFinish()
{
    // The back button reports finished but leaves the window shown; Escape then reports a second
    // time.
    m_controller->backButton()->click();
    QCOMPARE(m_delegate.finished, QList<SettingsWindowController *>{m_controller.get()});
    QVERIFY(m_controller->window()->isVisible());
    QTest::keyClick(m_controller->window(), Qt::Key_Escape);
    QCOMPARE(m_delegate.finished.size(), 2);
}

void TestSettingsWindow::everyControlHasAnAccessibleName()
{
    // Opens the preview first so that its widgets are shown and get checked too.
    m_controller->previewPageSizeDisclosureButton()->click();
    const auto widgets = m_controller->window()->findChildren<QWidget *>();
    int checked = 0;
    for (QWidget *widget : widgets) {
        const bool control = qobject_cast<QAbstractButton *>(widget) || qobject_cast<QLineEdit *>(widget) ||
                             qobject_cast<QComboBox *>(widget) || qobject_cast<QAbstractSpinBox *>(widget) ||
                             qobject_cast<QLabel *>(widget) || qobject_cast<QAbstractScrollArea *>(widget);
        // Parts of composite controls speak through their owner.
        bool part = false;
        // Walks up to the window; any widget inside a spin box, combo box or scroll area is
        // skipped.
        for (const QWidget *owner = widget->parentWidget(); owner && !owner->isWindow();
             owner = owner->parentWidget())
            part = part || qobject_cast<const QAbstractSpinBox *>(owner) ||
                   qobject_cast<const QComboBox *>(owner) || qobject_cast<const QAbstractScrollArea *>(owner);
        if (!control || part || widget->isHidden() || widget->window() != m_controller->window())
            continue;
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
        QVERIFY(accessible);
        QVERIFY2(
            !accessible->text(QAccessible::Name).isEmpty(),
            qPrintable(widget->objectName() + u' ' + QString::fromLatin1(widget->metaObject()->className())));
        ++checked;
    }
    // At least 25 controls must have been checked, so the loop cannot pass by skipping everything.
    QVERIFY(checked >= 25);
    QCOMPARE(m_controller->leftMarginTextField()->accessibleName(), u"Left margin"_qs);
    QCOMPARE(m_controller->minNumberOfSentencesRequiredForParagraphCountTextField()->accessibleName(),
             u"Minimum number of sentences"_qs);
}

void TestSettingsWindow::anotherProgramsChangesShowInTheOpenSheet()
{
    // The writer program is expected in the same directory as the test binary.
    const QString writer = QCoreApplication::applicationDirPath() + u"/qsm_settings_writer"_qs;
    const auto run = [&writer](const QStringList &arguments) {
        QProcess process;
        process.start(writer, arguments);
        // Success needs a normal exit with code 0, which the writer gives only after its own
        // broadcast has come back; it returns 3 after its 5-second wait and 2 for bad arguments.
        return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit &&
               process.exitCode() == 0;
    };
    QVERIFY(run({u"sentences"_qs, u"off"_qs}));
    // QTRY waits for the open sheet to take in the change made by the other process.
    QTRY_VERIFY(!m_controller->showSentencesCountCheckbox()->isChecked());
    QVERIFY(run({u"minimum"_qs, u"3"_qs}));
    QTRY_COMPARE(m_controller->minNumberOfSentencesRequiredForParagraphCountTextField()->text(), u"3"_qs);
    // A minimum of 3 written from outside also turns the minimum checkbox on.
    QVERIFY(m_controller->shouldEnforceMinimumNumberOfSentencesForParagraphCountCheckbox()->isChecked());
    QVERIFY(run({u"paper"_qs, u"A4"_qs}));
    QTRY_COMPARE(m_controller->pageSizeForLineCountPopUpButton()->currentText(), u"A4"_qs);
}

QTEST_MAIN(TestSettingsWindow)
#include "tst_settings_window.moc"
