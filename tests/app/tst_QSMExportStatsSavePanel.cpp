/*
 * Tests two things: the export accessory that drives a save panel's format pop-up, and the table
 * view that renders itself as HTML. The accessory tests set the pop-up directly or through
 * selectFormat. They then check the allowed file types, how the typed name is renamed, whether a
 * confirmed name is accepted, and what reaches the completion callback. The table tests fill a
 * KPHyperTextTableView with items, cell widgets and an optional data source, then compare
 * htmlRepresentation against exact strings. Any change to spacing or tag order in the generated
 * HTML breaks them. Preferences are reset once, before the first test.
 */
#include "KPHyperTextTableView.h"
#include "QSMAppTestSupport.h"
#include "QSMExportStatsSavePanelAccessoryViewController.h"
#include "QSMTestSupport.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using Accessory = QSMExportStatsSavePanelAccessoryViewController;

// A data source that answers only the hooks it is given.
class Source : public KPHyperTextTableViewDataSource
{
public:
    // Reports the cell hook as answered only while answersCells is true, so a test can switch cell
    // text off without replacing the source.
    bool respondsToTitleForHtmlTableRow() const override { return answersCells; }
    std::optional<QString> tableViewTitleForHtmlTableRow(KPHyperTextTableView *, qint64 row,
                                                         qint64 column) override
    {
        // Declining row 1 makes the view fall back on its own content for that row; in
        // htmlOfATable that row has none, so it renders as empty cells.
        if (row == 1)
            return std::nullopt;
        // Encodes row and column in the text so the expected HTML shows which cell was asked: row
        // 0, column 1 gives r0c1.
        return QStringLiteral("r%1c%2").arg(row).arg(column);
    }
    bool respondsToHtmlToInsertAboveHtmlTable() const override { return true; }
    std::optional<QString> htmlToInsertAboveHtmlTableInTableView(KPHyperTextTableView *) override
    {
        return QStringLiteral("<h1>above</h1>");
    }

    bool answersCells = true;
};

// Selects the item whose stored data equals tag, not the one at that position, then calls the
// pop-up's action directly so the panel is updated as after a user's choice.
void selectFormat(Accessory &accessory, qint64 tag)
{
    QComboBox *popUp = accessory.saveAsFileTypePopUpButton();
    popUp->setCurrentIndex(popUp->findData(tag));
    accessory.savePanelFileTypeChooserPopUpButtonAction();
}

} // namespace

class TestExportStatsSavePanel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QSMTestSupport::resetPreferencesStore(); }
    void allowedTypesFollowTheFormat();
    void formatChoiceRenamesTheTypedName();
    void confirmedNames_data();
    void confirmedNames();
    void panelEndsWithTheChosenFileAndFormat();
    void htmlOfATable();
    void emptyTableAndDefaultStyleSheet();
};

void TestExportStatsSavePanel::allowedTypesFollowTheFormat()
{
    Accessory accessory;
    // With the first item current, the RTF type leads and HTML follows; making index 1 current
    // swaps the order.
    const QStringList rtfFirst = {QLatin1String(Accessory::RTFType), QLatin1String(Accessory::HTMLType)};
    QCOMPARE(accessory.savePanelAllowedFileTypes(), rtfFirst);
    accessory.saveAsFileTypePopUpButton()->setCurrentIndex(1);
    QCOMPARE(accessory.savePanelAllowedFileTypes(),
             QStringList({QLatin1String(Accessory::HTMLType), QLatin1String(Accessory::RTFType)}));
    // An added item whose tag is neither format, here 7, leaves no allowed types at all.
    accessory.saveAsFileTypePopUpButton()->addItem(QStringLiteral("other"), qint64(7));
    accessory.saveAsFileTypePopUpButton()->setCurrentIndex(2);
    QVERIFY(accessory.savePanelAllowedFileTypes().isEmpty());
}

