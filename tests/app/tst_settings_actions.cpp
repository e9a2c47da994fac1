/*
 * Drives the launched app through its settings sheet. Paper and margin preferences are set before
 * launch, then text is typed until the tallier's line count exceeds one. The sheet is opened with
 * Ctrl+Comma, the left margin is widened and the line count is switched off. The sheet is then
 * closed with its back button and reopened with the settings button, which must give back the same
 * controller with the box still unchecked. Figures are read from label text, so each step polls
 * with QTRY until the label catches up.
 */
#include "AppDelegate.h"
#include "MainAppViewController.h"
#include "QSMAppResources.h"
#include "QSMTestSupport.h"
#include "QSMUserDefaultsController.h"
#include "SettingsWindowController.h"
#include "TallierViewController.h"

#include <QMainWindow>
#include <QTextEdit>
#include <QtTest>

// The settings sheet as the main window opens and closes it, and the figures that follow it.
class TestSettingsActions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void shortcutAndButtonOpenOneSheetThatFiguresFollow();
};

void TestSettingsActions::initTestCase()
{
    QSMTestSupport::resetPreferencesStore();
    QSMAppResources::initialize();
    QCoreApplication::setOrganizationName(QStringLiteral("InkhollowTest"));
    QCoreApplication::setApplicationName(QStringLiteral("QuillsumSettingsTest"));
}

void TestSettingsActions::shortcutAndButtonOpenOneSheetThatFiguresFollow()
{
    AppDelegate delegate;
    // These are set before applicationDidFinishLaunching, so the main window and its tallier start
    // from Letter paper with one-inch margins.
    QSMUserDefaultsController::setCurrentPaperNamePreference(QStringLiteral("Letter"));
    QSMUserDefaultsController::setLeftMarginForPaperSizeLineMeasuring(1.0);
    QSMUserDefaultsController::setRightMarginForPaperSizeLineMeasuring(1.0);
    delegate.applicationDidFinishLaunching();
    QMainWindow *window = delegate.window();
    QVERIFY(QTest::qWaitForWindowActive(window));
    MainAppViewController *main = delegate.mainAppViewController();
    QVERIFY(main->settingsButton()->isEnabled());
    // No settings controller exists before the sheet is first opened, so the pointer taken after
    // the shortcut proves the shortcut made it.
    QVERIFY(!main->settingsWindowController());

    QString paragraph;
    // Forty copies of the sentence make one long paragraph, so at one-inch margins it takes more
    // than one line.
    for (int i = 0; i < 40; ++i)
        paragraph += QStringLiteral("Lorem ipsum dolor sit amet, consectetur adipiscing elit. ");
    main->textView()->setPlainText(paragraph);
    // The last word of a label is its figure.
    const auto count = [](const QLabel *label) { return label->text().section(u' ', -1).toInt(); };
    QLabel *lines = main->tallierViewController()->numberOfLinesTextField();
    // The count may update after the text is set, so it is polled; the figure then read is the
    // baseline for the margin change.
    QTRY_VERIFY(count(lines) > 1);
    const int linesOnWidePage = count(lines);

    // Right after the shortcut the controller must exist, and its sheet becomes visible with the
    // main window as its parent.
    QTest::keyClick(window, Qt::Key_Comma, Qt::ControlModifier);
    SettingsWindowController *settings = main->settingsWindowController();
    QVERIFY(settings);
    QTRY_VERIFY(settings->window()->isVisible());
    QCOMPARE(settings->parentWindow(), window);
    // The page popup shows the Letter preference set before launch.
    QTRY_COMPARE(settings->pageSizeForLineCountPopUpButton()->currentText(), QStringLiteral("Letter"));

    // A wider margin, stored without a broadcast, gives the typed text more lines at once.
    InchesDisplayTextField *left = settings->leftMarginTextField();
    // The sheet's window is made active so that the focus request on the margin field takes
    // effect.
    QApplication::setActiveWindow(settings->window());
    left->setFocus();
    QTRY_VERIFY(left->hasFocus());
    // Selecting all first makes the typed 3 replace the old value instead of adding to it; Return
    // commits it, and the stored preference then reads 3.0.
    left->selectAll();
    QTest::keyClicks(left, QStringLiteral("3"));
    QTest::keyClick(left, Qt::Key_Return);
    QCOMPARE(QSMUserDefaultsController::leftMarginForPaperSizeLineMeasuring(), 3.0);
    // With three inches on the left instead of one, the text column is narrower and holds fewer
    // words per line, so the count rises above the baseline.
    QTRY_VERIFY(count(lines) > linesOnWidePage);

    // A statistic switched off leaves the panel through the broadcast.
    settings->showLineCountCheckbox()->click();
    QTRY_VERIFY(!lines->isVisible());

    // Closing hides the sheet and clears its parent; reopening from the button reuses the same
    // controller, and the unchecked box shows the switched-off statistic was kept.
    settings->backButton()->click();
    QVERIFY(!settings->window()->isVisible());
    QVERIFY(!settings->parentWindow());
    main->settingsButton()->click();
    QCOMPARE(main->settingsWindowController(), settings);
    QTRY_VERIFY(settings->window()->isVisible());
    QVERIFY(!settings->showLineCountCheckbox()->isChecked());
    settings->backButton()->click();
}

QTEST_MAIN(TestSettingsActions)
#include "tst_settings_actions.moc"
