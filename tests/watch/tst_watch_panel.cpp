/*
 * Tests the watch panel's layout, both as plain arithmetic in WatchTextFilePanelGeometry and as
 * placed on a real WatchTextFileViewController. Geometry is checked in bottom-up coordinates,
 * where y 0 is the bottom edge; live widgets are converted with QSMBottomUpGeometry::frameOrigin.
 * CountingDelegate records the stop and close requests that the panel's buttons send, and the last
 * test checks when the activity indicator spins.
 */
#include "QSMBottomUpGeometry.h"
#include "WatchTextFilePanelGeometry.h"
#include "WatchTextFileViewController.h"

#include <QTest>

using namespace WatchTextFilePanelGeometry;

namespace {

// Counts close and stop requests. Returning null means no popover is offered for resizing.
class CountingDelegate : public WatchTextFileViewControllerDelegate
{
public:
    int closes = 0;
    int stops = 0;
    void watchTextFileViewControllerRequestedClose(WatchTextFileViewController *) override { ++closes; }
    void watchTextFileViewControllerRequestedStop(WatchTextFileViewController *) override { ++stops; }
    QSMPopover *popoverFromPresenterForAutoResizeOrNil(WatchTextFileViewController *) override
    {
        return nullptr;
    }
};

} // namespace