void TestExportStatsSavePanel::formatChoiceRenamesTheTypedName()
{
    QWidget window;
    window.resize(500, 400);
    auto *accessory = new Accessory;
    // The accessory is on the heap and watched by a QPointer because rejecting the panel is
    // expected to delete it; the QTRY_VERIFY at the end waits for that.
    QPointer<Accessory> alive(accessory);
    // Presenting is what creates the panel returned by runningSavePanel; the callback is not
    // checked here.
    accessory->presentSavePanelAsSheetOnWindow(&window, [](const std::optional<QUrl> &, qint64) {});
    QSMSavePanel *panel = accessory->runningSavePanel();
    QVERIFY(panel);
    panel->setNameFieldStringValue(QStringLiteral("stats.rtf"));
    selectFormat(*accessory, Accessory::HTMLFormat);
    // stats.rtf becomes stats.html when HTML is chosen and goes back to stats.rtf for RTF, and the
    // panel's first allowed type follows each choice.
    QCOMPARE(panel->nameFieldStringValue(), QStringLiteral("stats.html"));
    QCOMPARE(panel->allowedFileTypes().first(), QLatin1String(Accessory::HTMLType));
    selectFormat(*accessory, Accessory::RichTextFormat);
    QCOMPARE(panel->nameFieldStringValue(), QStringLiteral("stats.rtf"));
    // Only the file name's extension counts, not a dot in a folder name.
    panel->setNameFieldStringValue(QStringLiteral("/tmp/drafts.v2/stats"));
    selectFormat(*accessory, Accessory::HTMLFormat);
    QCOMPARE(panel->nameFieldStringValue(), QStringLiteral("/tmp/drafts.v2/stats.html"));
    panel->reject();
    QTRY_VERIFY(!alive);
}

void TestExportStatsSavePanel::confirmedNames_data()
{
    // Each row gives the pop-up tag before confirming, the typed name, whether it is accepted and
    // the tag afterwards; the row names give 1 as HTML and 0 as RTF.
    QTest::addColumn<qint64>("format");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<qint64>("selectedFormat");

    QTest::newRow("no extension, HTML chosen") << qint64(1) << QStringLiteral("stats") << true << qint64(1);
    QTest::newRow("no extension, RTF chosen") << qint64(0) << QStringLiteral("stats") << true << qint64(0);
    // A known extension in any letter case moves the pop-up to match it: stats.RTF with HTML
    // chosen ends with tag 0.
    QTest::newRow("rtf name while HTML chosen")
        << qint64(1) << QStringLiteral("stats.RTF") << true << qint64(0);
    QTest::newRow("html name while RTF chosen")
        << qint64(0) << QStringLiteral("stats.html") << true << qint64(1);
    // An unknown extension is refused and leaves the pop-up where it was.
    QTest::newRow("txt refused") << qint64(1) << QStringLiteral("stats.txt") << false << qint64(1);
    // The dot sits in a folder name, so the file name counts as having no extension and the chosen
    // format stays.
    QTest::newRow("dot in a folder only")
        << qint64(1) << QStringLiteral("/tmp/a.rtf/stats") << true << qint64(1);
}

void TestExportStatsSavePanel::confirmedNames()
{
    QFETCH(qint64, format);
    QFETCH(QString, name);
    QFETCH(bool, accepted);
    QFETCH(qint64, selectedFormat);

    Accessory accessory;
    accessory.saveAsFileTypePopUpButton()->setCurrentIndex(
        accessory.saveAsFileTypePopUpButton()->findData(format));
    QSMSavePanel panel(&accessory);
    // Copies the accessory's allowed types onto the panel, as presenting it would, before the name
    // is confirmed.
    panel.setAllowedFileTypes(accessory.savePanelAllowedFileTypes());
    // Records the text and informative text of each alert raised while it lives, so a refusal's
    // message can be compared.
    QSMAppTestSupport::MessageBoxCatcher alerts;
    QCOMPARE(accessory.panelUserEnteredFilename(&panel, name), accepted);
    QCOMPARE(accessory.saveAsFileTypePopUpButton()->currentData().toLongLong(), selectedFormat);
    if (accepted) {
        QVERIFY(alerts.texts.isEmpty());
    } else {
        QCOMPARE(alerts.texts, QStringList{QLatin1String(Accessory::InvalidFileTypeMessage)});
        QCOMPARE(alerts.informativeTexts,
                 QStringList{QLatin1String(Accessory::InvalidFileTypeInformativeText)});
    }
}

