/*
 * Tests the title bar kit's hover buttons, its shared notification center, a delegate that may
 * veto window operations, double-click zoom, background image layout, and buttons set up by a
 * definition pass. RecordingDelegate logs each operation the bar asks about and refuses the ones
 * it is told to. BarWindow builds a bar with close, minimize and plus buttons, wired as a host
 * would wire them. Small helpers send enter and leave events, check which pixmap a button shows,
 * compare pixmaps pixel by pixel against the kit's resource pictures, and replay the events of a
 * double click.
 */
#include <KPTitleBarKit/KPTitleBarKit.h>

#include <QSignalSpy>
#include <QTest>

#include <set>

namespace {

using Operation = KPTitleBarDelegate::Operation;

// Delegate that claims only the operations in implemented. It appends every question it receives
// to asked and approves each one unless the operation is in refused.
class RecordingDelegate : public QObject, public KPTitleBarDelegate
{
    Q_OBJECT
    Q_INTERFACES(KPTitleBarDelegate)
public:
    std::set<Operation> implemented;
    std::set<Operation> refused;
    // Keeps the questions in the order the bar asked them, so a test can check that one question
    // came and that no other did.
    QList<Operation> asked;

    // std::set::count gives 0 or 1, which becomes the bool. An operation that is not in the set
    // tells the bar the delegate has no say on it.
    bool implementsOperation(Operation operation) const override { return implemented.count(operation); }
    // Every should-method ends up here. The assertion checks that the bar passes its own top-level
    // window, not some other widget.
    bool answer(Operation operation, QWidget *window, KPTitleBar *bar)
    {
        Q_ASSERT(window == bar->window());
        // The question is recorded before the answer, so refused questions show up in asked as
        // well.
        asked.append(operation);
        return !refused.count(operation);
    }
    bool shouldTitleBarCloseWindow(QWidget *w, KPTitleBar *b) override
    {
        return answer(Operation::CloseWindow, w, b);
    }
    bool shouldTitleBarMinimizeWindow(QWidget *w, KPTitleBar *b) override
    {
        return answer(Operation::MinimizeWindow, w, b);
    }
    bool shouldTitleBarDeminimizeWindow(QWidget *w, KPTitleBar *b) override
    {
        return answer(Operation::DeminimizeWindow, w, b);
    }
    bool shouldTitleBarZoomWindow(QWidget *w, KPTitleBar *b) override
    {
        return answer(Operation::ZoomWindow, w, b);
    }
    bool shouldTitleBarPutWindowInFullScreenMode(QWidget *w, KPTitleBar *b) override
    {
        return answer(Operation::PutWindowInFullScreenMode, w, b);
    }
    bool shouldTitleBarExitWindowFromFullScreenMode(QWidget *w, KPTitleBar *b) override
    {
        return answer(Operation::ExitWindowFromFullScreenMode, w, b);
    }
};

// A window with a bar made in code and its three buttons, connected as a host would.
struct BarWindow
{
    // Declared first so it is built before the bar that takes it as parent. It also owns the bar
    // and buttons through parenting and deletes them when it is destroyed.
    QWidget window;
    // The bar is 400×22 across the top of the window. The 16×16 buttons sit at x = 8, 28 and 48,
    // each 3 px down, which centres them in the bar: (22 − 16) / 2 = 3.
    KPTitleBar *bar = new KPTitleBar(QRect(0, 0, 400, 22), &window);
    KPCloseWindowButton *close = new KPCloseWindowButton(QRect(8, 3, 16, 16), bar);
    KPMinimizeButton *minimize = new KPMinimizeButton(QRect(28, 3, 16, 16), bar);
    KPPlusButton *plus = new KPPlusButton(QRect(48, 3, 16, 16), bar);

