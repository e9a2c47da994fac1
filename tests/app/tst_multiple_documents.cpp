/*
 * Tests the window that counts several documents at once. Each test writes plain-text files into a
 * temporary directory, builds the sheet on their URLs and waits for the grand-total cell to
 * appear, which marks the end of every row's count. The checks cover row order and heights, a
 * total equal to the sum of the rows, the HTML and rich-text exports, an unreadable document, the
 * accessible cell text, and the back button and Escape reporting to the delegate. initTestCase
 * must run first: it resets stored preferences, starts the counting service and loads resources
 * before any sheet is built.
 */
#include "QSMAppResources.h"
#include "QSMAppTestSupport.h"
#include "QSMDisplayStatsOfMultipleDocumentsWindowController.h"
#include "QSMRTFReader.h"
#include "QSMStatsExportWriter.h"
#include "QSMTestSupport.h"
#include "QSMUserDefaultsController.h"
#include "TallierViewController.h"

#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using Sheet = QSMDisplayStatsOfMultipleDocumentsWindowController;

// Builds count words, where every tenth ends with a full stop and a newline, so 100 words make 10
// sentences; a count that is not a multiple of ten leaves trailing words without a stop.
QByteArray wordsText(int count)
{
    QByteArray text;
    for (int index = 0; index < count; ++index)
        text += (index % 10 == 9) ? "word.\n" : "word ";
    return text;
}

// Counts the delegate's finish calls, so a test can check that one back action reports exactly
// once.
class FinishRecorder : public QSMDisplayStatsOfMultipleDocumentsWindowControllerDelegate
{
public:
    void displayStatsOfMultipleDocumentsWindowControllerDidFinish(Sheet *) override { ++finished; }
    int finished = 0;
};

} // namespace

class TestMultipleDocuments : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void totalRowSumsEveryStatistic();
    void rowIsCountedOnce();
    void htmlExportHoldsOneTableAndTheCredit();
    void richTextExportListsTheBlocksThenTheCredit();
    void twentyDocumentsCountInParallel();
    void unreadableDocumentIsMarkedAndLeftOutOfTheTotal();
    void backReportsTheEnd();
    void escapeGoesBack();

private:
    QList<QUrl> documents(const QList<int> &wordCounts);
    std::unique_ptr<Sheet> countedSheet(const QList<QUrl> &urls);

    // Holds every file the tests write; QTemporaryDir removes it when the test object is
    // destroyed.
    QTemporaryDir m_dir;
    // Gives each file a unique number, so two documents with the same word count never overwrite
    // each other.
    int m_fileNumber = 0;
};

void TestMultipleDocuments::initTestCase()
{
    QSMTestSupport::resetPreferencesStore();
    QVERIFY2(QSMAppTestSupport::ensureTallierService(), "The counting service cannot be started.");
    QSMUserDefaultsController::configureUserDefaultsOnApplicationLaunch();
    QSMAppResources::initialize();
    QVERIFY(m_dir.isValid());
}

QList<QUrl> TestMultipleDocuments::documents(const QList<int> &wordCounts)
{
    QList<QUrl> urls;
    for (int count : wordCounts) {
        // For example, the third file written, with 50 words, is named "doc3-50.txt".
        const QString name = QStringLiteral("doc%1-%2.txt").arg(++m_fileNumber).arg(count);
        urls.append(
            QUrl::fromLocalFile(QSMAppTestSupport::writeFile(QDir(m_dir.path()), name, wordsText(count))));
    }
    return urls;
}

// Returns null when the total has not appeared within 60 seconds, so the caller's QVERIFY(sheet)
// fails instead of inspecting an unfinished table.
std::unique_ptr<Sheet> TestMultipleDocuments::countedSheet(const QList<QUrl> &urls)
{
    auto sheet = std::make_unique<Sheet>(urls);
    sheet->window()->show();
    if (!QTest::qWaitFor([&] { return sheet->grandTotalCell() != nullptr; }, 60000))
        return nullptr;
    return sheet;
}

