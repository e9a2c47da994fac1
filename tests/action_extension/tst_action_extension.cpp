/*
 * Tests of the action extension's view controller and of the host that loads it as a plug-in, run
 * on a private session bus. init empties the preferences store before every test; a test then
 * chooses which labels show through the preference setters and builds an Extension, which attaches
 * a context to a controller, loads its view and lets the event loop run the count. Layout checks
 * read positions in the controller's bottom-up frames, where y grows upward from the parent's
 * bottom edge. The host tests load the built plug-in and drive its popup, while the placement test
 * calls popupPosition on its own.
 */
#include "ActionViewController.h"
#include "QSMExtensionHost.h"
#include "QSMExtensionText.h"
#include "QSMPrivateSessionBus.h"
#include "QSMTestSupport.h"
#include "QSMUserDefaultsController.h"

#include <QApplication>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

namespace {

using Preferences = QSMUserDefaultsController;

// Only the word count, the sentences and the lines are shown. The first launch is over, so that
// the extension does not write its values over these.
void showThreeLabels()
{
    Preferences::configureUserDefaultsOnApplicationLaunch();
    // Every show flag is set explicitly, so the result does not depend on what the launch step
    // wrote.
    Preferences::setShowCharacterCountPreference(false);
    Preferences::setShowSentencesCountPreference(true);
    Preferences::setShowLineCountPreference(true);
    Preferences::setShowHardLineBreakCountPreference(false);
    Preferences::setShowParagraphCountPreference(false);
    Preferences::setShowHardIndentParagraphCountPreference(false);
}

void showOnlyTheWordCount()
{
    // Builds on the three-label setup and turns off two, leaving only the word count.
    showThreeLabels();
    Preferences::setShowSentencesCountPreference(false);
    Preferences::setShowLineCountPreference(false);
}

QSMExtensionItem textItem(const QString &text)
{
    return QSMExtensionItem(QSMExtensionText::fromPlainText(text));
}

// A controller for the request, with its view loaded and its count done.
struct Extension
{
    // The context is attached before the view is loaded, and one pass of the event loop then runs
    // the work that loading posted, so the count is in place when the constructor returns.
    explicit Extension(const QList<QSMExtensionItem> &items) : context(items)
    {
        controller.setExtensionContext(&context);
        controller.extensionView();
        QCoreApplication::processEvents();
    }
    // Declared before the controller, so it is built first and destroyed last, and the pointer the
    // controller holds stays valid for the controller's whole life.
    QSMExtensionContext context;
    ActionViewController controller;
};

QPointF origin(const ActionViewController &controller, const QWidget *widget)
{
    return controller.bottomUpFrames().frameOrigin(widget);
}

// Where the widget sits, read back from Qt's geometry.
QPointF widgetOrigin(const QWidget *widget)
{
    // Turns Qt's top-down y into bottom-up: parent height − y − height; for example, a 17-high
    // label at y 59 in the 84-high container gives 84 − 59 − 17 = 8.
    return {double(widget->x()), double(widget->parentWidget()->height() - widget->y() - widget->height())};
}

} // namespace

