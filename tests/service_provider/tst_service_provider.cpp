/*
 * Tests the service-provider side of the word counter: reading selected text by its MIME type,
 * turning watch requests into usable file URLs, opening one stats window per selection and one
 * watch per file, ending the program once nothing is left open, and placing every part of the
 * stats window. A single fake counting service, started once, is shared by all cases. Each stats
 * window sends its text to that service, and the test answers or fails the request itself. Files
 * for all cases go into one temporary folder that lives for the whole run.
 */
#include "FakeTallierService.h"
#include "QSMBottomUpGeometry.h"
#include "QSMPrivateSessionBus.h"
#include "QSMSelectedTextReader.h"
#include "QSMServiceProviderAppDelegate.h"
#include "QSMServiceProviderProtocol.h"
#include "QSMServiceProviderShowStatsWindowController.h"
#include "QSMServiceProviderStatsWindowLayout.h"
#include "QSMTestSupport.h"
#include "TallierViewController.h"
#include "WatchTextFileMenuBarController.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

namespace {

// Wraps a Latin-1 protocol message so it can be compared with the QString a service call returns.
QString message(const char *text)
{
    return QString::fromLatin1(text);
}

// Maps the widget's top-down geometry into bottom-up coordinates measured from its parent's
// height, so the widget must have a parent; the layout rules below are checked in this form.
QRectF bottomUpFrame(const QWidget *widget)
{
    return QSMBottomUpGeometry::bottomUpFromTopDown(widget->geometry(), widget->parentWidget()->height());
}

double opacityOf(const QWidget *view)
{
    // A view with no opacity effect installed counts as fully opaque (1.0), so "not yet faded in"
    // shows only while an effect holds a lower value.
    const auto *effect = qobject_cast<QGraphicsOpacityEffect *>(view->graphicsEffect());
    return effect ? effect->opacity() : 1.0;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // Succeeds only if the file opened and every byte was written. WriteOnly replaces earlier
    // contents, which matters because several cases reuse the same file names in the shared
    // folder.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class TestServiceProvider : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Preferences are reset before anything else so that no stored settings leak into the
    // delegates built later. The fake service registers under the provider's own service name, so
    // the stats windows send their counting requests to it.
    void initTestCase()
    {
        QSMTestSupport::resetPreferencesStore();
        m_service = std::make_unique<FakeTallierService>(TallierViewController::providerTallierServiceName());
        QVERIFY(m_service->start());
        QVERIFY(m_folder.isValid());
    }

    // Each case looks only at requests sent after it starts.
    void init() { m_service->requests.clear(); }

    // The request that carries the text (watches of earlier cases may still send theirs).
    qsizetype requestFor(const QByteArray &text) const
    {
        // Returns the first matching index, or -1 while no such request has arrived; callers poll
        // it with QTRY_VERIFY because requests are sent asynchronously.
        for (qsizetype index = 0; index < m_service->requests.size(); ++index) {
            if (m_service->requests.at(index).data.contains(text))
                return index;
        }
        return -1;
    }

    void selectedTextIsReadByItsType_data()
    {
        QTest::addColumn<QString>("mimeType");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("text");
        // A marker no real reading yields in these rows, so a missing result can be compared as a
        // string.
        const QString none = QStringLiteral("<none>");
        QTest::newRow("plain") << "text/plain" << QByteArray("Two words.") << "Two words.";
        // The type is matched case-insensitively and its charset parameter is honoured: the two
        // UTF-8 bytes must become a single é.
        QTest::newRow("plain with charset")
            << "Text/Plain; charset=utf-8" << QByteArray("caf\xc3\xa9") << "café";
        // The \par control word turns into a trailing newline, and the bold group keeps its text.
        QTest::newRow("rtf") << "text/rtf" << QByteArray("{\\rtf1\\ansi Hello {\\b bold}\\par}")
                             << "Hello bold\n";
        QTest::newRow("application/rtf") << "application/rtf" << QByteArray("{\\rtf1 x}") << "x";
        // Each paragraph ends in a line break, but none follows the last one.
        QTest::newRow("html") << "text/html" << QByteArray("<p>One</p><p>Two</p>") << "One\nTwo";
        QTest::newRow("unknown type") << "image/png" << QByteArray("\x89PNG") << none;
        QTest::newRow("no type") << "" << QByteArray("text") << none;
        QTest::newRow("empty") << "text/plain" << QByteArray() << none;
        // Bytes that claim to be text/plain but are mostly NUL give no result rather than a
        // garbage string.
        QTest::newRow("binary as text") << "text/plain" << QByteArray("\x00\x01\x02\x00\x00", 5) << none;
        QTest::newRow("not rtf") << "text/rtf" << QByteArray("plain words") << none;
    }

    void selectedTextIsReadByItsType()
    {
        QFETCH(QString, mimeType);
        QFETCH(QByteArray, data);
        QFETCH(QString, text);
        const auto result = QSMSelectedTextReader::attributedString(mimeType, data);
        // A null result is turned into the marker so success and failure share one comparison.
        QCOMPARE(result ? result->string() : QStringLiteral("<none>"), text);
    }

    // Style sheets and images named by the HTML are never opened: a pipe nobody writes to would
    // block the reader, and laying the text out afterwards, for ever.
    void htmlOpensNothingItRefersTo()
    {
        const QString pipe = m_folder.filePath(QStringLiteral("pipe"));
        // A zero return means the named pipe was made; reading it would wait for a writer that
        // never comes.
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        const QByteArray html =
            QStringLiteral("<html><head><link rel=\"stylesheet\" type=\"text/css\" href=\"%1\">"
                           "<style>@import url(%1);</style></head>"
                           "<body><p>a<img src=\"%1\">b</p></body></html>")
                .arg(pipe)
                .toUtf8();
        const auto text = QSMSelectedTextReader::attributedString(QStringLiteral("text/html"), html);
        QVERIFY(text);
        // The image becomes a single U+FFFC object replacement character between a and b, and its
        // source is never read.
        QCOMPARE(text->string(), QStringLiteral("a\ufffcb"));
        TallierModel model;
        model.setAttributedStringToCount(*text);
        // Counting the text afterwards must also finish, and yields one line.
        QCOMPARE(model.statsRepresentation().numberOfLines, 1u);
    }

    void unreadableTextIsAnError()
    {
        QSMServiceProviderAppDelegate delegate;
        // Unsupported types and empty data both come back as the read-failure message, and no
        // window is opened for them.
        QCOMPARE(delegate.wordCountSelectedTextService(QStringLiteral("application/octet-stream"), "abc"),
                 message(QSMServiceProviderProtocol::FailedToReadTextMessage));
        QCOMPARE(delegate.wordCountSelectedTextService(QStringLiteral("text/plain"), QByteArray()),
                 message(QSMServiceProviderProtocol::FailedToReadTextMessage));
        QVERIFY(delegate.statWindowControllerForSelectedText().isEmpty());
    }

    void watchRequestsWithoutUsableFilesAreErrors()
    {
        const QString image = m_folder.filePath(QStringLiteral("picture.png"));
        QVERIFY(writeFile(image, QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)));
        const QString folder = m_folder.filePath(QStringLiteral("folder"));
        QVERIFY(QDir().mkpath(folder));
        QSMServiceProviderAppDelegate delegate;
        const QString retrieve = message(QSMServiceProviderProtocol::FailedToRetrieveFileURLsMessage);
        const QString validate = message(QSMServiceProviderProtocol::FailedToValidateFileURLsMessage);
        // The retrieve error means nothing in the request could be read as a local file. An empty
        // list, a web URL, a relative path and an empty string all count as that.
        QCOMPARE(delegate.watchTheTextFileService({}), retrieve);
        QCOMPARE(delegate.watchTheTextFileService({QStringLiteral("https://example.org/a.txt"),
                                                   QStringLiteral("relative/a.txt"), QString()}),
                 retrieve);
        // The validate error means local files were named but none can be counted. An image, a
        // folder and a missing file each fail.
        QCOMPARE(delegate.watchTheTextFileService({image}), validate);
        QCOMPARE(delegate.watchTheTextFileService(
                     {image, folder, m_folder.filePath(QStringLiteral("missing.txt"))}),
                 validate);
    }