void TestExportStatsSavePanel::panelEndsWithTheChosenFileAndFormat()
{
    QTemporaryDir dir;
    QWidget window;
    auto *accessory = new Accessory;
    std::optional<QUrl> chosen;
    // Starts at -2, a value neither outcome passes, so the checks show the callback really ran.
    qint64 chosenFormat = -2;
    int calls = 0;
    accessory->presentSavePanelAsSheetOnWindow(&window, [&](const std::optional<QUrl> &url, qint64 format) {
        chosen = url;
        chosenFormat = format;
        ++calls;
    });
    QSMSavePanel *panel = accessory->runningSavePanel();
    panel->setDirectory(dir.path());
    selectFormat(*accessory, Accessory::HTMLFormat);
    panel->setNameFieldStringValue(QStringLiteral("figures"));
    panel->accept();
    // Accepting adds the HTML extension to the bare name figures and hands the file in the chosen
    // directory to the callback once; QTRY_COMPARE lets that arrive after accept returns.
    QTRY_COMPARE(calls, 1);
    QVERIFY(chosen);
    QCOMPARE(chosen->toLocalFile(), QDir(dir.path()).filePath(QStringLiteral("figures.html")));
    QCOMPARE(chosenFormat, qint64(Accessory::HTMLFormat));

    auto *second = new Accessory;
    second->presentSavePanelAsSheetOnWindow(&window, [&](const std::optional<QUrl> &url, qint64 format) {
        chosen = url;
        chosenFormat = format;
        ++calls;
    });
    second->runningSavePanel()->reject();
    QTRY_COMPARE(calls, 2);
    QVERIFY(!chosen);
    // Cancelling calls back with no URL and format -1.
    QCOMPARE(chosenFormat, qint64(-1));
}

void TestExportStatsSavePanel::htmlOfATable()
{
    QWidget window;
    // The window's title becomes the HTML title element.
    window.setWindowTitle(QStringLiteral("Sheet"));
    auto *table = new KPHyperTextTableView(&window);
    table->setColumnCount(2);
    table->setRowCount(2);
    table->setHorizontalHeaderLabels({QStringLiteral("A"), QStringLiteral("B")});
    table->setItem(0, 0, new QTableWidgetItem(QStringLiteral("item")));
    // A cell widget's label text is written as the cell text, just as an item's is.
    table->setCellWidget(0, 1, new QLabel(QStringLiteral("label")));
    table->setCssForHtmlRepresentation(QStringLiteral("td{}"));

    // Header labels become th cells, and row 1, with neither item nor widget, comes out as empty
    // td cells.
    QCOMPARE(table->htmlRepresentation(),
             QStringLiteral("<!DOCTYPE html><html><head><title>Sheet</title><style>td{}</style></head><body>"
                            "<table><tr><th>A</th><th>B</th></tr><tr><td>item</td><td>label</td></tr>"
                            "<tr><td></td><td></td></tr></table></body></html>"));

    Source source;
    table->setHyperTextDataSource(&source);
    table->setColumnHidden(0, true);
    table->horizontalHeader()->hide();
    // With the source set, hidden column 0 and the hidden header are dropped, the source's HTML
    // goes above the table, and its text r0c1 replaces row 0's content.
    QCOMPARE(table->htmlRepresentation(),
             QStringLiteral(
                 "<!DOCTYPE html><html><head><title>Sheet</title><style>td{}</style></head><body>"
                 "<h1>above</h1><table><tr><td>r0c1</td></tr><tr><td></td></tr></table></body></html>"));
}

void TestExportStatsSavePanel::emptyTableAndDefaultStyleSheet()
{
    KPHyperTextTableView table;
    // A table with no rows gives an empty string, even after it gets a column.
    QCOMPARE(table.htmlRepresentation(), QString());
    table.setColumnCount(1);
    QCOMPARE(table.htmlRepresentation(), QString());
    QCOMPARE(
        table.cssForHtmlRepresentation(),
        QStringLiteral(
            "table { border: solid black 1px; }\nth,td { text-align: center; border: solid black 1px; }"));
    table.setCssForHtmlRepresentation(QStringLiteral("p{}"));
    // Passing std::nullopt after a custom sheet brings the default style back.
    table.setCssForHtmlRepresentation(std::nullopt);
    QCOMPARE(table.cssForHtmlRepresentation(), table.defaultCssStyle());
}

// Q_OBJECT in a .cpp file needs its moc output included at the end, as the next line does.
QTEST_MAIN(TestExportStatsSavePanel)
#include "tst_QSMExportStatsSavePanel.moc"
