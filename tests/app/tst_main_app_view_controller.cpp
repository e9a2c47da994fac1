/*
 * Exercises MainAppViewController as a shown window. Each case gets a fresh controller from init
 * and cleanup destroys it, then switches the three optional statistics back on. The cases cover
 * counting of typed text, dropped and opened documents through the counting service, tab switching
 * and window resizing, the touch bar mirror of the tabs, stopping and failing counts, export
 * through the save panel, the multiple-document sheet and accessible names. Documents arrive by
 * real drag-and-drop events, by the well's simulated drop, or through openFileURLs. Many checks
 * pair an immediate assertion with a short wait, so that late counts or animations cannot slip
 * past.
 */
#include "MainAppViewController.h"
#include "QSMAlert.h"
#include "QSMAppResources.h"
#include "QSMAppTestSupport.h"
#include "QSMBottomUpGeometry.h"
#include "QSMDistributedNotificationCenter.h"
#include "QSMDragAndDropTextFileView.h"
#include "QSMExportStatsSavePanelAccessoryViewController.h"
#include "QSMProgressSheet.h"
#include "QSMRTFReader.h"
#include "QSMSegmentedControl.h"
#include "QSMTestSupport.h"
#include "QSMUserDefaultsController.h"
#include "QSMView.h"
#include "TallierViewController.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