class TestWatchPanel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void layoutInBottomUpCoordinates()
    {
        Controls controls;
        controls.stopButton = {100, 30};
        controls.closeButton = {20, 20};
        controls.titleLabel = {80, 17};
        controls.horizontalLineHeight = 1;
        controls.activityIndicator = {6, 0, 16, 16};
        controls.statisticsViewHeight = 140;
        const Frames frames = layout({250, 200}, controls);
        // The stop button is centred at the bottom: (250 − 100) / 2 = 75, at y 0.
        QCOMPARE(frames.stopButton, QRectF(75, 0, 100, 30));
        // Two points past the right edge, three past the top.
        QCOMPARE(frames.closeButton, QRectF(232, 183, 20, 20));
        // Centre y one below the close button's (193 - 1), origin 183.5 rounded down.
        QCOMPARE(frames.titleLabel, QRectF(85, 183, 80, 17));
        // From the unrounded title origin: 183.5 - 2 + 1, rounded down.
        QCOMPARE(frames.horizontalLine, QRectF(0, 182, 250, 1));
        // The indicator keeps its x of 6 and its size, and shares the title's origin y of 183.
        QCOMPARE(frames.activityIndicator, QRectF(6, 183, 16, 16));
        // The figures span the full width and start at 29, one below the stop button's top at 30,
        // so the two overlap by one point.
        QCOMPARE(frames.statisticsView, QRectF(0, 29, 250, 140));
    }

    // Each row gives label widths and hidden flags for a panel 250 wide. A visible label at least
    // as wide as the panel sets the width to its own width plus 10, so 300 gives 310 and 250 gives
    // 260. A narrower label (249) or a hidden one (400) leaves 250. Of several wide labels the
    // last wins, so 280 after 300 gives 290.
    void sizingToTheLabels_data()
    {
        QTest::addColumn<QList<double>>("widths");
        QTest::addColumn<QList<bool>>("hidden");
        QTest::addColumn<double>("expectedWidth");
        QTest::newRow("a wider visible label")
            << QList<double>{120, 300} << QList<bool>{false, false} << 310.0;
        QTest::newRow("as wide as the panel") << QList<double>{250} << QList<bool>{false} << 260.0;
        QTest::newRow("hidden and narrower labels")
            << QList<double>{400, 249} << QList<bool>{true, false} << 250.0;
        QTest::newRow("the last wide label wins")
            << QList<double>{300, 280} << QList<bool>{false, false} << 290.0;
    }

    void sizingToTheLabels()
    {
        QFETCH(QList<double>, widths);
        QFETCH(QList<bool>, hidden);
        QFETCH(double, expectedWidth);
        QList<Label> labels;
        for (qsizetype index = 0; index < widths.size(); ++index)
            labels.append({widths.at(index), hidden.at(index)});
        // The height is the three parts added together, 30 + 140 + 20 = 190, whatever the labels
        // are.
        QCOMPARE(fittingSize(250, labels, 30, 140, 20), QSizeF(expectedWidth, 190));
        // Half of 311 is 155.5, and the expected centre is 155.
        QCOMPARE(labelCentreX(311), 155.0);
    }

    void panelPlacesItsControlsAndReportsItsButtons()
    {
        CountingDelegate delegate;
        // The close button is hidden on purpose, to check that the other controls still hang from
        // its frame.
        WatchTextFileViewController panel(false);
        panel.setDelegate(&delegate);
        panel.setShowsCloseButton(false);
        QWidget *view = panel.view();
        panel.setTitle(QStringLiteral("essay.txt"));
        view->resize(300, 260);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view));
        QVERIFY(panel.closeButton()->isHidden());

        // The title and the indicator hang from the hidden close button's frame.
        const double closeCentre =
            QSMBottomUpGeometry::frameOrigin(panel.closeButton()).y() + panel.closeButton()->height() / 2.0;
        const double titleCentre =
            QSMBottomUpGeometry::frameOrigin(panel.titleForFileBeingWatchedLabel()).y() +
            panel.titleForFileBeingWatchedLabel()->height() / 2.0;
        // The title's centre sits one point below the close button's centre, within one point for
        // rounding.
        QVERIFY(qAbs(titleCentre - (closeCentre - 1)) <= 1);
        QCOMPARE(QSMBottomUpGeometry::frameOrigin(panel.stopButton()).y(), 0.0);
        // The stop button is centred horizontally, within one point.
        QVERIFY(qAbs(panel.stopButton()->geometry().center().x() - view->width() / 2) <= 1);
        // The figures sit right above the stop button, across the whole panel.
        QWidget *statistics = panel.tallierViewController()->view();
        // The statistics view starts one point below the stop button's top, matching the overlap
        // in the plain layout.
        QCOMPARE(QSMBottomUpGeometry::frameOrigin(statistics).y(), double(panel.stopButton()->height() - 1));
        QCOMPARE(statistics->width(), view->width());

        // Every control can be found by its name.
        QCOMPARE(panel.titleForFileBeingWatchedLabel()->accessibleName(), QStringLiteral("essay.txt"));
        QCOMPARE(panel.stopButton()->accessibleName(), QStringLiteral("Stop Watching"));
        QCOMPARE(panel.closeButton()->accessibleName(), QStringLiteral("Close"));
        // The indicator's name is only checked to be non-empty.
        QVERIFY(!panel.activityIndicator()->accessibleName().isEmpty());

        const QRect before = panel.stopButton()->geometry();
        QTest::mouseClick(panel.stopButton(), Qt::LeftButton);
        QCOMPARE(delegate.stops, 1);
        QCOMPARE(delegate.closes, 0);
        // Clicking stop neither moves the button nor clears the title.
        QCOMPARE(panel.stopButton()->geometry(), before);
        QCOMPARE(panel.title(), QStringLiteral("essay.txt"));
        // Calling the close action directly still reaches the delegate, even though the button is
        // hidden.
        panel.closeButtonAction();
        QCOMPARE(delegate.closes, 1);
    }

    void activityIndicatorFollowsTheCount()
    {
        // A panel built with true spins its indicator whenever its own tallier is counting.
        WatchTextFileViewController synced(true);
        synced.view();
        synced.tallierViewController()->setIsAsyncCountOperationInProgress(true);
        QVERIFY(synced.activityIndicator()->isAnimating());
        synced.tallierViewController()->setIsAsyncCountOperationInProgress(false);
        QVERIFY(!synced.activityIndicator()->isAnimating());

        // In a panel built with false, the tallier's progress does not spin the indicator; only
        // setSpinActivityIndicator does.
        WatchTextFileViewController mirrored(false);
        mirrored.view();
        mirrored.tallierViewController()->setIsAsyncCountOperationInProgress(true);
        QVERIFY(!mirrored.activityIndicator()->isAnimating());
        mirrored.setSpinActivityIndicator(true);
        QVERIFY(mirrored.activityIndicator()->isAnimating());
    }
};

QTEST_MAIN(TestWatchPanel)
#include "tst_watch_panel.moc"
