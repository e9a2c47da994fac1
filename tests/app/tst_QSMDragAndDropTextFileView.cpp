/*
 * Tests of the drop well that turns dragged files into text for its delegate. initTestCase writes
 * the files once into a temporary folder; init gives each test a fresh 400 × 200 view and an
 * emptied RecordingDelegate, whose lists record every callback so tests can check what was
 * reported. Drags are simulated by sending enter and drop events directly, or with
 * simulateDraggedInFileURL. A single document is read off the main thread, so its results are
 * awaited with retrying comparisons, while several files dropped together go to the delegate as
 * one list without being read.
 */
#include "QSMAppResources.h"
#include "QSMAppTestSupport.h"
#include "QSMDragAndDropTextFileView.h"
#include "QSMTestSupport.h"
#include "QSMViewExtension.h"

#include <QDragEnterEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Records what the well reports.
class RecordingDelegate : public QSMDragAndDropTextFileViewDelegate
{
public:
    // Returning true opts in to the will-begin callback, which is what fills began.
    bool respondsToWillBeginAttemptToCreateAttributedString() const override { return true; }
    void
    dragAndDropTextFileViewWillBeginAttemptToCreateAttributedStringFromFileURL(QSMDragAndDropTextFileView *,
                                                                               const QUrl &url) override
    {
        began.append(url);
    }
    void dragAndDropTextFileViewCreatedAttributedString(QSMDragAndDropTextFileView *,
                                                        const QSMAttributedString &string,
                                                        const QUrl &url) override
    {
        // The URL is kept with the plain text of the string, which the tests compare against file
        // contents.
        created.append({url, string.string()});
    }
    void dragAndDropTextFileViewDidFailToCreateAttributedStringFromFileURL(QSMDragAndDropTextFileView *,
                                                                           const QUrl &url) override
    {
        failed.append(url);
    }
    void dragAndDropTextFileViewDidPressClearButton(QSMDragAndDropTextFileView *) override { ++clears; }
    // Each drop of several files adds one list to several.
    void dragAndDropTextFileViewDidDragAndDropFileURLs(QSMDragAndDropTextFileView *,
                                                       const QList<QUrl> &urls) override
    {
        several.append(urls);
    }

    // URLs whose read started.
    QList<QUrl> began;
    // Each document read, as its URL and plain text.
    QList<QPair<QUrl, QString>> created;
    // URLs whose read failed.
    QList<QUrl> failed;
    // Clear button presses.
    int clears = 0;
    // One entry per drop of several files.
    QList<QList<QUrl>> several;
};

QList<QUrl> urlsOf(const QStringList &paths)
{
    // The order of the paths is kept, which the comparisons of dropped lists rely on.
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls.append(QUrl::fromLocalFile(path));
    return urls;
}

} // namespace

class TestDragAndDropTextFileView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void acceptanceOfDrags_data();
    void acceptanceOfDrags();
    void dropOfOneDocumentReadsIt();
    void dropOfSeveralDocumentsHandsThemOverUnread();
    void pdfPathByExtensionInAnyCase();
    void unreadableDocumentKeepsThePreviousName();
    void clearShowsTheCentredHint();
    void clearDropsAReadStillUnderWay();
    void longFileNameLosesItsMiddle();

private:
    // Sends enter, then drop, as the window system does; answers (entered accepted, drop accepted).
    QPair<bool, bool> dragAndDrop(const QList<QUrl> &urls);

    // Lives for the whole test case; every file written into it is shared by all tests.
    QTemporaryDir m_dir;
    QString m_text;
    QString m_html;
    QString m_image;
    QString m_other;
    // Held by pointer so that init and cleanup can build and destroy a view for each test.
    std::unique_ptr<QSMDragAndDropTextFileView> m_view;
    // The same object is reassigned in init, so the address given to each new view is always this
    // one.
    RecordingDelegate m_delegate;
};