namespace {

using Accessory = QSMExportStatsSavePanelAccessoryViewController;

// Returns the first visible save panel among the top-level widgets, or nullptr while none is
// showing.
QSMSavePanel *runningSavePanel()
{
    const auto widgets = QApplication::topLevelWidgets();
    for (QWidget *widget : widgets) {
        if (auto *panel = qobject_cast<QSMSavePanel *>(widget); panel && panel->isVisible())
            return panel;
    }
    return nullptr;
}

// Fills in the running save panel as a user would and confirms it.
void saveThroughPanel(const QString &directory, const QString &name, qint64 format)
{
    // QTRY_VERIFY returns from this function on timeout, so a panel that never appears fails the
    // calling test here.
    QSMSavePanel *panel = nullptr;
    QTRY_VERIFY((panel = runningSavePanel()) != nullptr);
    auto *popUp = panel->findChild<QComboBox *>(QStringLiteral("saveAsFileTypePopUpButton"));
    QVERIFY(popUp);
    popUp->setCurrentIndex(popUp->findData(format));
    // setCurrentIndex does not emit activated, the signal a user's choice raises, so it is emitted
    // by hand so the panel reacts to the new format.
    Q_EMIT popUp->activated(popUp->currentIndex());
    panel->setDirectory(directory);
    // The name is given without an extension in some calls; the export case expects the chosen
    // format to add it, so "single" saved as HTML becomes single.html.
    panel->setNameFieldStringValue(name);
    panel->accept();
}

// The words shown, and the file name they are shown under, whenever export becomes possible.
using ShownFigures = QList<QPair<QString, quint64>>;

// Every control, label and text area under the root that a screen reader would find without a name.
QStringList unnamedControls(QWidget *root)
{
    // Roles a screen reader announces by name. Widgets of the two custom classes count as controls
    // whatever role they report.
    static const QList<QAccessible::Role> namedRoles = {
        QAccessible::PushButton,   QAccessible::ButtonMenu,  QAccessible::CheckBox,
        QAccessible::RadioButton,  QAccessible::ComboBox,    QAccessible::StaticText,
        QAccessible::EditableText, QAccessible::ProgressBar, QAccessible::Graphic,
        QAccessible::PageTabList,  QAccessible::Table,       QAccessible::List};
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    widgets.prepend(root);
    QStringList unnamed;
    for (QWidget *widget : std::as_const(widgets)) {
        // Widgets hidden relative to the root are skipped, but the root itself is always checked,
        // even when hidden.
        if (!widget->isVisibleTo(root) && widget != root)
            continue;
        QAccessibleInterface *interface = QAccessible::queryAccessibleInterface(widget);
        if (!interface)
            continue;
        const bool control = namedRoles.contains(interface->role()) || qobject_cast<QSMView *>(widget) ||
                             qobject_cast<QSMSegmentedControl *>(widget);
        // Names made only of whitespace count as missing. Each entry gives the object name and
        // class so a failure shows which widget lacks one.
        if (control && interface->text(QAccessible::Name).trimmed().isEmpty())
            unnamed.append(QStringLiteral("%1 (%2)").arg(
                widget->objectName(), QString::fromLatin1(widget->metaObject()->className())));
    }
    return unnamed;
}

QString readFile(const QString &path)
{
    QFile file(path);
    // An unreadable file gives an empty string, which then fails the comparison that follows.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

class TestMainAppViewController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void typingUpdatesTheFiguresAfterTheEvent();
    void tabsRecountAndResizeTheWindow();
    void windowFitsTheVisibleStatistics();
    void touchBarMirrorsTheTabs();
    void droppedDocumentIsCountedByTheService();
    void docxDocumentIsCountedAsAPackage();
    void unsupportedDocumentShowsTheAlert();
    void clearZeroesTheFigures();
    void stopButtonEndsACountInProgress();
    void stopButtonDuringTheReadLeavesTheWellIdle();
    void exportOfTheCurrentDocument();
    void severalDroppedDocumentsOpenTheSheetOnce();
    void exportFollowsTheDocumentTab();
    void documentsHandedOverDuringACountWaitTheirTurn();
    void escapeOnTheProgressSheetStopsTheCount();
    void failedCountEndsTheSheetAndEmptiesTheWell_data();
    void failedCountEndsTheSheetAndEmptiesTheWell();
    void docxFiguresStayWhenSwitchingTabs();
    void windowKeepsItsSizeAndStaysOnScreen();
    void everyControlHasAnAccessibleName();

private:
    void loadDocument(const QString &path);

    // Holds the two sample documents for the whole run; it must stay valid until the last case,
    // since every case reads from it.
    QTemporaryDir m_dir;
    QString m_notes;
    QString m_second;
    // A unique_ptr so each case can rebuild the controller in init and destroy it in cleanup.
    std::unique_ptr<MainAppViewController> m_controller;
};

void TestMainAppViewController::initTestCase()
{
    QSMTestSupport::resetPreferencesStore();
    QVERIFY2(QSMAppTestSupport::ensureTallierService(), "The counting service cannot be started.");
    QSMUserDefaultsController::configureUserDefaultsOnApplicationLaunch();
    QSMAppResources::initialize();
    QVERIFY(m_dir.isValid());
    // Clears the app's own settings store, so window positions or export folders saved by earlier
    // runs do not affect these cases.
    QSettings(QStringLiteral("Inkhollow"), QStringLiteral("Quillsum")).clear();
    const QDir dir(m_dir.path());
    // "The quick brown fox jumps over the lazy dog." has 9 words and "It naps." has 2, giving the
    // 11 words and 2 sentences the cases expect.
    m_notes = QSMAppTestSupport::writeFile(dir, QStringLiteral("notes.txt"),
                                           "The quick brown fox jumps over the lazy dog.\nIt naps.\n");
    // Three words, the figure checked when this document is counted after notes.txt.
    m_second = QSMAppTestSupport::writeFile(dir, QStringLiteral("second.txt"), "One two three.\n");
}

void TestMainAppViewController::init()
{
    m_controller = std::make_unique<MainAppViewController>();
    m_controller->show();
    // Waiting for exposure makes sure geometry and visibility checks run against a window that is
    // really on screen.
    QVERIFY(QTest::qWaitForWindowExposed(m_controller.get()));
}

void TestMainAppViewController::cleanup()
{
    // The controller is destroyed first; afterwards the sentence, line and paragraph counts, which
    // some cases switch off, are shown again for the next case.
    m_controller.reset();
    QSMUserDefaultsController::setShowSentencesCountPreference(true);
    QSMUserDefaultsController::setShowLineCountPreference(true);
    QSMUserDefaultsController::setShowParagraphCountPreference(true);
}

void TestMainAppViewController::loadDocument(const QString &path)
{
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    QSMDragAndDropTextFileView *well = m_controller->dragAndDropTextFileView();
    // A drag-enter is sent before the drop, the same order as a real drag, so the well's
    // acceptance of the drag is exercised too.
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(well, &enter);
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(well, &drop);
    // Both events are delivered synchronously, so whether the drop was accepted is known as soon
    // as sendEvent returns.
    QVERIFY(drop.isAccepted());
}

void TestMainAppViewController::typingUpdatesTheFiguresAfterTheEvent()
{
    TallierViewController *panel = m_controller->tallierViewController();
    QTest::keyClicks(m_controller->textView(), QStringLiteral("Hello brave world"));
    // The count runs on a later turn of the event loop, not inside the edit.
    QCOMPARE(panel->tallier().numberOfWords, quint64(0));
    QTRY_COMPARE(panel->tallier().numberOfWords, quint64(3));
    QCOMPARE(panel->wordCountTextField()->text(), QStringLiteral("•Word Count: 3"));

    // Ctrl+Backspace deletes the last word, leaving "Hello brave": 2 words.
    QTest::keyClick(m_controller->textView(), Qt::Key_Backspace, Qt::ControlModifier);
    QTRY_COMPARE(panel->tallier().numberOfWords, quint64(2));

    // An edit followed at once by a switch to the document tab leaves that tab's figures alone.
    QTest::keyClicks(m_controller->textView(), QStringLiteral(" again"));
    m_controller->selectTab(MainAppViewController::DocumentTab);
    // A short look: no late count of the typed text reaches the document tab.
    QTest::qWait(100);
    // The document tab has no document, so its figures stay at 0. After the switch back, "Hello
    // brave again" is counted as 3.
    QCOMPARE(panel->tallier().numberOfWords, quint64(0));
    m_controller->selectTab(MainAppViewController::TypedTextTab);
    QTRY_COMPARE(panel->tallier().numberOfWords, quint64(3));
}

void TestMainAppViewController::tabsRecountAndResizeTheWindow()
{
    TallierViewController *panel = m_controller->tallierViewController();
    m_controller->textView()->setPlainText(QStringLiteral("four words right here"));
    QTRY_COMPARE(panel->tallier().numberOfWords, quint64(4));

    // No document loaded: the document tab shows zero figures.
    m_controller->selectTab(MainAppViewController::DocumentTab);
    QTRY_COMPARE(panel->tallier().numberOfWords, quint64(0));
    m_controller->selectTab(MainAppViewController::TypedTextTab);
    QTRY_COMPARE(panel->tallier().numberOfWords, quint64(4));

    const QRect before = m_controller->geometry();
    m_controller->selectTab(MainAppViewController::WatchTab);
    // The watch tab drops the statistics panel, so its height is the original height minus the
    // tallest the panel can be.
    const int watchHeight =
        m_controller->originalWindowSize().height() - int(m_controller->maxTallierViewHeight());
    QTRY_COMPARE(m_controller->height(), watchHeight);
    // The vertical centre stays where it was.
    QVERIFY(qAbs(m_controller->geometry().center().y() - before.center().y()) <= 1);

    // Switching a statistic off while on the watch tab leaves the window alone.
    QSMUserDefaultsController::setShowLineCountPreference(false);
    // Preference changes take effect only once this notification is posted; the window menus react
    // to the notification, not to the setter.
    QSMUserDefaultsController::postPreferencesChangedNotification();
    // A look longer than the window's resizing animation: the window keeps its size.
    QTest::qWait(300);
    QCOMPARE(m_controller->height(), watchHeight);

    m_controller->selectTab(MainAppViewController::TypedTextTab);
    QTRY_COMPARE(m_controller->height(), m_controller->originalWindowSize().height());
}

void TestMainAppViewController::windowFitsTheVisibleStatistics()
{
    const int original = m_controller->originalWindowSize().height();
    QCOMPARE(m_controller->height(), original);

    // Seven of eight: still the full height.
    QSMUserDefaultsController::setShowParagraphCountPreference(false);
    QSMUserDefaultsController::postPreferencesChangedNotification();
    // Eight statistics are shown by default; with one hidden, seven remain and the window keeps
    // its full height.
    QTRY_COMPARE(m_controller->tallierViewController()->visibleTextfieldsForLayout().size(), 7);
    // A look longer than the window's resizing animation: the window keeps its size.
    QTest::qWait(300);
    QCOMPARE(m_controller->height(), original);

    // Five: the window ends 10 points under the last visible label.
    QSMUserDefaultsController::setShowSentencesCountPreference(false);
    QSMUserDefaultsController::setShowLineCountPreference(false);
    QSMUserDefaultsController::postPreferencesChangedNotification();
    QTRY_COMPARE(m_controller->tallierViewController()->visibleTextfieldsForLayout().size(), 5);
    // lastY is the last visible label's origin in bottom-up coordinates. The window loses lastY -
    // 10 in height, so with lastY at 40 it becomes 30 shorter, leaving 10 points below that label.
    const double lastY = QSMBottomUpGeometry::frameOrigin(
                             m_controller->tallierViewController()->visibleTextfieldsForLayout().last())
                             .y();
    QVERIFY(lastY > 10);
    QTRY_COMPARE(m_controller->height(), int(original + 10 - lastY));
}

void TestMainAppViewController::touchBarMirrorsTheTabs()
{
    const std::unique_ptr<QSMTouchBar> bar = m_controller->makeTouchBar();
    QCOMPARE(bar->customizationIdentifier(), QStringLiteral("com.qsm.mainappvc.touchbar.id"));
    QCOMPARE(bar->defaultItemIdentifiers().first(), QStringLiteral("com.qsm.tabview.touchbar.item.id"));
    // The bar offers the same items by default as it allows in customization.
    QCOMPARE(bar->defaultItemIdentifiers(), bar->customizationAllowedItemIdentifiers());
    QVERIFY(!bar->itemForIdentifier(QStringLiteral("another.item")));

    const auto item = bar->itemForIdentifier(QStringLiteral("com.qsm.tabview.touchbar.item.id"));
    QVERIFY(item);
    auto *control = qobject_cast<QSMSegmentedControl *>(item->view());
    QVERIFY(control);
    QCOMPARE(control, m_controller->tabViewTouchBarItemSegmentedControl());
    QCOMPARE(control->segmentCount(), m_controller->tabView()->count());
    m_controller->selectTab(MainAppViewController::DocumentTab);
    QCOMPARE(control->selectedSegment(), int(MainAppViewController::DocumentTab));
    control->setSelectedSegment(MainAppViewController::TypedTextTab);
    // Changing the segment does not switch the tab on its own; the action method copies the
    // selection to the tab view.
    m_controller->tabViewTouchBarItemSegmentedControlAction();
    QCOMPARE(m_controller->tabView()->currentIndex(), int(MainAppViewController::TypedTextTab));

    // A screen reader toggles a segment (it does not click it); the tab follows all the same.
    const auto segments = control->findChildren<QAbstractButton *>();
    QCOMPARE(segments.size(), m_controller->tabView()->count());
    // A screen reader toggles a segment rather than clicking it. Each toggle must move both the
    // tab and the selected segment, tried on two different tabs.
    for (const int tab : {int(MainAppViewController::WatchTab), int(MainAppViewController::DocumentTab)}) {
        QAccessibleActionInterface *actions =
            QAccessible::queryAccessibleInterface(segments.at(tab))->actionInterface();
        QVERIFY(actions && actions->actionNames().contains(QAccessibleActionInterface::toggleAction()));
        actions->doAction(QAccessibleActionInterface::toggleAction());
        QCOMPARE(m_controller->tabView()->currentIndex(), tab);
        QCOMPARE(control->selectedSegment(), tab);
    }
    QTest::mouseClick(segments.at(MainAppViewController::TypedTextTab), Qt::LeftButton);
    QCOMPARE(m_controller->tabView()->currentIndex(), int(MainAppViewController::TypedTextTab));
}

void TestMainAppViewController::droppedDocumentIsCountedByTheService()
{
    m_controller->selectTab(MainAppViewController::DocumentTab);
    loadDocument(m_notes);
    // The progress sheet is visible and animating as soon as the drop returns, before the service
    // has replied.
    QVERIFY(m_controller->progressWindow()->isVisible());
    QVERIFY(m_controller->progressWindow()->isAnimating());
    QTRY_VERIFY_WITH_TIMEOUT(m_controller->saveStatsOfDraggedInFileButton()->isVisible(), 30000);
    const TallierModel &model = m_controller->tallierViewController()->tallier();
    QCOMPARE(model.numberOfWords, quint64(11));
    QCOMPARE(model.numberOfSentences, quint64(2));
    QVERIFY(!m_controller->progressWindow()->isVisible());
    QVERIFY(!m_controller->chooseTextFilesButton()->isVisible());
    QCOMPARE(m_controller->dragAndDropTextFileView()->titleString(), QStringLiteral("notes.txt"));
    // The document's text is kept after the count; the tab switches below recount it from this
    // stored copy.
    QVERIFY(m_controller->currentAttributedStringFromFile());

    // Back on the document tab after typing, the stored text is counted again in process.
    m_controller->selectTab(MainAppViewController::TypedTextTab);
    QTRY_COMPARE(model.numberOfWords, quint64(0));
    m_controller->selectTab(MainAppViewController::DocumentTab);
    QTRY_COMPARE(model.numberOfWords, quint64(11));
}

void TestMainAppViewController::docxDocumentIsCountedAsAPackage()
{
    const QString docx = QStringLiteral(QSM_CORPUS_DIR "/docx/pandoc/headers.docx");
    // The docx corpus is optional; without it the case is skipped instead of failed.
    if (!QFile::exists(docx))
        QSKIP("The document corpus is not here.");
    m_controller->selectTab(MainAppViewController::DocumentTab);
    m_controller->dragAndDropTextFileView()->simulateDraggedInFileURL(QUrl::fromLocalFile(docx));
    QTRY_VERIFY_WITH_TIMEOUT(m_controller->saveStatsOfDraggedInFileButton()->isVisible(), 30000);
    QVERIFY(m_controller->tallierViewController()->tallier().numberOfWords > 0);
}

void TestMainAppViewController::unsupportedDocumentShowsTheAlert()
{
    // The file has a PDF header and nothing usable after it, so it is refused as an unsupported
    // type.
    const QString broken = QSMAppTestSupport::writeFile(QDir(m_dir.path()), QStringLiteral("broken.pdf"),
                                                        "%PDF-1.4\nnot really");
    QSMAppTestSupport::MessageBoxCatcher alerts;
    m_controller->selectTab(MainAppViewController::DocumentTab);
    loadDocument(broken);
    QTRY_COMPARE(alerts.texts, QStringList{QStringLiteral("File Type Not Supported")});
    QCOMPARE(alerts.informativeTexts,
             QStringList{QStringLiteral("You dragged in a file type that is not supported.")});
    // Wide enough that the message and its explanation stay on one line each.
    QVERIFY2(alerts.widths.first() >= QSMAlert::MinimumWidth,
             qPrintable(QString::number(alerts.widths.first())));
    // A refused file ends the sheet and leaves the well in its idle state: the choose button is
    // back and there is nothing to save.
    QTRY_VERIFY(!m_controller->progressWindow()->isVisible());
    QVERIFY(m_controller->chooseTextFilesButton()->isVisible());
    QVERIFY(!m_controller->saveStatsOfDraggedInFileButton()->isVisible());
}

void TestMainAppViewController::clearZeroesTheFigures()
{
    m_controller->selectTab(MainAppViewController::DocumentTab);
    loadDocument(m_notes);
    QTRY_VERIFY_WITH_TIMEOUT(m_controller->saveStatsOfDraggedInFileButton()->isVisible(), 30000);
    m_controller->dragAndDropTextFileView()->clearButton()->click();
    QTRY_COMPARE(m_controller->tallierViewController()->tallier().numberOfWords, quint64(0));
    // Clearing drops the stored document text as well as zeroing the figures and the title.
    QVERIFY(!m_controller->currentAttributedStringFromFile());
    QVERIFY(m_controller->chooseTextFilesButton()->isVisible());
    QVERIFY(!m_controller->saveStatsOfDraggedInFileButton()->isVisible());
    QCOMPARE(m_controller->dragAndDropTextFileView()->titleString(), QString());
}

void TestMainAppViewController::stopButtonEndsACountInProgress()
{
    TallierViewController *panel = m_controller->tallierViewController();
    // Press Stop the moment the request leaves, before any reply can come back.
    connect(panel, &TallierViewController::isAsyncCountOperationInProgressChanged, this,
            [this](bool inProgress) {
                if (inProgress)
                    m_controller->progressWindow()->stopButton()->click();
            });
    m_controller->selectTab(MainAppViewController::DocumentTab);
    loadDocument(m_notes);
    QTRY_VERIFY(!m_controller->progressWindow()->isVisible());
    QVERIFY(!m_controller->progressWindow()->isAnimating());
    QVERIFY(!panel->isAsyncCountOperationInProgress());
    // A look as long as a count takes: none comes back.
    QTest::qWait(1000);
    QCOMPARE(panel->tallier().numberOfWords, quint64(0));
    QVERIFY(!m_controller->saveStatsOfDraggedInFileButton()->isVisible());
    QVERIFY(m_controller->chooseTextFilesButton()->isVisible());
    QCOMPARE(m_controller->dragAndDropTextFileView()->infoLabel()->text(),
             QString::fromLatin1(QSMDragAndDropTextFileView::IdleHint));
}

void TestMainAppViewController::stopButtonDuringTheReadLeavesTheWellIdle()
{
    m_controller->selectTab(MainAppViewController::DocumentTab);
    // The simulated drop starts the file read. Stop is clicked while the sheet is still up, before
    // any count request has been made.
    m_controller->dragAndDropTextFileView()->simulateDraggedInFileURL(QUrl::fromLocalFile(m_notes));
    QVERIFY(m_controller->progressWindow()->isVisible());
    m_controller->progressWindow()->stopButton()->click();
    QVERIFY(!m_controller->progressWindow()->isVisible());
    // A look as long as a read takes: the stopped one starts no count.
    QTest::qWait(1000);
    QVERIFY(!m_controller->tallierViewController()->isAsyncCountOperationInProgress());
    QVERIFY(!m_controller->currentAttributedStringFromFile());
    QVERIFY(!m_controller->saveStatsOfDraggedInFileButton()->isVisible());
}

void TestMainAppViewController::exportOfTheCurrentDocument()
{
    m_controller->selectTab(MainAppViewController::DocumentTab);
    loadDocument(m_notes);
    QTRY_VERIFY_WITH_TIMEOUT(m_controller->saveStatsOfDraggedInFileButton()->isVisible(), 30000);
    const TallierViewController *panel = m_controller->tallierViewController();

    // The panel suggests a name after the document and opens beside it.
    m_controller->saveStatsOfDraggedInFileButton()->click();
    QSMSavePanel *savePanel = nullptr;
    QTRY_VERIFY((savePanel = runningSavePanel()) != nullptr);
    // The suggested name is the document's base name followed by " statistics.rtf", and the panel
    // opens in the document's folder.
    QCOMPARE(savePanel->nameFieldStringValue(), QStringLiteral("notes statistics.rtf"));
    QCOMPARE(QDir(savePanel->directory().absolutePath()), QDir(m_dir.path()));
    const QString exports = QDir(m_dir.path()).filePath(QStringLiteral("exports"));
    QVERIFY(QDir().mkpath(exports));
    saveThroughPanel(exports, QStringLiteral("single"), Accessory::HTMLFormat);
    const QString htmlPath = QDir(exports).filePath(QStringLiteral("single.html"));
    QTRY_VERIFY(QFile::exists(htmlPath));
    const QString html = readFile(htmlPath);
    // The saved HTML must match exactly what the panel produces for the same title with the flag
    // set to true.
    QCOMPARE(html, panel->htmlRepresentationWithTitle(QStringLiteral("notes.txt"), true));
    QVERIFY(html.startsWith(QStringLiteral("<!DOCTYPE html>")));
    QVERIFY(html.contains(QStringLiteral("<strong>notes.txt</strong>")));
    QVERIFY(html.contains(QStringLiteral("-Word Count: 11")));

    // The next export starts where the last one went.
    m_controller->saveStatsOfDraggedInFileButton()->click();
    QTRY_VERIFY((savePanel = runningSavePanel()) != nullptr);
    // The second panel opens in the exports folder used by the previous save.
    QCOMPARE(QDir(savePanel->directory().absolutePath()), QDir(exports));
    saveThroughPanel(m_dir.path(), QStringLiteral("single.rtf"), Accessory::RichTextFormat);
    const QString rtfPath = QDir(m_dir.path()).filePath(QStringLiteral("single.rtf"));
    QTRY_VERIFY(QFile::exists(rtfPath));
    QFile rtf(rtfPath);
    QVERIFY(rtf.open(QIODevice::ReadOnly));
    const QByteArray bytes = rtf.readAll();
    QVERIFY(bytes.startsWith("{\\rtf"));
    // The RTF is parsed back, so the check is on the text it holds, not on raw control words.
    const std::optional<QSMAttributedString> text = QSMRTFReader::read(bytes);
    QVERIFY(text);
    QVERIFY2(text->string().contains(QStringLiteral("notes.txt")), qPrintable(text->string()));
    QVERIFY(text->string().contains(QStringLiteral("-Word Count: 11")));
}

void TestMainAppViewController::severalDroppedDocumentsOpenTheSheetOnce()
{
    QSMDragAndDropTextFileView *well = m_controller->dragAndDropTextFileView();
    const QList<QUrl> urls = {QUrl::fromLocalFile(m_notes), QUrl::fromLocalFile(m_second)};
    // Two URLs passed at once open the multiple-document sheet, listing them in the order given.
    m_controller->dragAndDropTextFileViewDidDragAndDropFileURLs(well, urls);
    QSMDisplayStatsOfMultipleDocumentsWindowController *sheet =
        m_controller->multipleDocumentsDisplayStatsWindowController();
    QVERIFY(sheet);
    QCOMPARE(sheet->documentsDataArray(), urls);
    QVERIFY(sheet->window()->isVisible());

    // A second drop while the sheet is open changes nothing.
    m_controller->dragAndDropTextFileViewDidDragAndDropFileURLs(well, {QUrl::fromLocalFile(m_second)});
    QCOMPARE(m_controller->multipleDocumentsDisplayStatsWindowController(), sheet);
    QCOMPARE(sheet->documentsDataArray().size(), 2);

    // The sheet is closed only after its grand total row exists, so the close does not race with
    // the counting.
    QTRY_VERIFY_WITH_TIMEOUT(sheet->grandTotalCell() != nullptr, 30000);
    QPointer<QWidget> sheetWindow(sheet->window());
    sheet->backButton()->click();
    // The back button clears the controller's pointer at once; the window itself is destroyed
    // later, so its QPointer is waited on.
    QVERIFY(!m_controller->multipleDocumentsDisplayStatsWindowController());
    QTRY_VERIFY(!sheetWindow);
}

void TestMainAppViewController::exportFollowsTheDocumentTab()
{
    QSignalSpy changes(m_controller.get(), &MainAppViewController::canExportChanged);
    m_controller->selectTab(MainAppViewController::DocumentTab);
    loadDocument(m_notes);
    // Export is impossible during the count and becomes possible when it ends; the last signal
    // carries the new value true.
    QVERIFY(!m_controller->canExport());
    QTRY_VERIFY_WITH_TIMEOUT(m_controller->canExport(), 30000);
    QCOMPARE(changes.last().first().toBool(), true);

    // The typed text's figures are not the document's: no export from the text tab.
    m_controller->selectTab(MainAppViewController::TypedTextTab);
    QVERIFY(!m_controller->canExport());
    QCOMPARE(changes.last().first().toBool(), false);
    // Calling the action from the text tab is ignored; the 100 ms wait checks that no save panel
    // appears late.
    m_controller->saveStatsOfDraggedInFileButtonAction();
    // A short look: no save panel opens.
    QTest::qWait(100);
    QVERIFY(!runningSavePanel());

    m_controller->selectTab(MainAppViewController::DocumentTab);
    // Back on the document tab export is possible again at once, without waiting for a recount.
    QVERIFY(m_controller->canExport());
    QCOMPARE(changes.last().first().toBool(), true);
}

void TestMainAppViewController::documentsHandedOverDuringACountWaitTheirTurn()
{
    ShownFigures shown;
    // Every time export becomes possible, the well's title and word count are recorded, giving one
    // entry for each document that finishes.
    connect(m_controller.get(), &MainAppViewController::canExportChanged, this, [this, &shown](bool can) {
        if (can)
            shown.append({m_controller->dragAndDropTextFileView()->titleString(),
                          m_controller->tallierViewController()->tallier().numberOfWords});
    });
    m_controller->openFileURLs({QUrl::fromLocalFile(m_notes)});
    QVERIFY(m_controller->isDocumentLoadInProgress());
    // A document handed over during a load is queued, not counted in parallel; one URL waits.
    m_controller->openFileURLs({QUrl::fromLocalFile(m_second)});
    QCOMPARE(m_controller->pendingFileURLs().size(), 1);

    QTRY_COMPARE_WITH_TIMEOUT(shown.size(), 2, 30000);
    // The queued document runs after the first, in order: notes.txt with 11 words, then second.txt
    // with 3.
    QCOMPARE(shown, (ShownFigures{{QStringLiteral("notes.txt"), 11}, {QStringLiteral("second.txt"), 3}}));
    QVERIFY(m_controller->pendingFileURLs().isEmpty());
    QCOMPARE(m_controller->dragAndDropTextFileView()->infoLabel()->text(),
             QStringLiteral("Current File: second.txt"));
}

void TestMainAppViewController::escapeOnTheProgressSheetStopsTheCount()
{
    m_controller->openFileURLs({QUrl::fromLocalFile(m_notes)});
    QSMProgressSheet *sheet = m_controller->progressWindow();
    QVERIFY(sheet->isVisible());
    // Escape on the sheet stops everything at once: the sheet hides, the load and the count end,
    // and the well shows IdleHint.
    QTest::keyClick(sheet, Qt::Key_Escape);
    QVERIFY(!sheet->isVisible());
    QVERIFY(!m_controller->isDocumentLoadInProgress());
    QVERIFY(!m_controller->tallierViewController()->isAsyncCountOperationInProgress());
    QCOMPARE(m_controller->dragAndDropTextFileView()->infoLabel()->text(),
             QString::fromLatin1(QSMDragAndDropTextFileView::IdleHint));

    // The next document shows its own figures.
    m_controller->openFileURLs({QUrl::fromLocalFile(m_second)});
    QTRY_VERIFY_WITH_TIMEOUT(m_controller->canExport(), 30000);
    QCOMPARE(m_controller->dragAndDropTextFileView()->titleString(), QStringLiteral("second.txt"));
    // The second document shows 3 words, so no figures from the stopped notes.txt count leak into
    // it.
    QCOMPARE(m_controller->tallierViewController()->tallier().numberOfWords, quint64(3));
}

void TestMainAppViewController::failedCountEndsTheSheetAndEmptiesTheWell_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("alert");
    // Each row pairs a failure text from the counting service with the alert the controller is
    // expected to show for it: an unreadable document becomes the unsupported-type alert, and a
    // busy service its own message.
    QTest::newRow("unreadable") << QStringLiteral("The document cannot be counted.")
                                << QString::fromLatin1(MainAppViewController::FileTypeNotSupportedMessage);
    QTest::newRow("still busy") << QString::fromLatin1(QSMTallierServiceConnection::StillBusyMessage)
                                << QString::fromLatin1(MainAppViewController::CountingServiceBusyMessage);
}

