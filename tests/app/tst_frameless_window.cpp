/*
 * Tests the window frame that replaces the system title bar on a QMainWindow. One case pins down
 * the static resizeEdges hit test for a 400 by 300 window. Another checks that attaching the frame
 * makes the window frameless and places the kit's title bar with named, working buttons at the
 * start of the menu bar. A third sends synthetic mouse events to check that the frame resizes the
 * window from its corner and drags it from empty menu-bar space, and that a double click there
 * maximizes it.
 */
#include "QSMFramelessWindowFrame.h"

#include <KPTitleBarKit/KPTitleBarKit.h>

#include <functional>

#include <QAccessible>
#include <QMainWindow>
#include <QMenuBar>
#include <QTest>

class FramelessWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void resizeBandAlongTheEdges_data();
    void resizeBandAlongTheEdges();
    void windowGetsTheKitsBarAndButtons();
    void edgesResizeAndTheMenuBarMovesTheWindow();
};

void FramelessWindowTest::resizeBandAlongTheEdges_data()
{
    // Each row pairs a point in window coordinates with the Qt::Edges mask expected for it, stored
    // as an int so rows can hold combined masks.
    QTest::addColumn<QPoint>("position");
    QTest::addColumn<int>("edges");
    QTest::newRow("inside") << QPoint(200, 150) << 0;
    QTest::newRow("left") << QPoint(0, 150) << int(Qt::LeftEdge);
    QTest::newRow("right") << QPoint(396, 150) << int(Qt::RightEdge);
    // These rows bound the band: column 0 and column 396 (four pixels in from the last column,
    // 399) are edges, but column 5 is not. Column 400 lies outside the 400-pixel width and gives
    // no edge at all.
    QTest::newRow("just inside the band") << QPoint(5, 150) << 0;
    QTest::newRow("bottom right") << QPoint(399, 299) << int(Qt::RightEdge | Qt::BottomEdge);
    QTest::newRow("top left") << QPoint(2, 1) << int(Qt::LeftEdge | Qt::TopEdge);
    QTest::newRow("outside") << QPoint(400, 150) << 0;
}

void FramelessWindowTest::resizeBandAlongTheEdges()
{
    QFETCH(QPoint, position);
    QFETCH(int, edges);
    QCOMPARE(int(QSMFramelessWindowFrame::resizeEdges(position, QSize(400, 300))), edges);
}

void FramelessWindowTest::windowGetsTheKitsBarAndButtons()
{
    QMainWindow window;
    window.menuBar()->addMenu(QStringLiteral("&File"));
    // The frame is parented to the window, so it is destroyed with the stack-allocated window at
    // the end of the test.
    auto *frame = new QSMFramelessWindowFrame(&window);
    QVERIFY(window.windowFlags() & Qt::FramelessWindowHint);
    KPTitleBar *bar = frame->titleBar();
    QVERIFY(bar);
    QVERIFY(bar->alreadyAwokenFromNib());
    QVERIFY(bar->allowsDoubleClickToZoom());
    QCOMPARE(bar->closeButton()->accessibleName(), QStringLiteral("Close"));
    QCOMPARE(bar->minimizeButton()->accessibleName(), QStringLiteral("Minimize"));
    QCOMPARE(bar->maxButton()->accessibleName(), QStringLiteral("Zoom"));
    QVERIFY(!bar->closeButton()->image().isNull());

    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The bar sits at the start of the menu bar, left of its first menu.
    const QRect barArea(bar->mapTo(&window, QPoint()), bar->size());
    const QRect menuBarArea(window.menuBar()->mapTo(&window, QPoint()), window.menuBar()->size());
    QVERIFY(bar->isVisible());
    QCOMPARE(barArea.topLeft(), menuBarArea.topLeft());
    // The bar's right edge must lie left of the first menu's action, so the two do not overlap.
    QVERIFY(
        barArea.right() <
        window.menuBar()
            ->mapTo(&window, window.menuBar()->actionGeometry(window.menuBar()->actions().first()).topLeft())
            .x());
    // A screen reader walking down from the window reaches the three buttons.
    QStringList buttons;
    // A std::function rather than a plain lambda, because the lambda calls itself through walk for
    // each child.
    const std::function<void(QAccessibleInterface *)> walk = [&](QAccessibleInterface *node) {
        // Invisible buttons are skipped, so the check only passes if the three buttons can
        // actually be reached, not just exist in the tree.
        if (node->role() == QAccessible::Button && !node->state().invisible)
            buttons << node->text(QAccessible::Name);
        for (int i = 0; i < node->childCount(); ++i)
            if (QAccessibleInterface *child = node->child(i))
                walk(child);
    };
    walk(QAccessible::queryAccessibleInterface(&window));
    QVERIFY2(buttons.contains(QStringLiteral("Close")) && buttons.contains(QStringLiteral("Minimize")) &&
                 buttons.contains(QStringLiteral("Zoom")),
             qPrintable(buttons.join(u", ")));
    // Zoom maximizes the window, and Close hides it rather than leaving it visible.
    QTest::mouseClick(bar->maxButton(), Qt::LeftButton);
    QVERIFY(window.isMaximized());
    QTest::mouseClick(bar->closeButton(), Qt::LeftButton);
    QVERIFY(!window.isVisible());
}