    void validFilesAreKeptInOrderAndOthersSkipped()
    {
        const QString text = m_folder.filePath(QStringLiteral("notes.txt"));
        const QString rtf = m_folder.filePath(QStringLiteral("letter.rtf"));
        const QString image = m_folder.filePath(QStringLiteral("picture.png"));
        QVERIFY(writeFile(text, "Some notes.\n"));
        QVERIFY(writeFile(rtf, "{\\rtf1 Dear reader.}"));
        QVERIFY(writeFile(image, QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)));
        // Both file-URL strings and absolute paths are accepted, while "x" is dropped, which
        // leaves three URLs.
        const QList<QUrl> urls = QSMServiceProviderAppDelegate::fileURLsFromRequest(
            {QUrl::fromLocalFile(rtf).toString(), image, text + QStringLiteral("/../notes.txt"),
             QStringLiteral("x")});
        QCOMPARE(urls.size(), 3);
        // Validation keeps the input order, drops the image and cleans the ".." path:
        // "…/notes.txt/../notes.txt" becomes "…/notes.txt".
        QCOMPARE(QSMServiceProviderAppDelegate::validFileURLs(urls),
                 (QList<QUrl>{QUrl::fromLocalFile(rtf),
                              QUrl::fromLocalFile(m_folder.filePath(QStringLiteral("notes.txt")))}));
    }

    void eachRequestOpensItsOwnWindowAndTheLastOneToCloseEndsTheProgram()
    {
        QSMServiceProviderAppDelegate delegate;
        QSignalSpy terminate(&delegate, &QSMServiceProviderAppDelegate::applicationShouldTerminate);
        // An empty string means success. Identical text still opens a second, separate window.
        QCOMPARE(delegate.wordCountSelectedTextService(QStringLiteral("text/plain"), "Same text."),
                 QString());
        QCOMPARE(delegate.wordCountSelectedTextService(QStringLiteral("text/plain"), "Same text."),
                 QString());
        const auto controllers = delegate.statWindowControllerForSelectedText();
        QCOMPARE(controllers.size(), 2);
        QVERIFY(controllers[0]->window()->isVisible());
        QVERIFY(controllers[1]->window()->isVisible());
        QVERIFY(controllers[0]->window() != controllers[1]->window());
        QCOMPARE(controllers[0]->attributedStringToCount().string(), QStringLiteral("Same text."));

        const QPointer<QSMServiceProviderShowStatsWindowController> first(controllers[0]);
        // Closing through the button takes the controller out of the list at once, while the
        // object itself is deleted later, so its QPointer is polled until it becomes null.
        first->closeButton()->click();
        QCOMPARE(delegate.statWindowControllerForSelectedText(),
                 (QList<QSMServiceProviderShowStatsWindowController *>{controllers[1]}));
        QTRY_VERIFY(!first);
        QVERIFY(controllers[1]->window()->isVisible());
        QCOMPARE(terminate.count(), 0);

        // Calling the action directly has the same effect as a click. Closing the last window
        // emits the terminate signal exactly once.
        controllers[1]->closeButtonAction();
        QVERIFY(delegate.statWindowControllerForSelectedText().isEmpty());
        QCOMPARE(terminate.count(), 1);
    }

    void withoutAnyWindowTheProgramEndsAfterItsWait()
    {
        // Both delegates report launch failures into the same string, which is printed if a check
        // fails.
        QString error;
        {
            // The inner block ends this delegate's life before the second one is made. Each
            // delegate launches under its own name.
            QSMServiceProviderAppDelegate idle(50);
            QSignalSpy idleTerminate(&idle, &QSMServiceProviderAppDelegate::applicationShouldTerminate);
            QVERIFY2(idle.applicationDidFinishLaunching(QStringLiteral("Inkhollow.QSMServiceProviderIdle"),
                                                        &error),
                     qPrintable(error));
            // A failed request opens no window, so once the 50 ms wait has passed with nothing
            // open, terminate fires.
            QCOMPARE(idle.wordCountSelectedTextService(QStringLiteral("image/png"), "x"),
                     message(QSMServiceProviderProtocol::FailedToReadTextMessage));
            QTRY_COMPARE(idleTerminate.count(), 1);
        }

        QSMServiceProviderAppDelegate busy(50);
        QSignalSpy busyTerminate(&busy, &QSMServiceProviderAppDelegate::applicationShouldTerminate);
        QVERIFY2(
            busy.applicationDidFinishLaunching(QStringLiteral("Inkhollow.QSMServiceProviderBusy"), &error),
            qPrintable(error));
        // This request succeeds and keeps a window open.
        QCOMPARE(busy.wordCountSelectedTextService(QStringLiteral("text/plain"), "Open."), QString());
        // Four idle times: a program with a window open does not end.
        QTest::qWait(200);
        QCOMPARE(busyTerminate.count(), 0);
    }

    // One floating window per file, with a stop button and no close button; asking again for a
    // file already watched, also under the name it was given meanwhile, starts nothing new.
    void oneWatchPerFile()
    {
        const QString notes = m_folder.filePath(QStringLiteral("chapter.txt"));
        const QString letter = m_folder.filePath(QStringLiteral("letter.rtf"));
        const QString image = m_folder.filePath(QStringLiteral("cover.png"));
        QVERIFY(writeFile(notes, "It was a dark night.\n"));
        QVERIFY(writeFile(letter, "{\\rtf1 Dear reader.}"));
        QVERIFY(writeFile(image, QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)));
        QSMServiceProviderAppDelegate delegate;
        // The image is skipped, so this request starts exactly one watch.
        QCOMPARE(delegate.watchTheTextFileService({notes, image}), QString());
        QCOMPARE(delegate.watchTextFileControllers().size(), 1);
        WatchTextFileMenuBarController *watch = delegate.watchTextFileControllers().first();
        // The watch opens as a visible floating window that has a stop button instead of a close
        // button.
        QCOMPARE(watch->mode(), WatchTextFileMenuBarController::Mode::Window);
        QCOMPARE(watch->urlBeingWatched(), QUrl::fromLocalFile(notes));
        QVERIFY(watch->detachableWindowForPopover()->isVisible());
        QVERIFY(!watch->showsCloseButton());
        QVERIFY(watch->watchTextFileViewControllerForPopover()->stopButton());

        // The file-URL form of an already watched path is recognised as the same file: only the
        // letter adds a watch, and the first controller is kept.
        QCOMPARE(delegate.watchTheTextFileService({QUrl::fromLocalFile(notes).toString(), letter}),
                 QString());
        QCOMPARE(delegate.watchTextFileControllers().size(), 2);
        QCOMPARE(delegate.watchTextFileControllers().first(), watch);

        const QString renamed = m_folder.filePath(QStringLiteral("chapter one.txt"));
        QVERIFY(QFile::rename(notes, renamed));
        // The watch follows the rename on its own, which takes some time, hence the polling.
        QTRY_COMPARE(watch->urlBeingWatched(), QUrl::fromLocalFile(renamed));
        watch->detachableWindowForPopover()->hide();
        // Asking for the new name reuses the existing watch and shows its hidden window again.
        QCOMPARE(delegate.watchTheTextFileService({renamed}), QString());
        QCOMPARE(delegate.watchTextFileControllers().size(), 2);
        QVERIFY(watch->detachableWindowForPopover()->isVisible());
        // The old name no longer exists, so the request fails validation rather than matching the
        // watch.
        QCOMPARE(delegate.watchTheTextFileService({notes}),
                 message(QSMServiceProviderProtocol::FailedToValidateFileURLsMessage));
    }

    // Stopping the last watch, with no other window open, ends the program.
    void stoppingTheLastWatchEndsTheProgram()
    {
        const QString notes = m_folder.filePath(QStringLiteral("draft.txt"));
        QVERIFY(writeFile(notes, "Draft.\n"));
        QSMServiceProviderAppDelegate delegate;
        QSignalSpy terminate(&delegate, &QSMServiceProviderAppDelegate::applicationShouldTerminate);
        QCOMPARE(delegate.watchTheTextFileService({notes}), QString());
        // A selected-text window is opened too, so stopping the watch still leaves one window
        // open.
        QCOMPARE(delegate.wordCountSelectedTextService(QStringLiteral("text/plain"), "Text."), QString());
        const QPointer<WatchTextFileMenuBarController> watch(delegate.watchTextFileControllers().first());
        QWidget *window = watch->detachableWindowForPopover();
        // Stopping removes the controller and hides its window at once. Deletion follows later.
        watch->watchTextFileViewControllerForPopover()->stopButton()->click();
        QVERIFY(delegate.watchTextFileControllers().isEmpty());
        QVERIFY(!window->isVisible());
        QTRY_VERIFY(!watch);
        QCOMPARE(terminate.count(), 0);

        // The watch is started again, then the stats window is closed. The program keeps running
        // because the watch is still open.
        QCOMPARE(delegate.watchTheTextFileService({notes}), QString());
        delegate.statWindowControllerForSelectedText().first()->closeButtonAction();
        QCOMPARE(terminate.count(), 0);
        delegate.watchTextFileControllers()
            .first()
            ->watchTextFileViewControllerForPopover()
            ->stopButton()
            ->click();
        // Stopping the only remaining watch leaves nothing open, so terminate fires now.
        QCOMPARE(terminate.count(), 1);
    }

    // Spinning and no figures until the counting service answers; then the figures fade in.
    void figuresFadeInWhenCounted()
    {
        QSMServiceProviderShowStatsWindowController controller(
            QSMAttributedString(QStringLiteral("One two three.")));
        // Until the service answers, the spinner shows and the figures are fully transparent. The
        // window is kept above other windows.
        controller.showWindow();
        QWidget *statistics = controller.tallierViewController()->view();
        QVERIFY(controller.activityIndicator()->isVisible());
        QCOMPARE(opacityOf(statistics), 0.0);
        QCOMPARE(controller.titleLabel()->text(), QStringLiteral("Quillsum"));
        QCOMPARE(controller.window()->windowFlags() & Qt::WindowStaysOnTopHint, Qt::WindowStaysOnTopHint);

        QTRY_VERIFY(requestFor("One two three.") >= 0);
        // Only the first figure is checked here: it appears as the word count text "•Words: 3".
        m_service->answer(requestFor("One two three."), {3, 12, 14, 1, 1, 0, 1, 0});
        QTRY_COMPARE(controller.tallierViewController()->wordCountTextField()->text(),
                     QStringLiteral("\u2022Words: 3"));
        QVERIFY(!controller.activityIndicator()->isVisible());
        // The spinner hides as soon as the answer arrives, but the opacity only reaches 1.0 after
        // the fade, so it is polled.
        QTRY_COMPARE(opacityOf(statistics), 1.0);
    }

    void aFailedCountIsShownInsteadOfFigures()
    {
        QSMServiceProviderShowStatsWindowController controller(
            QSMAttributedString(QStringLiteral("Broken text.")));
        controller.showWindow();
        QTRY_VERIFY(requestFor("Broken text.") >= 0);
        m_service->fail(requestFor("Broken text."), QStringLiteral("broken"));
        QTRY_VERIFY(!controller.activityIndicator()->isVisible());
        // A failure replaces the title with a general message, and the service's reason ("broken")
        // is kept in the tooltip.
        QCOMPARE(controller.titleLabel()->text(), QStringLiteral("Quillsum could not count the text."));
        QVERIFY(controller.titleLabel()->toolTip().contains(QLatin1String("broken")));

        // A service that stayed busy says so.
        const QString busy = QString::fromLatin1(QSMTallierServiceConnection::StillBusyMessage);
        // Unlike an ordinary failure, the busy message itself becomes the title.
        Q_EMIT controller.tallierViewController()->asyncCountOperationFailed(busy);
        QCOMPARE(controller.titleLabel()->text(), busy);
    }

    void windowSizeFollowsTheWidestShownLabel_data()
    {
        QTest::addColumn<double>("windowWidth");
        QTest::addColumn<QList<double>>("widths");
        QTest::addColumn<QList<bool>>("hidden");
        QTest::addColumn<double>("expectedWidth");
        // A shown label at least as wide as the window sets the width to its own width plus 10:
        // 260 gives 270. The height is always the 119 of the label block plus 31, which is 150.
        QTest::newRow("one label at least as wide")
            << 200.0 << QList<double>{120, 260, 80} << QList<bool>{false, false, false} << 270.0;
        // Equality counts as "as wide": 200 gives 210.
        QTest::newRow("exactly as wide") << 200.0 << QList<double>{200} << QList<bool>{false} << 210.0;
        QTest::newRow("narrower labels keep the width")
            << 200.0 << QList<double>{150, 199} << QList<bool>{false, false} << 200.0;
        QTest::newRow("a hidden label does not count")
            << 200.0 << QList<double>{300, 120} << QList<bool>{true, false} << 200.0;
        // The last shown label that is at least the window width decides, not the widest one: 300
        // and then 250 give 260.
        QTest::newRow("the last wide label wins")
            << 200.0 << QList<double>{300, 250} << QList<bool>{false, false} << 260.0;
    }

    void windowSizeFollowsTheWidestShownLabel()
    {
        QFETCH(double, windowWidth);
        QFETCH(QList<double>, widths);
        QFETCH(QList<bool>, hidden);
        QFETCH(double, expectedWidth);
        QList<QSMServiceProviderStatsWindowLayout::Label> labels;
        for (qsizetype index = 0; index < widths.size(); ++index)
            labels.append({widths[index], hidden[index]});
        QCOMPARE(QSMServiceProviderStatsWindowLayout::fittedWindowSize(windowWidth, labels, 119),
                 QSizeF(expectedWidth, 150));
    }

    void layoutNumbers()
    {
        // Bottom-up frames for a 270×150 window with a 119-high statistics view and a 1-point
        // separator.
        const auto frames = QSMServiceProviderStatsWindowLayout::framesForSizes({
            .window = {270, 150},
            .contentViewWidth = 270,
            .statisticsView = {270, 119},
            .activityIndicator = {16, 16},
            .closeButton = {22, 22},
            .titleLabel = {100, 18},
            .lineHeight = 1,
        });
        QCOMPARE(frames.statisticsView, QRectF(0, 0, 270, 119));
        // 5 from the left, and 150 − 16 − 4 = 130 up.
        QCOMPARE(frames.activityIndicator, QRectF(5, 130, 16, 16));
        // Flush right at 270 − 22 = 248, and 119 + 2 = 121 up, just above the separator.
        QCOMPARE(frames.closeButton, QRectF(248, 121, 22, 22));
        // Spans from the spinner's right edge (5 + 16 = 21) to the close button (248), so it is
        // 227 wide; its y is 150 − 18 − 3 = 129.
        QCOMPARE(frames.titleLabel, QRectF(21, 129, 227, 18));
        // The separator sits at 119 + 1 = 120, directly above the statistics view.
        QCOMPARE(frames.lineSeparator, QRectF(0, 120, 270, 1));
    }

    // The window as laid out: its height is the label block's + 31 and every part is where the
    // rules put it.
    void windowIsLaidOutByTheRules()
    {
        QSMServiceProviderShowStatsWindowController controller(QSMAttributedString(QStringLiteral("Text.")));
        controller.showWindow();
        QWidget *window = controller.window();
        QWidget *statistics = controller.tallierViewController()->view();
        // The layout is applied after showing, so the height is polled until it equals the label
        // block plus 31.
        QTRY_COMPARE(window->height(), statistics->height() + 31);
        QCOMPARE(bottomUpFrame(statistics).topLeft(), QPointF(0, 0));
        QCOMPARE(statistics->width(), window->width());
        const QRectF indicator = bottomUpFrame(controller.activityIndicator());
        // The same rules as in layoutNumbers, now checked against live widgets of whatever size
        // the fonts give.
        QCOMPARE(indicator.topLeft(), QPointF(5, window->height() - indicator.height() - 4));
        const QRectF close = bottomUpFrame(controller.closeButton());
        QCOMPARE(close.topLeft(), QPointF(window->width() - close.width(), statistics->height() + 2));
        const QRectF title = bottomUpFrame(controller.titleLabel());
        QCOMPARE(title.x(), indicator.right());
        QCOMPARE(title.right(), close.x());
        QCOMPARE(title.y(), window->height() - title.height() - 3);
        QCOMPARE(bottomUpFrame(controller.lineSeparator()),
                 QRectF(0, statistics->height() + 1, window->width(), 1));
        for (const QLabel *label : controller.tallierViewController()->visibleTextfieldsForLayout())
            QVERIFY(label->width() < window->width());
    }

    void everyControlAndLabelHasAnAccessibleName()
    {
        QSMServiceProviderShowStatsWindowController controller(
            QSMAttributedString(QStringLiteral("Named text.")));
        // The window is never shown here; the controller still sends its request, and the labels
        // are filled once it is answered.
        QTRY_VERIFY(requestFor("Named text.") >= 0);
        m_service->answer(requestFor("Named text."), {2, 9, 11, 1, 1, 0, 1, 0});
        QTRY_VERIFY(!controller.tallierViewController()->wordCountTextField()->text().isEmpty());
        const QList<QWidget *> widgets = controller.window()->findChildren<QWidget *>();
        // At least twelve child widgets are expected, so an empty search cannot pass by accident.
        QVERIFY(widgets.size() >= 12);
        for (const QWidget *widget : widgets) {
            const auto *label = qobject_cast<const QLabel *>(widget);
            const QString name =
                widget->accessibleName().isEmpty() && label ? label->text() : widget->accessibleName();
            // On failure, the widget's object name is printed to identify it.
            QVERIFY2(!name.isEmpty(), qPrintable(widget->objectName()));
        }
    }

private:
    // Shared by every case. Its request list is cleared in init, and a case answers only the
    // request that holds its own text.
    std::unique_ptr<FakeTallierService> m_service;
    // One folder for the whole run, so files written by earlier cases are still there in later
    // ones.
    QTemporaryDir m_folder;
};

QSM_TEST_MAIN_ON_PRIVATE_BUS(TestServiceProvider)
#include "tst_service_provider.moc"