void TestDragAndDropTextFileView::initTestCase()
{
    // The store is emptied before the view or anything else reads preferences.
    QSMTestSupport::resetPreferencesStore();
    QSMAppResources::initialize();
    QVERIFY(m_dir.isValid());
    const QDir dir(m_dir.path());
    m_text = QSMAppTestSupport::writeFile(dir, QStringLiteral("notes.txt"), "Three little words.\n");
    m_html = QSMAppTestSupport::writeFile(dir, QStringLiteral("page.html"),
                                          "<html><body><p>Hello there</p></body></html>");
    // A second readable text file, used only in the drop of several files.
    m_other = QSMAppTestSupport::writeFile(dir, QStringLiteral("other.txt"), "Another one here.\n");
    // A PNG signature and nothing else is still typed as an image by its name and content.
    m_image = QSMAppTestSupport::writeFile(dir, QStringLiteral("picture.png"),
                                           QByteArray::fromHex("89504e470d0a1a0a0000000d49484452"));
}

void TestDragAndDropTextFileView::init()
{
    // Assigning a default delegate empties the lists and count in place, keeping the address that
    // setDelegate receives.
    m_delegate = RecordingDelegate();
    m_view = std::make_unique<QSMDragAndDropTextFileView>();
    // The width of 400 is what the centring checks below divide by two.
    m_view->resize(400, 200);
    m_view->setDelegate(&m_delegate);
}

void TestDragAndDropTextFileView::cleanup()
{
    m_view.reset();
}

// The enter result is read before the drop is sent, because each event's accepted flag is
// independent and both are returned.
QPair<bool, bool> TestDragAndDropTextFileView::dragAndDrop(const QList<QUrl> &urls)
{
    QMimeData data;
    data.setUrls(urls);
    const QPoint point(100, 100);
    QDragEnterEvent enter(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_view.get(), &enter);
    const bool entered = enter.isAccepted();
    QDropEvent drop(QPointF(point), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_view.get(), &drop);
    return {entered, drop.isAccepted()};
}

void TestDragAndDropTextFileView::acceptanceOfDrags_data()
{
    // Whether the enter is accepted, how many dropped items count as valid, and which names are
    // refused, all read right after the enter.
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("validItems");
    QTest::addColumn<QStringList>("refused");

    QTest::newRow("image alone") << QStringList{QStringLiteral("picture.png")} << false << 0
                                 << QStringList{QStringLiteral("picture.png")};
    QTest::newRow("text and image") << QStringList{QStringLiteral("notes.txt"), QStringLiteral("picture.png")}
                                    << true << 1 << QStringList{QStringLiteral("picture.png")};
    QTest::newRow("html is text") << QStringList{QStringLiteral("page.html")} << true << 1 << QStringList{};
    // gone.txt is never written, so a missing file is refused like an image.
    QTest::newRow("missing file") << QStringList{QStringLiteral("gone.txt")} << false << 0
                                  << QStringList{QStringLiteral("gone.txt")};
}

void TestDragAndDropTextFileView::acceptanceOfDrags()
{
    QFETCH(QStringList, names);
    QFETCH(bool, accepted);
    QFETCH(int, validItems);
    QFETCH(QStringList, refused);

    QStringList paths;
    for (const QString &name : names)
        paths.append(QDir(m_dir.path()).filePath(name));
    QMimeData data;
    data.setUrls(urlsOf(paths));
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_view.get(), &enter);
    QCOMPARE(enter.isAccepted(), accepted);
    // The view's counts are read after the enter alone, before any drop.
    QCOMPARE(m_view->numberOfValidItemsForDrop(), validItems);
    QStringList refusedNames;
    for (const QUrl &url : m_view->refusedDraggingItems())
        refusedNames.append(url.fileName());
    QCOMPARE(refusedNames, refused);

    if (accepted) {
        QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_view.get(), &drop);
        QVERIFY(drop.isAccepted());
        // The drag is over: the next one is examined afresh.
        QVERIFY(!m_view->fileURLsForCurrentDrag().has_value());
    } else {
        // A refused drag ends without further events; the next drag is not refused with it.
        QMimeData next;
        next.setUrls({QUrl::fromLocalFile(m_text)});
        QDragEnterEvent again(QPoint(50, 50), Qt::CopyAction, &next, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_view.get(), &again);
        QVERIFY(again.isAccepted());
        QDragLeaveEvent leave;
        QApplication::sendEvent(m_view.get(), &leave);
        QVERIFY(!m_view->fileURLsForCurrentDrag().has_value());
    }
    // The document read is the first name listed; in the mixed row that is notes.txt, the image
    // being refused.
    if (accepted) {
        QTRY_COMPARE(m_delegate.created.size(), 1);
        QCOMPARE(m_delegate.created.first().first.fileName(), names.first());
    } else {
        // A refused drag never starts a read.
        QCOMPARE(m_delegate.began.size(), 0);
    }
}