class TestActionExtension : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // The file and the in-memory store are both cleared, so every test starts unconfigured.
        QSMTestSupport::resetPreferencesStore();
        Preferences::sharedUserDefaults().clear();
    }

    void creatingTheControllerWritesTheFirstLaunchPreferences()
    {
        // The key is absent before construction and true after it, so constructing the controller
        // is what writes it.
        QVERIFY(!Preferences::sharedUserDefaults().contains(QLatin1String(Preferences::HasAppBeenOpenedKey)));
        ActionViewController controller;
        QVERIFY(Preferences::sharedUserDefaults()
                    .value(QLatin1String(Preferences::HasAppBeenOpenedKey))
                    .toBool());
        QCOMPARE(ActionViewController::nibName(), QStringLiteral("ActionViewController"));
    }

    // Three labels 17 high and 120, 90 and 101 wide in a view 320 wide, a title 22 high and a
    // Done button 32 high.
    void layoutOfThreeLabels()
    {
        showThreeLabels();
        Extension extension({textItem(QStringLiteral("A sentence. Another one."))});
        ActionViewController &controller = extension.controller;
        QCOMPARE(controller.visibleTextfieldsForLayout().size(), 3);
        const QList<QLabel *> labels = controller.visibleTextfieldsForLayout();
        const QList<int> widths{120, 90, 101};
        for (int index = 0; index < 3; ++index)
            labels[index]->resize(widths[index], 17);
        controller.titleLabel()->resize(controller.titleLabel()->width(), 22);
        controller.doneButton()->resize(controller.doneButton()->width(), 32);
        controller.view()->resize(320, controller.view()->height());
        controller.repositionLabels();

        // Height 84 is three labels of 17 plus 11 for each (3 × 28); each x origin centres its
        // label in 320: (320 − 120) / 2 = 100, (320 − 90) / 2 = 115, (320 − 101) / 2 = 109.5.
        QCOMPARE(controller.containerView()->size(), QSize(320, 84));
        QCOMPARE(origin(controller, labels[0]), QPointF(100, 62.5));
        QCOMPARE(origin(controller, labels[1]), QPointF(115, 35.5));
        QCOMPARE(origin(controller, labels[2]), QPointF(109.5, 8.5));
        QCOMPARE(controller.preferredContentSize(), QSizeF(320, 149));
        // The Done button is centred at half of 320 and half of its 32 height, and the container
        // starts at y 32, right on top of the button.
        QCOMPARE(controller.bottomUpFrames().center(controller.doneButton()), QPointF(160, 16));
        QCOMPARE(origin(controller, controller.containerView()), QPointF(0, 32));
        QCOMPARE(origin(controller, controller.lineBottom()), QPointF(0, 31));

        // After the view appears the half-point origins are rounded down to whole points (62.5 to
        // 62, 109.5 to 109), and widgetOrigin confirms that Qt's geometry agrees.
        controller.viewDidAppear();
        QCOMPARE(origin(controller, labels[0]), QPointF(100, 62));
        QCOMPARE(origin(controller, labels[1]), QPointF(115, 35));
        QCOMPARE(origin(controller, labels[2]), QPointF(109, 8));
        QCOMPARE(widgetOrigin(labels[2]), QPointF(109, 8));
        for (const QLabel *label : labels)
            QCOMPARE(label->parentWidget(), controller.containerView());
    }

    void singleLabelSitsTwoPointsAboveTheMiddle()
    {
        showOnlyTheWordCount();
        Extension extension({textItem(QStringLiteral("Words"))});
        ActionViewController &controller = extension.controller;
        QLabel *label = controller.wordCountTextField();
        label->resize(label->width(), 17);
        controller.repositionLabels();
        // One 17-high label plus 11 gives 28; its centre at 16 sits two above the container's
        // middle of 14.
        QCOMPARE(controller.containerView()->height(), 28);
        QCOMPARE(controller.bottomUpFrames().center(label).y(), 16.0);
    }

    void aWideLabelWidensTheView()
    {
        showOnlyTheWordCount();
        Extension extension({textItem(QStringLiteral("Words"))});
        ActionViewController &controller = extension.controller;
        controller.view()->resize(320, controller.view()->height());
        // A label wider than the 320 view makes both the container and the preferred width follow
        // it to 400.
        controller.wordCountTextField()->resize(400, 17);
        controller.repositionLabels();
        QCOMPARE(controller.containerView()->width(), 400);
        QCOMPARE(controller.preferredContentSize().width(), 400.0);
    }

    void aLabelSwitchedOnWhileShownGrowsThePreferredHeight()
    {
        showOnlyTheWordCount();
        Extension extension({textItem(QStringLiteral("One. Two."))});
        ActionViewController &controller = extension.controller;
        const double before = controller.preferredContentSize().height();
        // The change reaches the controller as a broadcast, so the test waits for the label to
        // show rather than checking straight away.
        Preferences::setShowSentencesCountPreference(true);
        QTRY_VERIFY(!controller.numberOfSentecesTextField()->isHidden());
        // Each added label grows the height by its own height plus the same 11 used in the layout
        // test.
        QCOMPARE(controller.preferredContentSize().height(),
                 before + controller.numberOfSentecesTextField()->height() + 11);
    }

    void countsTheHandedOverTextInTheShortStyle_data()
    {
        // The expected text is the short style, a bullet followed by "Words: N".
        QTest::addColumn<QList<QSMExtensionItem>>("items");
        QTest::addColumn<QString>("words");
        QTest::newRow("plain text") << QList<QSMExtensionItem>{textItem(QStringLiteral("three small words"))}
                                    << "\u2022Words: 3";
        // Only the words of the rich text count, not its tags: One, two, three and four give 4.
        QTest::newRow("rich text") << QList<QSMExtensionItem>{QSMExtensionItem(QSMExtensionText::fromHtml(
                                          QStringLiteral("<p>One <b>two</b></p><p>three four</p>")))}
                                   << "\u2022Words: 4";
        QTest::newRow("only the first item counts")
            << QList<QSMExtensionItem>{textItem(QStringLiteral("one")), textItem(QStringLiteral("two more"))}
            << "\u2022Words: 1";
        // An empty list and an item without text both show 0 rather than leaving the label empty.
        QTest::newRow("no item") << QList<QSMExtensionItem>{} << "\u2022Words: 0";
        QTest::newRow("item without text") << QList<QSMExtensionItem>{QSMExtensionItem()} << "\u2022Words: 0";
    }

    void countsTheHandedOverTextInTheShortStyle()
    {
        QFETCH(QList<QSMExtensionItem>, items);
        QFETCH(QString, words);
        Extension extension(items);
        QCOMPARE(extension.controller.wordCountTextField()->text(), words);
    }

    void doneCompletesTheRequestWithoutItems()
    {
        Extension extension({textItem(QStringLiteral("text"))});
        QSignalSpy completed(&extension.context, &QSMExtensionContext::requestCompleted);
        extension.controller.doneButton()->click();
        QCOMPARE(completed.count(), 1);
        // The request is completed exactly once, and with an empty list of items.
        QVERIFY(completed.first().first().value<QList<QSMExtensionItem>>().isEmpty());
        QVERIFY(extension.context.isCompleted());
    }

    void everyControlAndLabelHasAnAccessibleName()
    {
        Extension extension({textItem(QStringLiteral("text"))});
        const QList<QWidget *> widgets = extension.controller.view()->findChildren<QWidget *>();
        QVERIFY(widgets.size() >= 12);
        for (const QWidget *widget : widgets) {
            const auto *label = qobject_cast<const QLabel *>(widget);
            // A label whose accessible name is empty counts as named when its text is not empty.
            const QString name =
                widget->accessibleName().isEmpty() && label ? label->text() : widget->accessibleName();
            QVERIFY2(!name.isEmpty(), widget->metaObject()->className());
        }
    }

    // The host loads the plug-in, shows its view in a popup of the preferred size, and ends the
    // request with Done.
    void hostShowsTheExtensionUntilDone()
    {
        QSMExtensionHost host;
        QString error;
        // The plug-in path comes from the build; the error text is shown if loading fails.
        QVERIFY2(host.loadExtension(QStringLiteral(QSM_ACTION_EXTENSION_PLUGIN), &error), qPrintable(error));
        QSignalSpy finished(&host, &QSMExtensionHost::requestFinished);
        host.presentExtensionForItem(textItem(QStringLiteral("Counted in the popup.")), QPoint(40, 40));
        QVERIFY(host.popup()->isVisible());
        // The popup takes its size from the controller's preferred size, possibly after the event
        // loop has run, hence the retrying comparison.
        QTRY_COMPARE(host.popup()->size(), host.viewController()->preferredContentSize().toSize());
        auto *done = host.popup()->findChild<QPushButton *>();
        QVERIFY(done);
        QTRY_VERIFY(host.popup()->findChild<QLabel *>()->text().size() > 0);
        done->click();
        QTRY_COMPARE(finished.count(), 1);
        QVERIFY(!host.popup()->isVisible());
    }

    void hostRefusesAFileThatIsNotTheExtension()
    {
        QSMExtensionHost host;
        QString error;
        // A path with no file behind it must fail and explain why.
        QVERIFY(!host.loadExtension(QStringLiteral("/nonexistent/QSMActionExtension.so"), &error));
        QVERIFY(!error.isEmpty());
    }

    void popupStaysOnTheScreen_data()
    {
        // The popup is 300 × 150 on a 1000 × 800 screen; with room, it opens 8 right of and 8
        // below the pointer.
        QTest::addColumn<QPoint>("pointer");
        QTest::addColumn<QPoint>("position");
        QTest::newRow("room below and right") << QPoint(100, 100) << QPoint(108, 108);
        // At the right edge x is pulled in to the screen (1000 − 300 = 700), while y stays 8 below
        // the pointer.
        QTest::newRow("right edge") << QPoint(950, 100) << QPoint(700, 108);
        // At the bottom edge the popup goes above the pointer by the same 8: 700 − 150 − 8 = 542.
        QTest::newRow("bottom edge") << QPoint(100, 700) << QPoint(108, 542);
    }

    void popupStaysOnTheScreen()
    {
        QFETCH(QPoint, pointer);
        QFETCH(QPoint, position);
        QCOMPARE(QSMExtensionHost::popupPosition(pointer, QSize(300, 150), QRect(0, 0, 1000, 800)), position);
    }
};

// Starts the private bus before the application, so preference broadcasts stay inside this test.
QSM_TEST_MAIN_ON_PRIVATE_BUS(TestActionExtension)
#include "tst_action_extension.moc"