void TestMainAppViewController::failedCountEndsTheSheetAndEmptiesTheWell()
{
    QFETCH(QString, failure);
    QFETCH(QString, alert);
    QSMAppTestSupport::MessageBoxCatcher alerts;
    TallierViewController *panel = m_controller->tallierViewController();
    // The service gives up on the request the moment it leaves.
    connect(panel, &TallierViewController::isAsyncCountOperationInProgressChanged, this,
            [panel, failure](bool inProgress) {
                // Emits the failure the moment the count starts, before the service could answer.
                if (inProgress)
                    Q_EMIT panel->asyncCountOperationFailed(failure);
            });
    m_controller->openFileURLs({QUrl::fromLocalFile(m_notes)});
    QTRY_COMPARE(alerts.texts, QStringList{alert});
    QTRY_VERIFY(!m_controller->progressWindow()->isVisible());
    QVERIFY(!m_controller->isDocumentLoadInProgress());
    // A failed count empties the well and rules out export.
    QCOMPARE(m_controller->dragAndDropTextFileView()->titleString(), QString());
    QVERIFY(!m_controller->canExport());
    // A look as long as a count takes: the failed request's figures never arrive.
    QTest::qWait(500);
    QCOMPARE(panel->tallier().numberOfWords, quint64(0));
}

