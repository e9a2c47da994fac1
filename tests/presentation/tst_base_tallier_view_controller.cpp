/*
 * Tests how the base panel lays out its eight count labels. Each label has a tag and a place in
 * outlet order, and six preferences decide which labels are visible. Visible labels are sorted by
 * tag and take the positions captured when the view loaded, slot by slot, so hidden labels give up
 * their slots to the ones that follow. A preference change reaches the panel only after its
 * broadcast comes back over the distributed notification center, so every change waits for the
 * number of broadcasts it posts. A recording delegate captures which layout callbacks arrive and
 * in what order.
 */
#include "BaseTallierViewController.h"
#include "QSMBottomUpGeometry.h"
#include "QSMDistributedNotificationCenter.h"
#include "QSMTestSupport.h"
#include "QSMUserDefaultsController.h"
#include "QSMWidgetTag.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <memory>

using Defaults = QSMUserDefaultsController;
// Lets a std::function be stored in a QVariant, as the change column of the data-driven test
// needs.
Q_DECLARE_METATYPE(std::function<void()>)

namespace {

// Records the delegate calls in the order they come.
class RecordingDelegate : public TallierViewControllerLayoutDelegate
{
public:
    // Passing false makes the panel see the optional count callback as not implemented, so a test
    // can check that the call is then skipped.
    explicit RecordingDelegate(bool implementsOptional = true) : m_implementsOptional(implementsOptional) {}
    void tallierViewControllerDidRelayoutLabels() override { calls << QStringLiteral("relayout"); }
    bool respondsToTallierViewControllerDidChangeVisibleLabelsCount() const override
    {
        return m_implementsOptional;
    }
    void tallierViewControllerDidChangeVisibleLabelsCount() override { calls << QStringLiteral("count"); }
    // Returns the calls made since the last take and clears them, so each check sees only the
    // calls of the step just before it.
    QStringList takeCalls() { return std::exchange(calls, {}); }
    QStringList calls;

private:
    bool m_implementsOptional;
};

// The frame origin as QSMBottomUpGeometry reports it: y is counted from the parent's bottom edge.
// Example: a 17-high label whose top is at 0 in a 200-high view gives y = 200 - 0 - 17 = 183.
QPoint bottomUp(const QWidget *widget)
{
    return QSMBottomUpGeometry::frameOrigin(widget).toPoint();
}

} // namespace

class BaseTallierViewControllerTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QSignalSpy> m_broadcasts;

    // Changes preferences and waits until every broadcast they post has come back over the bus.
    void changePreferences(const std::function<void()> &change, int broadcasts)
    {
        // Clearing first makes the count reflect only this change. QTRY_COMPARE runs the event
        // loop until the count matches or the wait times out.
        m_broadcasts->clear();
        change();
        QTRY_COMPARE(m_broadcasts->count(), broadcasts);
    }

    void switchEverythingOn()
    {
        // init expects six broadcasts even when earlier tests already left these values on, so
        // each setter call posts one broadcast whether or not the value changes.
        changePreferences(
            [] {
                Defaults::setShowCharacterCountPreference(true);
                Defaults::setShowSentencesCountPreference(true);
                Defaults::setShowLineCountPreference(true);
                Defaults::setShowHardLineBreakCountPreference(true);
                Defaults::setShowParagraphCountPreference(true);
                Defaults::setShowHardIndentParagraphCountPreference(true);
            },
            6);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Starts from an empty store so the defaults registered at launch apply.
        QSMTestSupport::resetPreferencesStore();
        Defaults::configureUserDefaultsOnApplicationLaunch();
        // One spy serves the whole run and is cleared before each change.
        m_broadcasts = std::make_unique<QSignalSpy>(QSMDistributedNotificationCenter::defaultCenter(),
                                                    &QSMDistributedNotificationCenter::preferencesChanged);
    }

    void init() { switchEverythingOn(); }

    void defaultViewHasEightTaggedLabelsInOutletOrder()
    {
        BaseTallierViewController panel;
        QWidget *view = panel.view();
        QVERIFY(view);
        // With no view set, view() builds one of its own with all eight labels.
        QCOMPARE(panel.allTextfieldsForLayout().size(), 8);
        const QList<QLabel *> outlets = {panel.wordCountTextField(),
                                         panel.characterCountTextField(),
                                         panel.characterCountTextFieldIncludingWhiteSpace(),
                                         panel.numberOfSentecesTextField(),
                                         panel.numberOfLinesTextField(),
                                         panel.numberOfHardLineBreaksTextField(),
                                         panel.numberOfParagraphsTextField(),
                                         panel.numberOfIndentedParagraphsTextField()};
        QCOMPARE(panel.allTextfieldsForLayout(), outlets);
        int previousTag = -1;
        int previousTop = -1;
        for (QLabel *label : outlets) {
            QCOMPARE(label->parentWidget(), view);
            // Tags and vertical positions both rise in outlet order; label->y() is Qt's usual
            // top-down coordinate.
            QVERIFY(QSMExtension::tag(label) > previousTag);
            QVERIFY(label->y() > previousTop);
            previousTag = QSMExtension::tag(label);
            previousTop = label->y();
        }
    }

    void allVisibleAtLoadSitAtTheirCapturedPositions()
    {
        BaseTallierViewController panel;
        RecordingDelegate delegate;
        panel.setLayoutDelegate(&delegate);
        panel.view();
        // init switched everything on, so no label is hidden at load.
        QCOMPARE(panel.visibleTextfieldsForLayout(), panel.allTextfieldsForLayout());
        for (int index = 0; index < 8; ++index)
            QCOMPARE(QSMBottomUpGeometry::frameOrigin(panel.allTextfieldsForLayout().at(index)),
                     panel.labelPositions().at(index));
        // Loading lays the labels out once; the visible count does not change, so only a relayout
        // is reported.
        QCOMPARE(delegate.takeCalls(), QStringList{QStringLiteral("relayout")});
    }

    void hiddenLabelsGiveTheirSlotsToTheFollowingOnes()
    {
        BaseTallierViewController panel;
        RecordingDelegate delegate;
        panel.setLayoutDelegate(&delegate);
        panel.view();
        const QList<QLabel *> all = panel.allTextfieldsForLayout();
        const QList<QPointF> captured = panel.labelPositions();
        delegate.takeCalls();

        // Hiding the sentence label, at outlet index 3, moves labels 4 to 7 up one slot each:
        // index 4 takes captured position 3, and so on, while labels 0 to 2 keep their positions.
        changePreferences([] { Defaults::setShowSentencesCountPreference(false); }, 1);
        QVERIFY(panel.numberOfSentecesTextField()->isHidden());
        QCOMPARE(panel.visibleTextfieldsForLayout().size(), 7);
        for (int index = 4; index < 8; ++index)
            QCOMPARE(QSMBottomUpGeometry::frameOrigin(all.at(index)), captured.at(index - 1));
        // One broadcast produces relayout, then the count change, then a second relayout.
        QCOMPARE(delegate.takeCalls(), (QStringList{QStringLiteral("relayout"), QStringLiteral("count"),
                                                    QStringLiteral("relayout")}));

        // Back on, the sentence label returns to its place by tag, not to the end.
        changePreferences([] { Defaults::setShowSentencesCountPreference(true); }, 1);
        QCOMPARE(panel.visibleTextfieldsForLayout(), all);
        for (int index = 0; index < 8; ++index)
            QCOMPARE(QSMBottomUpGeometry::frameOrigin(all.at(index)), captured.at(index));
        QCOMPARE(delegate.takeCalls(), (QStringList{QStringLiteral("relayout"), QStringLiteral("count"),
                                                    QStringLiteral("relayout")}));
    }

    void visibilityFollowsThePreferences_data()
    {
        QTest::addColumn<std::function<void()>>("change");
        QTest::addColumn<int>("broadcasts");
        QTest::addColumn<QList<int>>("hiddenOutlets");
        // hiddenOutlets holds indices in outlet order. Switching characters off hides index 1 and
        // also index 2, the whitespace label, although its own preference stays on.
        QTest::newRow("characters off hides both character labels")
            << std::function<void()>([] { Defaults::setShowCharacterCountPreference(false); }) << 1
            << QList<int>{1, 2};
        QTest::newRow("characters off, whitespace on again") << std::function<void()>([] {
            Defaults::setShowCharacterCountPreference(false);
            Defaults::setShowCharacterCountIncludingWhitespacePreference(true);
        }) << 2 << QList<int>{1, 2};
        QTest::newRow("whitespace off") << std::function<void()>([] {
            Defaults::setShowCharacterCountIncludingWhitespacePreference(false);
        }) << 1 << QList<int>{2};
        QTest::newRow("lines off") << std::function<void()>([] {
            Defaults::setShowLineCountPreference(false);
        }) << 1 << QList<int>{4};
        QTest::newRow("hard line breaks off")
            << std::function<void()>([] { Defaults::setShowHardLineBreakCountPreference(false); }) << 1
            << QList<int>{5};
        QTest::newRow("paragraphs off")
            << std::function<void()>([] { Defaults::setShowParagraphCountPreference(false); }) << 1
            << QList<int>{6};
        QTest::newRow("indented paragraphs off")
            << std::function<void()>([] { Defaults::setShowHardIndentParagraphCountPreference(false); }) << 1
            << QList<int>{7};
    }

    void visibilityFollowsThePreferences()
    {
        QFETCH(std::function<void()>, change);
        QFETCH(int, broadcasts);
        QFETCH(QList<int>, hiddenOutlets);
        BaseTallierViewController panel;
        panel.view();
        changePreferences(change, broadcasts);
        const QList<QLabel *> all = panel.allTextfieldsForLayout();
        for (int index = 0; index < 8; ++index)
            QCOMPARE(all.at(index)->isHidden(), hiddenOutlets.contains(index));
        // The visible list shrinks by exactly the number of hidden labels.
        QCOMPARE(panel.visibleTextfieldsForLayout().size(), 8 - hiddenOutlets.size());
    }

    void broadcastThatChangesNothingRelaysOutTwice()
    {
        BaseTallierViewController panel;
        RecordingDelegate delegate;
        panel.setLayoutDelegate(&delegate);
        panel.view();
        delegate.takeCalls();
        changePreferences([] { Defaults::postPreferencesChangedNotification(); }, 1);
        // The visible count did not change, so only the two relayouts arrive and no count call.
        QCOMPARE(delegate.takeCalls(), (QStringList{QStringLiteral("relayout"), QStringLiteral("relayout")}));
    }

    void optionalDelegateCallNeedsTheDelegateToImplementIt()
    {
        BaseTallierViewController panel;
        RecordingDelegate delegate(false);
        panel.setLayoutDelegate(&delegate);
        panel.view();
        delegate.takeCalls();
        changePreferences([] { Defaults::setShowLineCountPreference(false); }, 1);
        // Hiding the line label changes the visible count, but the delegate's check returns false,
        // so only the two relayouts arrive.
        QCOMPARE(delegate.takeCalls(), (QStringList{QStringLiteral("relayout"), QStringLiteral("relayout")}));
    }

    void tagsDecideTheLayoutOrder()
    {
        BaseTallierViewController panel;
        panel.view();
        // Put the paragraphs label first: a broadcast re-sorts the visible list by tag.
        QSMExtension::setTag(panel.numberOfParagraphsTextField(), -1);
        changePreferences([] { Defaults::postPreferencesChangedNotification(); }, 1);
        QCOMPARE(panel.visibleTextfieldsForLayout().first(), panel.numberOfParagraphsTextField());
        // After the re-sort the paragraph label also takes the first captured position.
        QCOMPARE(QSMBottomUpGeometry::frameOrigin(panel.numberOfParagraphsTextField()),
                 panel.labelPositions().first());
    }

    // A host's own view: 300 x 200 with three visible labels 120, 90 and 101 points wide and 17
    // high, stacked from the top, then fitted.
    void stackAndFitWithTheHostsView()
    {
        // Five preferences off, each with one broadcast, leaves words (0), characters (1) and
        // sentences (3) visible.
        changePreferences(
            [] {
                Defaults::setShowCharacterCountIncludingWhitespacePreference(false);
                Defaults::setShowLineCountPreference(false);
                Defaults::setShowHardLineBreakCountPreference(false);
                Defaults::setShowParagraphCountPreference(false);
                Defaults::setShowHardIndentParagraphCountPreference(false);
            },
            5);
        auto *view = new QWidget();
        view->resize(300, 200);
        std::array<QLabel *, 8> labels{};
        // The 40-wide labels are the ones that end up hidden; the widths of the visible ones give
        // the centred x values below.
        const int widths[8] = {120, 90, 40, 101, 40, 40, 40, 40};
        for (int index = 0; index < 8; ++index) {
            labels[size_t(index)] = new QLabel(view);
            labels[size_t(index)]->setGeometry(10, 10 + 20 * index, widths[index], 17);
            QSMExtension::setTag(labels[size_t(index)], index);
        }
        BaseTallierViewController panel;
        panel.setView(view);
        panel.setWordCountTextField(labels[0]);
        panel.setCharacterCountTextField(labels[1]);
        panel.setCharacterCountTextFieldIncludingWhiteSpace(labels[2]);
        panel.setNumberOfSentecesTextField(labels[3]);
        panel.setNumberOfLinesTextField(labels[4]);
        panel.setNumberOfHardLineBreaksTextField(labels[5]);
        panel.setNumberOfParagraphsTextField(labels[6]);
        panel.setNumberOfIndentedParagraphsTextField(labels[7]);
        panel.setLabelPositionPolicy(1);
        QCOMPARE(panel.view(), view);

        QCOMPARE(panel.visibleTextfieldsForLayout(), (QList<QLabel *>{labels[0], labels[1], labels[3]}));
        // Each visible label is centred horizontally and stacked from the top: x = (300 - 120) / 2
        // = 90, y = 200 - 0 - 17 = 183. Label 1 gets (300 - 90) / 2 = 105 and 183 - 28 = 155.
        // Label 3 gets (300 - 101) / 2, rounded down to 99, and 155 - 28 = 127.
        QCOMPARE(bottomUp(labels[0]), QPoint(90, 183));
        QCOMPARE(bottomUp(labels[1]), QPoint(105, 155));
        QCOMPARE(bottomUp(labels[3]), QPoint(99, 127));
        QCOMPARE(labels[0]->geometry(), QRect(90, 0, 120, 17));

        RecordingDelegate delegate;
        panel.setLayoutDelegate(&delegate);
        panel.adjustViewHeightToFitVisibleLabels();
        // Fitting moves the stack so the lowest label sits 5 above the bottom, at 5, 33 and 61.
        // The height then ends at the top of the highest label: 61 + 17 = 78.
        QCOMPARE(view->size(), QSize(300, 78));
        QCOMPARE(bottomUp(labels[0]).y(), 61);
        QCOMPARE(bottomUp(labels[1]).y(), 33);
        QCOMPARE(bottomUp(labels[3]).y(), 5);
        QCOMPARE(delegate.takeCalls(), QStringList{QStringLiteral("relayout")});
        // A second fit with nothing to change keeps the size and reports no relayout.
        panel.adjustViewHeightToFitVisibleLabels();
        QCOMPARE(view->size(), QSize(300, 78));
        QVERIFY(delegate.takeCalls().isEmpty());

        // Resizing the shown view by other means lays the stack out again.
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view));
        delegate.takeCalls();
        view->resize(300, 120);
        // The stack stays anchored at the top: with the height now 120, label 0 moves to 120 - 0 -
        // 17 = 103 from the bottom, and its top is still at 0.
        QTRY_COMPARE(bottomUp(labels[0]), QPoint(90, 103));
        QCOMPARE(labels[0]->y(), 0);
        QCOMPARE(delegate.takeCalls(), QStringList{QStringLiteral("relayout")});
        delete view;
    }

    void fittingAPanelWithoutLabelsOrDelegate()
    {
        changePreferences(
            [] {
                Defaults::setShowCharacterCountPreference(false);
                Defaults::setShowSentencesCountPreference(false);
                Defaults::setShowLineCountPreference(false);
                Defaults::setShowHardLineBreakCountPreference(false);
                Defaults::setShowParagraphCountPreference(false);
                Defaults::setShowHardIndentParagraphCountPreference(false);
            },
            6);
        BaseTallierViewController panel;
        panel.setLabelPositionPolicy(1);
        QWidget *view = panel.view();
        // With all six preferences off only the word label is visible; none of the six preferences
        // hides it.
        QCOMPARE(panel.visibleTextfieldsForLayout(), QList<QLabel *>{panel.wordCountTextField()});
        // One 17-point label settles at 17 + 5.
        panel.adjustViewHeightToFitVisibleLabels();
        QCOMPARE(view->height(), 22);
        QCOMPARE(bottomUp(panel.wordCountTextField()).y(), 5);
    }
};

QTEST_MAIN(BaseTallierViewControllerTest)
#include "tst_base_tallier_view_controller.moc"
