/*
 * Checks the window geometry helpers against worked numbers in data-driven rows, then the window
 * extension's button flags, the controller's sheet presentation and the dragging of the parent
 * through the sheet, the controller's error alert and the file dialog's icon provider. The Sheet
 * fixture builds a parent window and a sheet window, each with a strip, and presents the sheet
 * before a test touches it. Drag tests either call mouseDragged and mouseUp directly or send real
 * mouse events to the sheet.
 */
#include "NavbarImageView.h"
#include "QSMAlert.h"
#include "QSMBottomUpGeometry.h"
#include "QSMFileDialogIconProvider.h"
#include "QSMWindow.h"
#include "QSMWindowController.h"
#include "QSMWindowExtension.h"
#include "QSMWindowGeometry.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QMouseEvent>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// The window geometry rules with their numbers, and the sheet presentation and dragging of the
// window controller.
class WindowChromeTest : public QObject
{
    Q_OBJECT

private:
    // Members are initialised in declaration order, so each strip is made after the window it
    // belongs to and the controller after the sheet window; the constructor body then lays them
    // out and presents the sheet.
    struct Sheet
    {
        std::unique_ptr<QSMWindow> parent = std::make_unique<QSMWindow>();
        NavbarImageView *parentStrip = new NavbarImageView(parent.get());
        QSMWindow *window = new QSMWindow();
        NavbarImageView *strip = new NavbarImageView(window);
        std::unique_ptr<QSMWindowController> controller = std::make_unique<QSMWindowController>(window);

        // With withStrip false the controller gets no nav bar, and a drag anywhere on the sheet
        // moves the parent.
        explicit Sheet(bool withStrip = true)
        {
            parent->setGeometry(100, 120, 600, 400);
            parentStrip->setGeometry(0, 0, 600, 40);
            window->resize(300, 200);
            strip->setGeometry(0, 0, 300, 30);
            if (withStrip)
                controller->setNavBar(strip);
            parent->show();
            // Presented last, after the parent is shown and both sizes are set, because the
            // expected sheet position is derived from them.
            controller->presentWindowControllerWindowAsSheetWithParentWindow(parent.get());
        }
        ~Sheet() { controller.reset(); }

        // Centred on the parent's frame, just below the parent's strip.
        QPoint expectedSheetPosition() const
        {
            // The 40 is the parent strip's height. For example, with frames equal to the client
            // rectangles, x is 100 + (600 - 300) / 2 = 250 and y is 120 + 40 = 160.
            const QRect frame = parent->frameGeometry();
            return {frame.x() + (frame.width() - window->frameGeometry().width()) / 2,
                    parent->geometry().y() + 40};
        }
    };

private slots:
    // Removes the configuration directory named by QSM_TEST_CONFIG_DIR, so that no state stored by
    // an earlier run reaches these tests.
    void initTestCase() { QDir(qEnvironmentVariable("QSM_TEST_CONFIG_DIR")).removeRecursively(); }

    void draggedParentOrigin_data()
    {
        QTest::addColumn<QRectF>("parent");
        QTest::addColumn<QPointF>("delta");
        QTest::addColumn<QRectF>("screen");
        QTest::addColumn<double>("menuBar");
        QTest::addColumn<QPointF>("origin");
        // The origin's y grows upwards from the screen bottom while the delta's y grows downwards,
        // so the first row gives 200 - 40 = 160; sideways, half the 400-wide window may leave the
        // screen: 0 - 200 = -200 and 1440 - 200 = 1240.
        const QRectF parent(100, 200, 400, 300);
        const QRectF screen(0, 0, 1440, 900);
        QTest::newRow("a small move; event deltas grow downwards")
            << parent << QPointF(30, 40) << screen << 22.0 << QPointF(130, 160);
        QTest::newRow("far left stops with half the window off the screen")
            << parent << QPointF(-1000, 0) << screen << 22.0 << QPointF(-200, 200);
        QTest::newRow("far right stops with half the window off the screen")
            << parent << QPointF(5000, 0) << screen << 22.0 << QPointF(1240, 200);
        // Upwards the window's top stops under the menu bar: 900 - 22 - 300 = 578.
        QTest::newRow("up stops when the top reaches the menu bar")
            << parent << QPointF(0, -1000) << screen << 22.0 << QPointF(100, 578);
        // Downwards the window's top stays 10 above the screen bottom: 10 - 300 = -290.
        QTest::newRow("down keeps 10 points on the screen")
            << parent << QPointF(0, 5000) << screen << 22.0 << QPointF(100, -290);
        // The limits follow the given screen, not the first one: 1440 - 200 = 1240, and with no
        // vertical delta y stays 100.
        QTest::newRow("a second screen to the right")
            << QRectF(1500, 100, 400, 300) << QPointF(-1000, 0) << QRectF(1440, 0, 1280, 800) << 0.0
            << QPointF(1240, 100);
        // On a screen only 20 high the upper limit, 20 - 22 - 300 = -302, falls below the lower
        // one, -290, and -290 is taken.
        QTest::newRow("the lower limit wins when the limits cross")
            << parent << QPointF(0, -1000) << QRectF(0, 0, 1440, 20) << 22.0 << QPointF(100, -290);
    }