    // With fullScreenPlus the default plus button is swapped for one built with the bool
    // constructor. The fullscreen test relies on that button reporting fullScreenMode().
    explicit BarWindow(bool fullScreenPlus = false)
    {
        if (fullScreenPlus) {
            // The discarded button is deleted before anything is registered, so the bar only ever
            // holds the replacement.
            delete plus;
            plus = new KPPlusButton(true, QRect(48, 3, 16, 16), bar);
        }
        // The buttons are registered with the bar before awakeFromNib runs. Each click is then
        // routed by hand to the bar's matching action, with the button passed as the sender.
        bar->setCloseButton(close);
        bar->setMinimizeButton(minimize);
        bar->setMaxButton(plus);
        QObject::connect(close, &QAbstractButton::clicked, bar,
                         [this] { bar->closwWindowButtonAction(close); });
        QObject::connect(minimize, &QAbstractButton::clicked, bar,
                         [this] { bar->minimizeWindowButtonAction(minimize); });
        QObject::connect(plus, &QAbstractButton::clicked, bar, [this] { bar->plusButtonAction(plus); });
        // Runs after all three buttons are registered and connected.
        bar->awakeFromNib();
        window.resize(400, 300);
    }
    QList<KPHoverButton *> buttons() const { return {close, minimize, plus}; }
};

// A button counts as showing a picture only when its current image shares that pixmap's data (same
// cacheKey). A null picture never counts, so two empty pixmaps cannot match.
bool shows(const KPHoverButton *button, const QPixmap &image)
{
    return !image.isNull() && button->image().cacheKey() == image.cacheKey();
}

void enter(QWidget *widget)
{
    // Sends an enter event at point (4,4) straight to the widget, so the test does not depend on
    // moving a real pointer.
    QEnterEvent event(QPointF(4, 4), widget->mapToGlobal(QPointF(4, 4)), widget->mapToGlobal(QPointF(4, 4)));
    QCoreApplication::sendEvent(widget, &event);
}

void leave(QWidget *widget)
{
    QEvent event(QEvent::Leave);
    QCoreApplication::sendEvent(widget, &event);
}

// Whether @p image has the pixels of the kit's resource picture @p name.
bool isPicture(const QPixmap &image, const QString &name)
{
    // Both sides are converted to ARGB32 so that a difference in storage format does not fail the
    // check. A missing resource loads as a null image and returns false.
    const QImage expected = QPixmap(QStringLiteral(":/KPTitleBarKit/images/%1.png").arg(name))
                                .toImage()
                                .convertToFormat(QImage::Format_ARGB32);
    const QImage actual = image.toImage().convertToFormat(QImage::Format_ARGB32);
    if (expected.isNull() || actual.size() != expected.size())
        return false;
    // Compares every pixel. A single differing pixel returns false.
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            if (actual.pixel(x, y) != expected.pixel(x, y))
                return false;
    return true;
}

// What the window system delivers for a double click: press, release, double click, release.
void doubleClick(QWidget *widget, QPoint pos, int delay = -1)
{
    // The delay applies only to the first press, as the time since the previous mouse event. A
    // value of -1 leaves it to QTest's default.
    QTest::mousePress(widget, Qt::LeftButton, {}, pos, delay);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, pos);
    QTest::mouseDClick(widget, Qt::LeftButton, {}, pos);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, pos);
}

} // namespace

class TitleBarKitTest : public QObject
{
    Q_OBJECT

private slots:
    void hoverLightsAllThreeButtonsWithOneNotificationEach();
    void alwaysInactiveButtonStaysGreyAndSilent();
    void applicationActivityOverridesHover();
    void buttonsReturnToNormalWhenTheirWindowCloses();
    void delegateVetoesBeepAndKeepTheWindow_data();
    void delegateVetoesBeepAndKeepTheWindow();
    void minimizedWindowAsksToDeminimize();
    void fullScreenPlusButtonLeavesFullScreen();
    void doubleClickZoomsOnlyWhenAllowed();
    void stretchedBackgroundTakesTheBarSizeAndTiledRepeats();
    void buttonsMadeInCodeAndByDefinition();
};