void TestMultipleDocuments::totalRowSumsEveryStatistic()
{
    const QList<QUrl> urls = documents({100, 200, 50});
    auto sheet = std::make_unique<Sheet>(urls);
    // Before the counts finish, saving is off and only the three document rows exist; the total
    // row is added later, giving four.
    QVERIFY(!sheet->saveButton()->isEnabled());
    QCOMPARE(sheet->tableView()->rowCount(), 3);
    QTRY_VERIFY_WITH_TIMEOUT(sheet->grandTotalCell() != nullptr, 60000);

    QCOMPARE(sheet->tableView()->rowCount(), 4);
    QVERIFY(sheet->saveButton()->isEnabled());
    // Rows keep the order of the documents; the total is last.
    for (int row = 0; row < 3; ++row) {
        QCOMPARE(sheet->cellViewControllers().at(size_t(row))->title(), urls.at(row).fileName());
        QCOMPARE(sheet->tableView()->cellWidget(row, 0),
                 sheet->cellViewControllers().at(size_t(row))->view());
    }
    QCOMPARE(sheet->tableView()->cellWidget(3, 0), sheet->grandTotalCell()->view());
    // Every row is as tall as its fitted statistics, the total row too.
    QVERIFY(sheet->tableView()->rowHeight(0) > 100);
    QCOMPARE(sheet->tableView()->rowHeight(3), sheet->tableView()->rowHeight(0));
    QCOMPARE(sheet->grandTotalCell()->title(), QStringLiteral("Total of all documents"));

    QSMTallierStats sum;
    for (const auto &cell : sheet->cellViewControllers())
        sum += cell->tallierViewController()->tallier().statsRepresentation();
    const QSMTallierStats total =
        sheet->grandTotalCell()->tallierViewController()->tallier().statsRepresentation();
    // 100 + 200 + 50 = 350 words, and at one sentence per ten words, 10 + 20 + 5 = 35 sentences.
    QCOMPARE(total.numberOfWords, quint64(350));
    QCOMPARE(total.numberOfSentences, quint64(35));
    QCOMPARE(total, sum);
    // Rows show short labels.
    QCOMPARE(sheet->grandTotalCell()->tallierViewController()->wordCountTextField()->text(),
             QStringLiteral("•Words: 350"));
}

void TestMultipleDocuments::rowIsCountedOnce()
{
    auto sheet = std::make_unique<Sheet>(documents({10, 20}));
    QVERIFY(sheet->cellViewControllers().front()->startedTheCount());
    // The second count() must only log this message. QtTest fails the test if the expected message
    // is not emitted, and the two completed entries below show no duplicate row was added.
    QTest::ignoreMessage(QtDebugMsg, "already counted!");
    sheet->cellViewControllers().front()->count();
    QTRY_VERIFY_WITH_TIMEOUT(sheet->grandTotalCell() != nullptr, 60000);
    QCOMPARE(sheet->statsForCompletedCells().size(), 2);
}

void TestMultipleDocuments::htmlExportHoldsOneTableAndTheCredit()
{
    const QList<QUrl> urls = documents({12, 30});
    const auto sheet = countedSheet(urls);
    QVERIFY(sheet);
    const QString html = sheet->htmlRepresentation();
    const QString head =
        QStringLiteral("<!DOCTYPE html><html><head><title>%1</title><style>%2</style></head><body>")
            .arg(sheet->window()->windowTitle(), QLatin1String(Sheet::TableCss));
    QVERIFY(html.startsWith(head));
    QVERIFY(html.endsWith(
        QStringLiteral("</table><p class=\"credit\">Stats calculated with the Quillsum application "
                       "on Linux.</p></body></html>")));
    // The whole export is one table holding three rows: two documents and the total, whose words
    // are 12 + 30 = 42.
    QCOMPARE(html.count(QStringLiteral("<table>")), 1);
    QCOMPARE(html.count(QStringLiteral("<tr><td>")), 3);
    const qsizetype first = html.indexOf(QStringLiteral("<strong>%1</strong>").arg(urls.at(0).fileName()));
    const qsizetype second = html.indexOf(QStringLiteral("<strong>%1</strong>").arg(urls.at(1).fileName()));
    const qsizetype total = html.indexOf(QStringLiteral("<strong>Total of all documents</strong>"));
    // first must be above zero because the head always comes before any row.
    QVERIFY(first > 0 && first < second && second < total);
    QVERIFY(html.contains(QStringLiteral("-Words: 42")));
    QVERIFY(!html.contains(QLatin1Char('\n')));
}