void FramelessWindowTest::edgesResizeAndTheMenuBarMovesTheWindow()
{
    QMainWindow window;
    window.menuBar()->addMenu(QStringLiteral("&File"));
    // The central widget receives the corner press, so the frame has to see mouse events that land
    // on the window's children.
    window.setCentralWidget(new QWidget);
    new QSMFramelessWindowFrame(&window);
    window.setGeometry(100, 100, 400, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // Without a window manager the frame resizes the window itself.
    QWidget *central = window.centralWidget();
    // Point (398, 298) is in the bottom-right band of a 400 by 300 window, as the resizeEdges rows
    // show. It is mapped into central-widget coordinates because the events are delivered to that
    // widget.
    const QPoint corner = central->mapFrom(&window, QPoint(398, 298));
    QTest::mousePress(central, Qt::LeftButton, {}, corner);
    QTest::mouseMove(central, corner + QPoint(50, 30));
    QTest::mouseRelease(central, Qt::LeftButton, {}, corner + QPoint(50, 30));
    // Dragging the corner by (50, 30) grows 400 by 300 to 450 by 330.
    QCOMPARE(window.size(), QSize(450, 330));

    // The menu bar's empty space drags the window and a double click zooms it.
    QMenuBar *menus = window.menuBar();
    // A point 20 pixels from the menu bar's right end, checked on the next line to hold no action,
    // so the press is not taken by a menu.
    const QPoint empty(menus->width() - 20, menus->height() / 2);
    QVERIFY(!menus->actionAt(empty));
    const QPoint before = window.pos();
    QTest::mousePress(menus, Qt::LeftButton, {}, empty);
    QTest::mouseMove(menus, empty + QPoint(-60, 40));
    QTest::mouseRelease(menus, Qt::LeftButton, {}, empty + QPoint(-60, 40));
    QCOMPARE(window.pos(), before + QPoint(-60, 40));

    const QPoint spot = empty + QPoint(-60, 0);
    // The press waits 1000 ms first, keeping it apart in time from the earlier drag so it is not
    // read as part of a double click; the mouseDClick that follows supplies the double click that
    // maximizes the window.
    QTest::mousePress(menus, Qt::LeftButton, {}, spot, 1000);
    QTest::mouseRelease(menus, Qt::LeftButton, {}, spot);
    QTest::mouseDClick(menus, Qt::LeftButton, {}, spot);
    QTest::mouseRelease(menus, Qt::LeftButton, {}, spot);
    QVERIFY(window.isMaximized());
}

QTEST_MAIN(FramelessWindowTest)
#include "tst_frameless_window.moc"