// Entering one button lights all three. The center posts one notification per button, with the
// name first and the button second. Leaving turns all three back to normal the same way.
void TitleBarKitTest::hoverLightsAllThreeButtonsWithOneNotificationEach()
{
    BarWindow w;
    QSignalSpy posted(KPHoverButtonNotificationCenter::defaultCenter(),
                      &KPHoverButtonNotificationCenter::notificationPosted);

    enter(w.minimize);
    QCOMPARE(posted.count(), 3);
    QSet<QObject *> senders;
    for (const auto &args : posted) {
        QCOMPARE(args.at(0).toString(), QStringLiteral("HoverButtonStateChangedToHoverNotification"));
        // Each button is stored as a QObject pointer so the set can be compared with the three
        // members of w.
        senders.insert(args.at(1).value<KPHoverButton *>());
    }
    QCOMPARE(senders, (QSet<QObject *>{w.close, w.minimize, w.plus}));
    for (KPHoverButton *button : w.buttons())
        QVERIFY(shows(button, button->hoverImage()));

    posted.clear();
    leave(w.minimize);
    QCOMPARE(posted.count(), 3);
    for (const auto &args : posted)
        QCOMPARE(args.at(0).toString(), QStringLiteral("HoverButtonStateChangeToNormalNotification"));
    for (KPHoverButton *button : w.buttons())
        QVERIFY(shows(button, button->normalImage()));

    // The buttons of another bar are not this bar's business.
    BarWindow other;
    posted.clear();
    enter(other.close);
    // Three posts again, all from the other bar's buttons. The center is shared, yet this bar's
    // buttons keep their normal images.
    QCOMPARE(posted.count(), 3);
    for (KPHoverButton *button : w.buttons())
        QVERIFY(shows(button, button->normalImage()));
}

// An always-inactive close button shows its not-active picture as soon as the flag is set. It
// ignores hover and application activity and never posts a notification.
void TitleBarKitTest::alwaysInactiveButtonStaysGreyAndSilent()
{
    BarWindow w;
    w.close->setIsAlwaysInactive(true);
    QVERIFY(shows(w.close, w.close->applicationNotActiveImage()));
    QSignalSpy posted(KPHoverButtonNotificationCenter::defaultCenter(),
                      &KPHoverButtonNotificationCenter::notificationPosted);

    enter(w.plus);
    leave(w.plus);
    enter(w.close);
    w.close->applicationDidResignActiveNotification();
    w.close->applicationWillBecomeActiveNotification();
    w.close->applicationDidBecomeActiveNotification();

    QVERIFY(shows(w.close, w.close->applicationNotActiveImage()));
    for (const auto &args : posted)
        QVERIFY(args.at(1).value<KPHoverButton *>() != w.close);
    // Entering plus posts for minimize and plus (2), and leaving plus posts for them again (2),
    // which makes 4. Entering the inactive close button posts nothing at all, not even for its
    // siblings.
    QCOMPARE(posted.count(), 4); // minimize and plus, to hover and back
}

// Losing application activity greys every button without posting any notification. When activity
// returns through a single button, all three go back to normal, even though close was hovered
// before.
void TitleBarKitTest::applicationActivityOverridesHover()
{
    BarWindow w;
    enter(w.close);
    QSignalSpy posted(KPHoverButtonNotificationCenter::defaultCenter(),
                      &KPHoverButtonNotificationCenter::notificationPosted);
    for (KPHoverButton *button : w.buttons())
        button->applicationDidResignActiveNotification();
    QCOMPARE(posted.count(), 0);
    for (KPHoverButton *button : w.buttons())
        QVERIFY(shows(button, button->applicationNotActiveImage()));

    // One button becoming active is enough: the bar brings its siblings back too.
    w.plus->applicationDidBecomeActiveNotification();
    for (KPHoverButton *button : w.buttons())
        QVERIFY(shows(button, button->normalImage()));
}

void TitleBarKitTest::buttonsReturnToNormalWhenTheirWindowCloses()
{
    BarWindow w;
    w.window.show();
    enter(w.minimize);
    QVERIFY(shows(w.close, w.close->hoverImage()));
    // The pointer never left the buttons. Closing the window alone must drop them out of hover,
    // with no leave event sent.
    w.window.close();
    for (KPHoverButton *button : w.buttons())
        QVERIFY(shows(button, button->normalImage()));
}