void TestMultipleDocuments::richTextExportListsTheBlocksThenTheCredit()
{
    const QList<QUrl> urls = documents({5, 7});
    const auto sheet = countedSheet(urls);
    QVERIFY(sheet);
    const QSMAttributedString text = sheet->attributedStringRepresentation();
    const QString plain = text.string();
    const QString credit = QLatin1String(Sheet::RichTextCredit);
    QVERIFY(plain.endsWith(QStringLiteral("\n\n") + credit));
    const qsizetype first = plain.indexOf(urls.at(0).fileName());
    const qsizetype second = plain.indexOf(urls.at(1).fileName());
    const qsizetype total = plain.indexOf(QStringLiteral("Total of all documents"));
    QVERIFY(first >= 0 && first < second && second < total);
    // The total of 5 + 7 documents.
    QVERIFY(plain.contains(QStringLiteral("-Words: 12")));
    // The credit closes the text, and its last character must carry italic formatting.
    QVERIFY(text.characterFormatAt(plain.size() - 1).font().italic());

    // The file written by the export reads back to the same text.
    const QString path = QDir(m_dir.path()).filePath(QStringLiteral("all.rtf"));
    // The RTF is written and parsed again, so the check covers both writer and reader.
    QSMStatsExportWriter::writeRTF(text, QUrl::fromLocalFile(path), sheet->window());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const std::optional<QSMAttributedString> readBack = QSMRTFReader::read(file.readAll());
    QVERIFY(readBack);
    QVERIFY(readBack->string().contains(QStringLiteral("Total of all documents")));
    QVERIFY(readBack->string().trimmed().endsWith(credit));
}

void TestMultipleDocuments::twentyDocumentsCountInParallel()
{
    QList<int> counts;
    // Word counts are 10, 20, …, 200, which sum to 10 × 210 = 2100.
    for (int index = 1; index <= 20; ++index)
        counts.append(index * 10);
    auto sheet = std::make_unique<Sheet>(documents(counts));
    // Every row has asked its own panel for a count before any has finished.
    int inProgress = 0;
    for (const auto &cell : sheet->cellViewControllers())
        inProgress += cell->startedTheCount() ? 1 : 0;
    // All 20 rows report a started count right after construction, before the event loop has let
    // any finish.
    QCOMPARE(inProgress, 20);
    QTRY_VERIFY_WITH_TIMEOUT(sheet->grandTotalCell() != nullptr, 90000);
    QCOMPARE(sheet->grandTotalCell()->tallierViewController()->tallier().numberOfWords, quint64(2100));
    QCOMPARE(sheet->tableView()->rowCount(), 21);
}