void TestDragAndDropTextFileView::dropOfOneDocumentReadsIt()
{
    // No document has been read yet, so there is nothing to clear.
    QVERIFY(!m_view->clearButton()->isVisibleTo(m_view.get()));
    const auto [entered, dropped] = dragAndDrop(urlsOf({m_text}));
    QVERIFY(entered);
    QVERIFY(dropped);
    // The start of the read is reported synchronously during the drop.
    QCOMPARE(m_delegate.began, urlsOf({m_text}));
    // The document is read off the main thread and reported on a later turn of the event loop.
    QCOMPARE(m_delegate.created.size(), 0);
    QTRY_COMPARE(m_delegate.created.size(), 1);
    QCOMPARE(m_delegate.created.first().second, QStringLiteral("Three little words.\n"));

    QLabel *label = m_view->infoLabel();
    QCOMPARE(label->text(), QStringLiteral("Current File: notes.txt"));
    // The label is centred in the view: int(400 × 0.5 − width × 0.5).
    QCOMPARE(label->x(), int(m_view->width() * 0.5 - label->width() * 0.5));
    QVERIFY(m_view->clearButton()->isVisibleTo(m_view.get()));
    QVERIFY(m_view->clearButton()->isEnabled());
}

void TestDragAndDropTextFileView::dropOfSeveralDocumentsHandsThemOverUnread()
{
    // Four files, one of them an image.
    const QList<QUrl> urls = urlsOf({m_other, m_image, m_text, m_html});
    const auto [entered, dropped] = dragAndDrop(urls);
    QVERIFY(entered);
    QVERIFY(dropped);
    QCOMPARE(m_delegate.several.size(), 1);
    // The image is left out and the others keep their drop order.
    QCOMPARE(m_delegate.several.first(), urlsOf({m_other, m_text, m_html}));
    // A short look at the event loop: no read starts and no document arrives.
    QTest::qWait(50);
    QVERIFY(m_delegate.began.isEmpty());
    QVERIFY(m_delegate.created.isEmpty());
}

void TestDragAndDropTextFileView::pdfPathByExtensionInAnyCase()
{
    // The extension is upper case, and the file is still read as a PDF: the text drawn on its page
    // comes back.
    const QString pdf = QSMAppTestSupport::writePDF(QDir(m_dir.path()), QStringLiteral("REPORT.PDF"),
                                                    QStringLiteral("quarterly numbers"));
    const auto [entered, dropped] = dragAndDrop(urlsOf({pdf}));
    QVERIFY(entered);
    QVERIFY(dropped);
    QTRY_COMPARE(m_delegate.created.size(), 1);
    QVERIFY2(m_delegate.created.first().second.contains(QStringLiteral("quarterly numbers")),
             qPrintable(m_delegate.created.first().second));
}

void TestDragAndDropTextFileView::unreadableDocumentKeepsThePreviousName()
{
    // A successful read first, so there is a previous name to keep.
    m_view->simulateDraggedInFileURL(QUrl::fromLocalFile(m_text));
    QTRY_COMPARE(m_delegate.created.size(), 1);
    // The file starts like a PDF but holds no document, so reading it fails.
    const QString broken = QSMAppTestSupport::writeFile(QDir(m_dir.path()), QStringLiteral("broken.pdf"),
                                                        "%PDF-1.4\nthis is not a document");
    const auto [entered, dropped] = dragAndDrop(urlsOf({broken}));
    QVERIFY(entered);
    QVERIFY(dropped);
    QTRY_COMPARE(m_delegate.failed.size(), 1);
    QCOMPARE(m_delegate.failed.first().fileName(), QStringLiteral("broken.pdf"));
    // The failure is reported, no second document is created, and the label still names the
    // earlier file.
    QCOMPARE(m_delegate.created.size(), 1);
    QCOMPARE(m_view->infoLabel()->text(), QStringLiteral("Current File: notes.txt"));
}