void TitleBarKitTest::delegateVetoesBeepAndKeepTheWindow_data()
{
    QTest::addColumn<int>("operation");
    QTest::addColumn<bool>("refuse");
    // The operation is stored as an int column and turned back into an Operation when it is
    // fetched.
    QTest::addColumn<bool>("implemented");
    QTest::newRow("close refused") << int(Operation::CloseWindow) << true << true;
    QTest::newRow("close allowed") << int(Operation::CloseWindow) << false << true;
    // The delegate "refuses" but does not implement close, so it is never asked and the close goes
    // ahead.
    QTest::newRow("close not implemented") << int(Operation::CloseWindow) << true << false;
    QTest::newRow("minimize refused") << int(Operation::MinimizeWindow) << true << true;
    QTest::newRow("minimize allowed") << int(Operation::MinimizeWindow) << false << true;
    QTest::newRow("zoom refused") << int(Operation::ZoomWindow) << true << true;
    QTest::newRow("zoom allowed") << int(Operation::ZoomWindow) << false << true;
}

void TitleBarKitTest::delegateVetoesBeepAndKeepTheWindow()
{
    QFETCH(int, operation);
    QFETCH(bool, refuse);
    QFETCH(bool, implemented);
    const auto op = Operation(operation);
    BarWindow w;
    RecordingDelegate delegate;
    if (implemented)
        delegate.implemented.insert(op);
    if (refuse)
        delegate.refused.insert(op);
    w.bar->setDelegate(&delegate);
    w.window.show();
    // Waits until the window is exposed, so the click and the state checks act on a window that is
    // really shown.
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    QSignalSpy vetoed(w.bar, &KPTitleBar::windowOperationVetoed);

    // Close and minimize each have their own button. Zoom goes through plus, which in a BarWindow
    // built without the flag maximizes the window.
    KPHoverButton *button = op == Operation::CloseWindow      ? static_cast<KPHoverButton *>(w.close)
                            : op == Operation::MinimizeWindow ? static_cast<KPHoverButton *>(w.minimize)
                                                              : w.plus;
    QTest::mouseClick(button, Qt::LeftButton);

    // Only a refusal from a delegate that implements the operation stops it. Take "close not
    // implemented": performed = !(true && false) = true, asked stays empty, no veto is emitted,
    // and the window closes.
    const bool performed = !(refuse && implemented);
    QCOMPARE(delegate.asked, implemented ? QList<Operation>{op} : QList<Operation>{});
    // A stopped operation emits windowOperationVetoed exactly once. An operation that goes ahead
    // emits nothing.
    QCOMPARE(vetoed.count(), performed ? 0 : 1);
    switch (op) {
    case Operation::CloseWindow:
        QCOMPARE(w.window.isVisible(), !performed);
        break;
    case Operation::MinimizeWindow:
        QCOMPARE(w.window.isMinimized(), performed);
        break;
    default:
        QCOMPARE(w.window.isMaximized(), performed);
        break;
    }
}

// While the window is minimized, the minimize action asks only about deminimizing, and it restores
// the window when the delegate allows it.
void TitleBarKitTest::minimizedWindowAsksToDeminimize()
{
    BarWindow w;
    RecordingDelegate delegate;
    delegate.implemented = {Operation::MinimizeWindow, Operation::DeminimizeWindow};
    w.bar->setDelegate(&delegate);
    w.window.show();
    w.window.setWindowState(Qt::WindowMinimized);
    w.bar->minimizeWindowButtonAction(w.minimize);
    QCOMPARE(delegate.asked, QList<Operation>{Operation::DeminimizeWindow});
    QVERIFY(!w.window.isMinimized());
}