void TestMultipleDocuments::unreadableDocumentIsMarkedAndLeftOutOfTheTotal()
{
    QList<QUrl> urls = documents({3});
    urls.append(QUrl::fromLocalFile(
        QSMAppTestSupport::writeFile(QDir(m_dir.path()), QStringLiteral("broken.pdf"), "%PDF-1.4 nothing")));
    urls.append(documents({4}));
    auto sheet = std::make_unique<Sheet>(urls);
    sheet->window()->show();
    QTRY_VERIFY_WITH_TIMEOUT(sheet->grandTotalCell() != nullptr, 30000);
    QVERIFY(sheet->saveButton()->isEnabled());
    QCOMPARE(sheet->tableView()->rowCount(), 4);
    QCOMPARE(sheet->tableView()->cellWidget(3, 0), sheet->grandTotalCell()->view());
    QCOMPARE(sheet->grandTotalCell()->tallierViewController()->tallier().numberOfWords, quint64(7));

    // Index 1 is the broken file, because it sits between the two text documents in urls.
    const auto &broken = sheet->cellViewControllers().at(1);
    QVERIFY(broken->failedToCount());
    QVERIFY(broken->failureLabel()->isVisible());
    // A failed row hides its activity indicator and statistics and shows only the failure label.
    QVERIFY(!broken->activityIndicator()->isVisible());
    QVERIFY(!broken->tallierViewController()->view()->isVisible());
    QVERIFY(!sheet->cellViewControllers().at(0)->failedToCount());

    // The exports say so too, instead of figures the document never had.
    const QString message =
        QLatin1String(QSMDisplayStatsOfDocumentTableViewCellController::FailedToCountMessage);
    const QString html = sheet->htmlRepresentation();
    QVERIFY(html.contains(QStringLiteral("<strong>broken.pdf</strong></br>") + message));
    QVERIFY(html.contains(QStringLiteral("-Words: 7")));
    const QString plain = sheet->attributedStringRepresentation().string();
    const qsizetype name = plain.indexOf(QStringLiteral("broken.pdf"));
    QVERIFY(name >= 0);
    // The message must follow the file name after exactly one separator character.
    QCOMPARE(plain.indexOf(message), name + QStringLiteral("broken.pdf").size() + 1);

    // A screen reader reads the rows through the table's cells (the rows' widgets are not in the
    // accessible tree): each cell says its title and what the row shows.
    QAccessibleTableInterface *table =
        QAccessible::queryAccessibleInterface(sheet->tableView())->tableInterface();
    QVERIFY(table);
    const auto cellText = [table](int row) { return table->cellAt(row, 0)->text(QAccessible::Name); };
    // Sections 0 and 1 keep only the title and the first statistic, because the later figures
    // depend on the text.
    QCOMPARE(cellText(0).section(QStringLiteral(", "), 0, 1),
             urls.at(0).fileName() + QStringLiteral(", Words: 3"));
    QCOMPARE(cellText(1), QStringLiteral("broken.pdf, ") + message);
    QVERIFY2(cellText(3).startsWith(QStringLiteral("Total of all documents, Words: 7, Characters: ")),
             qPrintable(cellText(3)));
    // U+2022 is the bullet the on-screen labels use (see "•Words"); the accessible text must not
    // carry it.
    QVERIFY(!cellText(3).contains(QChar(0x2022)));
}

void TestMultipleDocuments::backReportsTheEnd()
{
    auto sheet = std::make_unique<Sheet>(documents({1, 2}));
    FinishRecorder recorder;
    sheet->setDelegate(&recorder);
    // The window need not be shown for a click to reach the delegate.
    sheet->backButton()->click();
    QCOMPARE(recorder.finished, 1);
}

void TestMultipleDocuments::escapeGoesBack()
{
    auto sheet = std::make_unique<Sheet>(documents({1, 2}));
    FinishRecorder recorder;
    sheet->setDelegate(&recorder);
    sheet->window()->show();
    // Key events reach the window only once it is exposed, so Escape is sent after the wait.
    QVERIFY(QTest::qWaitForWindowExposed(sheet->window()));
    QTest::keyClick(sheet->window(), Qt::Key_Escape);
    QCOMPARE(recorder.finished, 1);
}

QTEST_MAIN(TestMultipleDocuments)
#include "tst_multiple_documents.moc"