void TestMainAppViewController::docxFiguresStayWhenSwitchingTabs()
{
    const QString docx = QStringLiteral(QSM_CORPUS_DIR "/docx/pandoc/block_quotes.docx");
    if (!QFile::exists(docx))
        QSKIP("The document corpus is not here.");
    const TallierModel &model = m_controller->tallierViewController()->tallier();
    m_controller->openFileURLs({QUrl::fromLocalFile(docx)});
    QTRY_VERIFY_WITH_TIMEOUT(m_controller->canExport(), 30000);
    const QSMTallierStats counted = model.statsRepresentation();
    QVERIFY(counted.numberOfWords > 0);

    m_controller->selectTab(MainAppViewController::TypedTextTab);
    QTRY_COMPARE(model.numberOfWords, quint64(0));
    m_controller->selectTab(MainAppViewController::DocumentTab);
    // Returning to the document tab restores the full docx figures, compared field by field via
    // statsRepresentation.
    QTRY_COMPARE(model.statsRepresentation(), counted);
    // A short look: no late count overwrites the document's figures.
    QTest::qWait(200);
    QCOMPARE(model.statsRepresentation(), counted);
}

void TestMainAppViewController::windowKeepsItsSizeAndStaysOnScreen()
{
    const QRect available = m_controller->screen()->availableGeometry();
    const int full = m_controller->originalWindowSize().height();
    // Not for the user to resize, whatever the height.
    QCOMPARE(m_controller->minimumSize(), m_controller->maximumSize());

    m_controller->selectTab(MainAppViewController::WatchTab);
    const int watchHeight = full - int(m_controller->maxTallierViewHeight());
    QTRY_COMPARE(m_controller->height(), watchHeight);
    QCOMPARE(m_controller->minimumSize(), m_controller->maximumSize());

    // Growing back around its centre would take the window above the top of the screen.
    m_controller->move(m_controller->x(), available.top());
    QTRY_COMPARE(m_controller->frameGeometry().top(), available.top());
    m_controller->selectTab(MainAppViewController::TypedTextTab);
    QTRY_COMPARE(m_controller->height(), full);
    QVERIFY2(m_controller->frameGeometry().top() >= available.top(),
             qPrintable(QString::number(m_controller->frameGeometry().top())));
    QVERIFY(m_controller->frameGeometry().bottom() <= available.bottom());
}