    void draggedParentOrigin()
    {
        QFETCH(QRectF, parent);
        QFETCH(QPointF, delta);
        QFETCH(QRectF, screen);
        QFETCH(double, menuBar);
        QFETCH(QPointF, origin);
        QCOMPARE(QSMWindowGeometry::draggedParentOrigin(parent, delta, screen, menuBar), origin);
    }

    void coordinateConversion()
    {
        const QRectF bottomUp(10, 20, 100, 50);
        // The flip measures from the other edge of a height of 900: 900 - 20 - 50 = 830, and the
        // reverse call gives back the original.
        const QRectF topDown = QSMBottomUpGeometry::topDownFromBottomUp(bottomUp, 900);
        QCOMPARE(topDown, QRectF(10, 830, 100, 50));
        QCOMPARE(QSMBottomUpGeometry::bottomUpFromTopDown(topDown, 900), bottomUp);
    }

    // The window's bottom edge starts at 100 + 100 = 200; both resizes keep it and the left side:
    // 200 - 160 = 40, then 200 - 60 = 140, whichever value the last argument has.
    void setFrameSizeKeepsTheLowerLeftCorner()
    {
        QSMWindow window;
        window.setGeometry(100, 100, 200, 100);
        QSMExtension::setFrameSize(&window, QSizeF(250, 160), true);
        QCOMPARE(window.geometry(), QRect(100, 40, 250, 160));
        QSMExtension::setFrameSize(&window, QSizeF(250, 60), false);
        QCOMPARE(window.geometry(), QRect(100, 140, 250, 60));
    }

    void windowButtonFlags()
    {
        QSMWindow window;
        QVERIFY(QSMExtension::qsm_windowClosable(&window));
        QVERIFY(QSMExtension::qsm_windowMiniaturizable(&window));
        const Qt::WindowFlags before = window.windowFlags();

        QSMExtension::setQsm_windowClosable(&window, false);
        QVERIFY(!QSMExtension::qsm_windowClosable(&window));
        QVERIFY(QSMExtension::qsm_windowMiniaturizable(&window));
        // ORing the hints back into each side shows that turning closable off clears the
        // close-button hint and adds CustomizeWindowHint, and leaves every other flag as it was; a
        // repeated call changes nothing.
        QCOMPARE(window.windowFlags() | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint,
                 before | Qt::CustomizeWindowHint);
        const Qt::WindowFlags afterFirst = window.windowFlags();
        QSMExtension::setQsm_windowClosable(&window, false);
        QCOMPARE(window.windowFlags(), afterFirst);

        QSMExtension::setQsm_windowMiniaturizable(&window, false);
        QVERIFY(!QSMExtension::qsm_windowMiniaturizable(&window));
        QSMExtension::setQsm_windowClosable(&window, true);
        QSMExtension::setQsm_windowMiniaturizable(&window, true);
        QVERIFY(QSMExtension::qsm_windowClosable(&window));
        QVERIFY(QSMExtension::qsm_windowMiniaturizable(&window));
    }