void TestDragAndDropTextFileView::clearShowsTheCentredHint()
{
    m_view->simulateDraggedInFileURL(QUrl::fromLocalFile(m_text));
    QTRY_COMPARE(m_delegate.created.size(), 1);
    m_view->clearButton()->click();
    // The delegate hears of the press once; the button is then hidden and disabled and the idle
    // hint returns.
    QCOMPARE(m_delegate.clears, 1);
    QVERIFY(!m_view->clearButton()->isVisibleTo(m_view.get()));
    QVERIFY(!m_view->clearButton()->isEnabled());
    QLabel *label = m_view->infoLabel();
    QCOMPARE(label->text(), QString::fromLatin1(QSMDragAndDropTextFileView::IdleHint));
    // Widget geometry is whole pixels: the centre is within half a pixel of the middle.
    QVERIFY(qAbs(QSMExtension::center(label).x() - m_view->width() * 0.5) <= 0.5);
}

void TestDragAndDropTextFileView::clearDropsAReadStillUnderWay()
{
    m_view->simulateDraggedInFileURL(QUrl::fromLocalFile(m_text));
    // Clearing right after starting the read, before its answer can arrive.
    m_view->clear();
    // The read ends on a worker and its answer, if any, is handed back to the view.
    QVERIFY(QThreadPool::globalInstance()->waitForDone(10000));
    // Delivers whatever the finished read posted back to the view, which must not reach the
    // delegate.
    QCoreApplication::sendPostedEvents();
    QVERIFY(m_delegate.created.isEmpty());
    // The well stays idle, showing the hint rather than the file's name.
    QCOMPARE(m_view->infoLabel()->text(), QString::fromLatin1(QSMDragAndDropTextFileView::IdleHint));
}

void TestDragAndDropTextFileView::longFileNameLosesItsMiddle()
{
    const QString name = QStringLiteral("a-rather-long-name-for-a-manuscript-that-goes-on-and-on-"
                                        "and-on-well-past-the-border-of-the-well-final-draft.txt");
    const QString path = QSMAppTestSupport::writeFile(QDir(m_dir.path()), name, "Some words.\n");
    // Shown and exposed, so that the label is laid out at real size before its text is fitted.
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    m_view->simulateDraggedInFileURL(QUrl::fromLocalFile(path));
    QTRY_COMPARE(m_delegate.created.size(), 1);
    QLabel *label = m_view->infoLabel();
    // The start and the end of the name survive, with an ellipsis (U+2026) in place of the middle.
    QVERIFY2(label->text().startsWith(QStringLiteral("Current File: a-rather")), qPrintable(label->text()));
    QVERIFY2(label->text().endsWith(QStringLiteral("final-draft.txt")), qPrintable(label->text()));
    QVERIFY(label->text().contains(QChar(0x2026)));
    // The shortened label fits inside the view's width.
    QVERIFY(label->geometry().left() > 0 && label->geometry().right() < m_view->width());
    // The tooltip carries the full name that the label had to cut.
    QCOMPARE(label->toolTip(), name);

    // A wider well shows more of the name, a short name is never cut.
    const int narrow = label->text().size();
    m_view->resize(700, 200);
    QTRY_VERIFY(label->text().size() > narrow);
    QVERIFY(label->geometry().right() < m_view->width());
    m_view->simulateDraggedInFileURL(QUrl::fromLocalFile(m_text));
    QTRY_COMPARE(m_delegate.created.size(), 2);
    // A short name is shown whole and has no tooltip.
    QCOMPARE(label->text(), QStringLiteral("Current File: notes.txt"));
    QCOMPARE(label->toolTip(), QString());
}

// The standard test main, without the private session bus that the action extension tests start.
QTEST_MAIN(TestDragAndDropTextFileView)
#include "tst_QSMDragAndDropTextFileView.moc"