void TestMainAppViewController::everyControlHasAnAccessibleName()
{
    QCOMPARE(QAccessible::queryAccessibleInterface(m_controller->textView())->text(QAccessible::Name),
             QStringLiteral("Text to count"));
    // No control in the idle window may be left without a name.
    QCOMPARE(unnamedControls(m_controller.get()), QStringList());

    // With a document loaded, under the progress sheet, and on the multiple-document sheet.
    m_controller->selectTab(MainAppViewController::DocumentTab);
    loadDocument(m_notes);
    // Checked while the document load is still running, which is when the progress sheet is on
    // screen.
    QCOMPARE(unnamedControls(m_controller->progressWindow()), QStringList());
    QTRY_VERIFY_WITH_TIMEOUT(m_controller->canExport(), 30000);
    QCOMPARE(unnamedControls(m_controller.get()), QStringList());

    // Opening two files at once brings up the multiple-document sheet, whose controls are checked
    // once its totals are filled in.
    m_controller->openFileURLs({QUrl::fromLocalFile(m_notes), QUrl::fromLocalFile(m_second)});
    QSMDisplayStatsOfMultipleDocumentsWindowController *sheet =
        m_controller->multipleDocumentsDisplayStatsWindowController();
    QVERIFY(sheet);
    QTRY_VERIFY_WITH_TIMEOUT(sheet->grandTotalCell() != nullptr, 30000);
    QCOMPARE(unnamedControls(sheet->window()), QStringList());

    sheet->saveButton()->click();
    QSMSavePanel *panel = nullptr;
    QTRY_VERIFY((panel = runningSavePanel()) != nullptr);
    auto *popUp = panel->findChild<QComboBox *>(QStringLiteral("saveAsFileTypePopUpButton"));
    QVERIFY(popUp);
    // The format pop-up's parent holds the panel's extra controls, which are checked as well; the
    // panel is then dismissed without saving.
    QCOMPARE(unnamedControls(popUp->parentWidget()), QStringList());
    panel->reject();
}

QTEST_MAIN(TestMainAppViewController)
#include "tst_main_app_view_controller.moc"