    void sheetPresentation()
    {
        Sheet sheet;
        QCOMPARE(sheet.controller->parentWindow(), sheet.parent.get());
        QCOMPARE(sheet.window->windowModality(), Qt::WindowModal);
        QVERIFY(sheet.window->isVisible());
        QCOMPARE(sheet.window->pos(), sheet.expectedSheetPosition());
        // Taken from the 30-high strip set as nav bar; a controller given no nav bar reports 0
        // instead.
        QCOMPARE(sheet.controller->navBarHeight(), 30.0);

        sheet.controller->endWindowControllerWindowAsSheetPresentation();
        QVERIFY(!sheet.controller->parentWindow());
        QVERIFY(!sheet.window->isVisible());

        QSMWindowController withoutStrip(new QSMWindow());
        QCOMPARE(withoutStrip.navBarHeight(), 0.0);
    }

    void draggingTheParentBySheetStrip()
    {
        Sheet sheet;
        const QPoint start = sheet.parent->pos();
        // y 100 lies below the 30-high strip, so a drag starting there moves nothing.
        sheet.controller->mouseDragged(QPointF(10, 100), QPointF(20, 0));
        QCOMPARE(sheet.parent->pos(), start);

        // A drag starting inside the strip moves the parent by the delta in top-down points, and
        // the sheet is centred on it again.
        sheet.controller->mouseDragged(QPointF(10, 10), QPointF(20, 5));
        QCOMPARE(sheet.parent->pos(), start + QPoint(20, 5));
        QCOMPARE(sheet.window->pos(), sheet.expectedSheetPosition());
        // A drag under way goes on outside the strip, until the button is released.
        sheet.controller->mouseDragged(QPointF(10, 100), QPointF(10, 0));
        QCOMPARE(sheet.parent->pos(), start + QPoint(30, 5));
        // mouseUp ends the drag, so the same call outside the strip no longer moves the parent.
        sheet.controller->mouseUp();
        sheet.controller->mouseDragged(QPointF(10, 100), QPointF(10, 0));
        QCOMPARE(sheet.parent->pos(), start + QPoint(30, 5));
    }

    void draggingWithoutStripMovesTheParent()
    {
        Sheet sheet(false);
        const QPoint start = sheet.parent->pos();
        sheet.controller->mouseDragged(QPointF(10, 150), QPointF(-15, 0));
        QCOMPARE(sheet.parent->pos(), start + QPoint(-15, 0));
        // Once the presentation has ended, drags no longer reach the parent.
        sheet.controller->endWindowControllerWindowAsSheetPresentation();
        sheet.controller->mouseDragged(QPointF(10, 150), QPointF(-15, 0));
        QCOMPARE(sheet.parent->pos(), start + QPoint(-15, 0));
    }

    void draggingStopsAtTheScreenEdges()
    {
        Sheet sheet;
        const QRect screen = sheet.parent->screen()->geometry();
        const QRect available = sheet.parent->screen()->availableGeometry();
        // A delta past every edge: x stops with half the frame off the screen's left edge, and y
        // at the top of the available area, not of the whole screen.
        sheet.controller->mouseDragged(QPointF(10, 10), QPointF(-10000, -10000));
        QCOMPARE(sheet.parent->frameGeometry().x(), screen.x() - sheet.parent->frameGeometry().width() / 2);
        QCOMPARE(sheet.parent->frameGeometry().y(), available.y());
    }

    void mouseEventsOnTheSheetDragTheParent()
    {
        Sheet sheet;
        const QPoint start = sheet.parent->pos();
        const auto send = [&](QEvent::Type type, QPointF local, Qt::MouseButtons buttons) {
            QMouseEvent event(type, local, sheet.window->mapToGlobal(local), Qt::LeftButton, buttons,
                              Qt::NoModifier);
            QApplication::sendEvent(sheet.window, &event);
        };
        send(QEvent::MouseButtonPress, QPointF(20, 10), Qt::LeftButton);
        // Press at (20, 10), inside the strip, then move to (45, 17): a delta of (25, 7), which
        // the parent follows.
        send(QEvent::MouseMove, QPointF(45, 17), Qt::LeftButton);
        send(QEvent::MouseButtonRelease, QPointF(45, 17), Qt::NoButton);
        QCOMPARE(sheet.parent->pos(), start + QPoint(25, 7));
    }