// A fullscreen-mode plus button follows the window's state. In fullscreen it asks only to exit,
// even though ZoomWindow is implemented. Outside fullscreen it asks to enter, and a refusal leaves
// the window as it is.
void TitleBarKitTest::fullScreenPlusButtonLeavesFullScreen()
{
    BarWindow w(true);
    QVERIFY(w.plus->fullScreenMode());
    RecordingDelegate delegate;
    delegate.implemented = {Operation::PutWindowInFullScreenMode, Operation::ExitWindowFromFullScreenMode,
                            Operation::ZoomWindow};
    w.bar->setDelegate(&delegate);
    w.window.show();
    w.window.setWindowState(Qt::WindowFullScreen);

    w.bar->plusButtonAction(w.plus);
    QCOMPARE(delegate.asked, QList<Operation>{Operation::ExitWindowFromFullScreenMode});
    QVERIFY(!w.window.isFullScreen());

    delegate.refused = {Operation::PutWindowInFullScreenMode};
    w.bar->plusButtonAction(w.plus);
    // The second press happens outside fullscreen, so the last question is to enter fullscreen.
    // The refusal keeps the window windowed.
    QCOMPARE(delegate.asked.last(), Operation::PutWindowInFullScreenMode);
    QVERIFY(!w.window.isFullScreen());
}

void TitleBarKitTest::doubleClickZoomsOnlyWhenAllowed()
{
    {
        BarWindow w;
        w.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        // Puts the buttons into hover so that the later check can show zooming returns them to
        // normal.
        enter(w.close);
        // x = 200 lies past the last button, which ends at 48 + 16 = 64, so the clicks land on the
        // bar itself.
        const QPoint spot(200, 10);
        QTest::mouseClick(w.bar, Qt::LeftButton, {}, spot);
        QVERIFY(!w.window.isMaximized());
        doubleClick(w.bar, spot);
        QVERIFY(w.window.isMaximized());
        for (KPHoverButton *button : w.buttons())
            QVERIFY(shows(button, button->normalImage()));
        // A third click right after is a triple click, passed on without zooming back.
        QTest::mouseClick(w.bar, Qt::LeftButton, {}, spot, 10);
        QVERIFY(w.window.isMaximized());
    }
    {
        QWidget window;
        auto *bar = new KPTitleBar(&window);
        bar->setGeometry(0, 0, 400, 22);
        // A bar made with only a parent does not allow double-click zoom until
        // setAllowsDoubleClickToZoom(true) is called.
        QVERIFY(!bar->allowsDoubleClickToZoom());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        doubleClick(bar, QPoint(200, 10));
        QVERIFY(!window.isMaximized());
        bar->setAllowsDoubleClickToZoom(true);
        // The 1000 ms before the first press keeps this double click from joining the earlier one
        // into a triple click.
        doubleClick(bar, QPoint(200, 10), 1000);
        QVERIFY(window.isMaximized());
    }
}

void TitleBarKitTest::stretchedBackgroundTakesTheBarSizeAndTiledRepeats()
{
    // Left half red, right half blue.
    QImage picture(10, 10, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 5; ++x)
            picture.setPixel(x, y, qRgb(255, 0, 0));

    KPTitleBar bar(QRect(0, 0, 400, 22));
    bar.setBackgroundImage(QPixmap::fromImage(picture));
    bar.setBackgroundColor(Qt::green);

    // Tiled mode repeats the 10×10 picture at its own size. At x = 15, 15 mod 10 = 5 falls in the
    // blue right half. At x = 392, 392 mod 10 = 2 falls in the red left half. The stored image
    // stays 10×10.
    QImage tiled = bar.grab().toImage();
    QCOMPARE(tiled.pixelColor(2, 5), QColor(Qt::red));
    QCOMPARE(tiled.pixelColor(15, 5), QColor(Qt::blue));
    QCOMPARE(tiled.pixelColor(392, 15), QColor(Qt::red));
    QCOMPARE(bar.backgroundImage().deviceIndependentSize(), QSizeF(10, 10));

    // Stretched mode scales the picture to 400×22, so red now covers x 0–199. That makes x = 15
    // and x = 100 red and x = 300 blue, and backgroundImage() reports the stretched size.
    bar.setBackgroundImageLayoutPolicy(KPTitleBar::StretchBackgroundImage);
    QImage stretched = bar.grab().toImage();
    QCOMPARE(stretched.pixelColor(15, 5), QColor(Qt::red));
    QCOMPARE(stretched.pixelColor(100, 5), QColor(Qt::red));
    QCOMPARE(stretched.pixelColor(300, 20), QColor(Qt::blue));
    QCOMPARE(bar.backgroundImage().deviceIndependentSize(), QSizeF(400, 22));

    // Without a picture the colour fills the bar; with neither nothing is painted.
    bar.setBackgroundImage(QPixmap());
    // Once the picture is cleared, the green set earlier fills the bar. While a picture was set,
    // the green never showed.
    QCOMPARE(bar.grab().toImage().pixelColor(100, 10), QColor(Qt::green));
}

void TitleBarKitTest::buttonsMadeInCodeAndByDefinition()
{
    QCOMPARE(KPTitleBarKitVersionNumber, 1.0);
    QVERIFY(QByteArray(reinterpret_cast<const char *>(KPTitleBarKitVersionString)).startsWith("@(#)"));

    // Buttons made with no arguments are 16×16 at the origin and carry their accessible names.
    // Their current image stays null until the first state change, although their pictures already
    // come from the kit's resources.
    KPCloseWindowButton close;
    KPMinimizeButton minimize;
    KPPlusButton plus;
    const QList<std::pair<KPHoverButton *, QString>> named{
        {&close, "Close"}, {&minimize, "Minimize"}, {&plus, "Zoom"}};
    for (const auto &[button, name] : named) {
        QCOMPARE(button->geometry(), QRect(0, 0, 16, 16));
        QCOMPARE(button->accessibleName(), name);
        QVERIFY(button->image().isNull()); // shown from the first state change on
    }
    QVERIFY(isPicture(close.hoverImage(), "titlecontrolclosehover"));
    QVERIFY(isPicture(minimize.normalImage(), "titlecontrolminimizeempty"));
    QVERIFY(isPicture(plus.applicationNotActiveImage(), "titlebarcontrols_deactived"));

    // The plus button's hover picture depends on the way it is made and on its mode.
    QVERIFY(isPicture(plus.hoverImage(), "titleBarFullScreenHover"));
    QVERIFY(isPicture(KPPlusButton(true, QRect(0, 0, 16, 16)).hoverImage(), "titleBarMaximizeHover"));

    // Buttons and a bar are made under one root without connecting them, and
    // KPTitleBarKit::awakeFromNib(&root) then sets them up. Afterwards the always-inactive close
    // button shows its not-active picture and also uses it as its alternate image. The
    // fullscreen-mode plus keeps its fullscreen hover picture, but the normal picture set before
    // waking is replaced by the maximize one. A plus button not registered with any bar still gets
    // the maximize hover picture.
    QWidget root;
    auto *definedClose = new KPCloseWindowButton(&root);
    definedClose->setIsAlwaysInactive(true);
    auto *definedPlus = new KPPlusButton(&root);
    definedPlus->setFullScreenMode(true);
    definedPlus->setNormalImage(QPixmap(QStringLiteral(":/KPTitleBarKit/images/titlecontrolcloseempty.png")));
    auto *definedZoom = new KPPlusButton(&root);
    auto *bar = new KPTitleBar(&root);
    bar->setCloseButton(definedClose);
    bar->setMaxButton(definedPlus);
    KPTitleBarKit::awakeFromNib(&root);

    QVERIFY(bar->alreadyAwokenFromNib());
    QVERIFY(shows(definedClose, definedClose->applicationNotActiveImage()));
    QCOMPARE(definedClose->alternateImage().cacheKey(), definedClose->applicationNotActiveImage().cacheKey());
    QVERIFY(isPicture(definedClose->hoverImage(), "titlecontrolclosehover"));
    QVERIFY(isPicture(definedPlus->hoverImage(), "titleBarFullScreenHover"));
    QVERIFY(isPicture(definedPlus->normalImage(), "titleBarMaximizeEmpty"));
    QVERIFY(shows(definedPlus, definedPlus->normalImage()));
    QVERIFY(isPicture(definedZoom->hoverImage(), "titleBarMaximizeHover"));
}

QTEST_MAIN(TitleBarKitTest)
#include "tst_titlebar_kit.moc"