    void errorAlert()
    {
        QSMWindowController controller(new QSMWindow());
        QString text;
        QString informativeText;
        Qt::WindowModality modality = Qt::NonModal;
        int width = 0;
        // A zero timer fires only once an event loop turns; the checks after the call rely on the
        // alert running one while it is shown, so the lambda reads the active message box and
        // accepts it, letting the call return.
        QTimer::singleShot(0, this, [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                text = box->text();
                informativeText = box->informativeText();
                modality = box->windowModality();
                width = box->width();
                box->accept();
            }
        });
        controller.showErrorAlertWithTitle(QStringLiteral("Invalid margins"),
                                           QStringLiteral("The margins overlap."));
        QCOMPARE(text, QStringLiteral("Invalid margins"));
        QCOMPARE(informativeText, QStringLiteral("The margins overlap."));
        QCOMPARE(modality, Qt::ApplicationModal);
        // Wide enough that a one-line message stays on one line.
        QVERIFY2(width >= QSMAlert::MinimumWidth, qPrintable(QString::number(width)));
    }

    void keptOnScreen_data()
    {
        // Each frame is the client rectangle; the decoration adds 2 at the sides and bottom and 24
        // on top, and the available area ends at y 900.
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QRect>("expected");
        // Screen area 0,30 to 1280,900 (a top panel of 30); decoration: a title bar of 24, borders of 2.
        QTest::newRow("inside") << QRect(100, 100, 480, 500) << QRect(100, 100, 480, 500);
        // The title bar's top is moved to the area's top: 30 + 24 = 54.
        QTest::newRow("title bar above the top") << QRect(100, 20, 480, 500) << QRect(100, 54, 480, 500);
        // The bottom border ends on the area's bottom: 900 - 2 - 500 = 398.
        QTest::newRow("below the bottom") << QRect(100, 600, 480, 500) << QRect(100, 398, 480, 500);
        // Too tall to fit, the top rule wins and y is 54, as for a frame above the top.
        QTest::newRow("taller than the screen") << QRect(100, 600, 480, 1000) << QRect(100, 54, 480, 1000);
        // 1280 - 2 - 480 = 798 puts the right border on the edge; on the left, x goes to the
        // border width, 2.
        QTest::newRow("past the right edge") << QRect(1000, 100, 480, 500) << QRect(798, 100, 480, 500);
        QTest::newRow("past the left edge") << QRect(-50, 100, 480, 500) << QRect(2, 100, 480, 500);
    }

    void keptOnScreen()
    {
        QFETCH(QRect, frame);
        QFETCH(QRect, expected);
        const QRect available(0, 30, 1280, 870);
        QCOMPARE(QSMWindowGeometry::keptOnScreen(frame, QMargins(2, 24, 2, 2), available), expected);
    }

    // The dialog tells file types by name: it never reads a file, since a read of some special
    // files never returns.
    void fileDialogTypesByName()
    {
        // Two mismatches between name and contents: report has no extension but contents that
        // QMimeDatabase, reading them, calls application/pdf; notes.pdf has a PDF name but plain
        // words.
        QTemporaryDir dir;
        const auto write = [&dir](const QString &name, const QByteArray &bytes) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        };
        write(QStringLiteral("report"), "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n");
        write(QStringLiteral("notes.pdf"), "plain words\n");
        const QMimeDatabase types;
        QCOMPARE(types.mimeTypeForFile(dir.filePath(QStringLiteral("report"))).name(),
                 QStringLiteral("application/pdf"));

        QFileDialog dialog;
        QSMFileDialogIconProvider::install(&dialog);
        const auto *provider = dynamic_cast<const QSMFileDialogIconProvider *>(dialog.iconProvider());
        QVERIFY(provider);
        // Named without an extension, report gets the generic binary type's description although
        // its contents are PDF.
        QCOMPARE(provider->type(QFileInfo(dir.filePath(QStringLiteral("report")))),
                 types.mimeTypeForName(QStringLiteral("application/octet-stream")).comment());
        QCOMPARE(provider->type(QFileInfo(dir.filePath(QStringLiteral("notes.pdf")))),
                 types.mimeTypeForName(QStringLiteral("application/pdf")).comment());
        QVERIFY(!provider->icon(QFileInfo(dir.filePath(QStringLiteral("notes.pdf")))).isNull());
        QCOMPARE(provider->type(QFileInfo(dir.path())), QFileIconProvider().type(QFileInfo(dir.path())));
    }
};

// QTEST_MAIN makes a QApplication, which the widgets and the message box need.
QTEST_MAIN(WindowChromeTest)
#include "tst_window_chrome.moc"
