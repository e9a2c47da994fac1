/*
 * Runs the sheet that lists statistics for several documents, one row per document plus a bold
 * grand-total row. The constructor builds the frameless dialog, the strip, the table and the
 * buttons, then makes one row controller per document; fetching a row's widget starts its count.
 * Each row reports back as finished or failed and is refitted. Once the finished and failed rows
 * together equal the document count, the total row is appended and Save is enabled. For HTML
 * export the table asks this object for each row's HTML and a closing credit; rich text is
 * assembled here from the row controllers.
 */
#include "QSMDisplayStatsOfMultipleDocumentsWindowController.h"

#include "NavbarImageView.h"
#include "QSMExportStatsSavePanelAccessoryViewController.h"
#include "QSMHistoryWriter.h"
#include "QSMStatsExportWriter.h"

#include <QDialog>
#include <QEvent>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTextCharFormat>
#include <cmath>
#include <functional>

namespace {

// This is the fixed sheet size, and the strip is laid out at its width.
constexpr QSize SheetSize(460, 520);
constexpr int NavBarHeight = 48;
// This is the height of the bottom bar holding Back and Save; doRelayout() ends the table above it
// and centres the buttons vertically inside it.
constexpr int ButtonBarHeight = 43;

// The sheet's window; Escape, which closes a dialog, goes back instead.
class SheetDialog : public QDialog
{
public:
    SheetDialog() : QDialog(nullptr, Qt::Dialog | Qt::FramelessWindowHint) {}
    std::function<void()> back;

    // Without a callback Escape does nothing, since QDialog::reject() is never reached and the
    // dialog stays open.
    void reject() override
    {
        if (back)
            back();
    }
};

SheetDialog *makeSheetWindow()
{
    auto *sheet = new SheetDialog;
    sheet->setObjectName(QStringLiteral("QSMDisplayStatsOfMultipleDocumentsWindowController"));
    sheet->resize(SheetSize);
    return sheet;
}

QTextCharFormat creditFormat()
{
    QTextCharFormat format;
    QFont font(QStringLiteral("Times"), 12);
    font.setItalic(true);
    // Font matching always finds some face; only an italic Times face counts as the font.
    if (!QFontInfo(font).italic()) {
        font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        font.setPointSize(12);
    }
    format.setFont(font);
    return format;
}

} // namespace

QSMDisplayStatsOfMultipleDocumentsWindowController::QSMDisplayStatsOfMultipleDocumentsWindowController(
    const QList<QUrl> &documentDataArray, QObject *parent)
    : QSMWindowController(makeSheetWindow(), parent), m_documentsDataArray(documentDataArray)
{
    // The callback is installed before the widgets are built and cleared in the destructor, so a
    // late Escape cannot call into a deleted controller.
    static_cast<SheetDialog *>(window())->back = [this] { backButtonAction(); };
    loadWindow();
    windowDidLoad();
}

QSMDisplayStatsOfMultipleDocumentsWindowController::~QSMDisplayStatsOfMultipleDocumentsWindowController()
{
    if (QWidget *sheet = window()) {
        // This controller stops being the sheet's positioning delegate and the table's data source
        // before its members are torn down.
        QSMSheet::setPositioningDelegate(sheet, nullptr);
        static_cast<SheetDialog *>(sheet)->back = nullptr;
    }
    if (m_tableView)
        m_tableView->setHyperTextDataSource(nullptr);
    // The rows go first; the base then deletes the window that shows their views.
    m_grandTotalCell.reset();
    m_cellViewControllers.clear();
}

void QSMDisplayStatsOfMultipleDocumentsWindowController::loadWindow()
{
    QWidget *sheet = window();
    sheet->setWindowTitle(tr("Document Statistics"));
    sheet->setStyleSheet(QStringLiteral("QDialog#QSMDisplayStatsOfMultipleDocumentsWindowController "
                                        "{ border: 1px solid palette(mid); }"));

    QSMSheet::addQuitShortcut(sheet);

    auto *strip = new NavbarImageView(sheet);
    strip->setAccessibleName(tr("Quillsum"));
    strip->setPixmap(QPixmap(QStringLiteral(":/NavbarImageView")));
    strip->setGeometry(0, 0, SheetSize.width(), NavBarHeight);
    setNavBar(strip);

    // %n picks the plural form from the document count.
    m_titleLabel =
        new QLabel(tr("Statistics of %n Documents", nullptr, int(m_documentsDataArray.size())), strip);
    m_titleLabel->setObjectName(QStringLiteral("titleLabel"));
    QFont heading = m_titleLabel->font();
    heading.setBold(true);
    heading.setPointSize(13);
    m_titleLabel->setFont(heading);
    m_titleLabel->setStyleSheet(QStringLiteral("color: #f4efe4;"));
    // The label is sized to its text so doRelayout() can centre it by its width.
    m_titleLabel->adjustSize();

    m_tableView = new KPHyperTextTableView(sheet);
    m_tableView->setObjectName(QStringLiteral("tableView"));
    m_tableView->setAccessibleName(tr("Statistics of the documents"));
    m_tableView->setColumnCount(1);
    // The table has one stretched column with no headers, grid or selection, and each row is just
    // a row controller's widget.
    m_tableView->horizontalHeader()->hide();
    m_tableView->horizontalHeader()->setStretchLastSection(true);
    m_tableView->verticalHeader()->hide();
    m_tableView->setShowGrid(false);
    m_tableView->setSelectionMode(QAbstractItemView::NoSelection);
    m_tableView->setFocusPolicy(Qt::NoFocus);
    m_tableView->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_tableView->setHyperTextDataSource(this);

    m_backButton = new QPushButton(tr("Back"), sheet);
    m_backButton->setObjectName(QStringLiteral("backButton"));
    // Neither button is auto-default, so Return in the sheet does not press either one.
    m_backButton->setAutoDefault(false);
    m_saveButton = new QPushButton(tr("Save…"), sheet);
    m_saveButton->setObjectName(QStringLiteral("saveButton"));
    m_saveButton->setAutoDefault(false);
    connect(m_backButton, &QPushButton::clicked, this,
            &QSMDisplayStatsOfMultipleDocumentsWindowController::backButtonAction);
    connect(m_saveButton, &QPushButton::clicked, this,
            &QSMDisplayStatsOfMultipleDocumentsWindowController::saveButtonAction);

    // The strip is raised last so the table, created after it as a sibling, does not cover it.
    strip->raise();
}

void QSMDisplayStatsOfMultipleDocumentsWindowController::windowDidLoad()
{
    QWidget *sheet = window();
    QSMSheet::setPositioningDelegate(sheet, this);
    m_tableView->setCssForHtmlRepresentation(QString::fromLatin1(TableCss));
    // Save stays off until the grand-total row exists.
    m_saveButton->setEnabled(false);
    doRelayout();

    for (int row = 0; row < m_documentsDataArray.size(); ++row) {
        auto cell = std::make_unique<QSMDisplayStatsOfDocumentTableViewCellController>();
        cell->setDelegate(this);
        cell->setDocumentURL(m_documentsDataArray.at(row));
        // Fitting before insertion gives the fittedHeight() that tableViewHeightOfRow() returns.
        cell->sizeToFit();
        // The controller is stored before its row is filled so cellControllerForRow() finds it;
        // fetching the widget then starts the row's count.
        m_cellViewControllers.push_back(std::move(cell));
        m_tableView->insertRow(row);
        m_tableView->setCellWidget(row, 0, tableViewViewForRow(row));
        m_tableView->setRowHeight(row, tableViewHeightOfRow(row));
        setAccessibleTextOfRow(row, *m_cellViewControllers.back());
    }
}

void QSMDisplayStatsOfMultipleDocumentsWindowController::setAccessibleTextOfRow(
    int row, const QSMDisplayStatsOfDocumentTableViewCellController &cell)
{
    QTableWidgetItem *item = m_tableView->item(row, 0);
    // Rows hold only cell widgets, so an enabled, non-selectable item is made once per row to
    // carry the screen-reader text.
    if (!item) {
        item = new QTableWidgetItem;
        item->setFlags(Qt::ItemIsEnabled);
        m_tableView->setItem(row, 0, item);
    }
    item->setData(Qt::AccessibleTextRole, cell.accessibleText());
}

bool QSMDisplayStatsOfMultipleDocumentsWindowController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == window() && event->type() == QEvent::Resize)
        doRelayout();
    return QSMWindowController::eventFilter(watched, event);
}

void QSMDisplayStatsOfMultipleDocumentsWindowController::doRelayout()
{
    const QWidget *content = window();
    const int width = content->width();
    const int height = content->height();
    // Top-down: the title 10 points under the top edge, the table from just under the strip down
    // to the button bar.
    m_titleLabel->move(int(width * 0.5 - m_titleLabel->width() * 0.5), 10);
    // The table starts right under the strip: our strip is opaque to its bottom edge, so a table
    // reaching up under it would lose the top of its first row.
    const int tableTop = int(navBarHeight());
    // With a 520-high window, a navBarHeight() of 48 and the 43-point button bar, the table runs
    // from y 48 for 429 points, and buttons with a 30-point hint get y = 477 + 13/2 = 483.
    m_tableView->setGeometry(0, tableTop, width, height - ButtonBarHeight - tableTop);
    const int buttonY = height - ButtonBarHeight + (ButtonBarHeight - m_backButton->sizeHint().height()) / 2;
    m_backButton->setGeometry(QRect(QPoint(12, buttonY), m_backButton->sizeHint()));
    m_saveButton->setGeometry(
        QRect(QPoint(width - 12 - m_saveButton->sizeHint().width(), buttonY), m_saveButton->sizeHint()));
}

QSMDisplayStatsOfDocumentTableViewCellController *
QSMDisplayStatsOfMultipleDocumentsWindowController::cellControllerForRow(int row) const
{
    // Any other index, including negative ones, maps to the grand-total cell, which is null until
    // the total row has been added.
    if (row >= 0 && row < int(m_cellViewControllers.size()))
        return m_cellViewControllers.at(size_t(row)).get();
    return m_grandTotalCell.get();
}

QWidget *QSMDisplayStatsOfMultipleDocumentsWindowController::tableViewViewForRow(int row)
{
    QSMDisplayStatsOfDocumentTableViewCellController *cell = cellControllerForRow(row);
    if (!cell)
        return nullptr;
    // Only document rows are counted; the total row shows prepopulated figures.
    if (row < int(m_cellViewControllers.size()) && !cell->startedTheCount())
        cell->count();
    return cell->view();
}

int QSMDisplayStatsOfMultipleDocumentsWindowController::tableViewHeightOfRow(int row)
{
    // The row was fitted when it was made; fitting again would shrink it once more.
    QSMDisplayStatsOfDocumentTableViewCellController *cell = cellControllerForRow(row);
    // A null cell, past the end with no total yet, gets height 0.
    return cell ? cell->fittedHeight() : 0;
}

std::optional<QString> QSMDisplayStatsOfMultipleDocumentsWindowController::tableViewTitleForHtmlTableRow(
    KPHyperTextTableView *tableView, qint64 row, qint64 column)
{
    Q_UNUSED(tableView);
    Q_UNUSED(column);
    const QSMDisplayStatsOfDocumentTableViewCellController *cell = cellControllerForRow(int(row));
    if (!cell)
        return std::nullopt;
    // Each row's export text comes from its controller; an index with no controller gives nullopt.
    return cell->htmlRepresentation();
}

std::optional<QString>
QSMDisplayStatsOfMultipleDocumentsWindowController::htmlToInsertBelowHtmlTableInTableView(
    KPHyperTextTableView *tableView)
{
    Q_UNUSED(tableView);
    return QString::fromLatin1(HTMLCredit);
}

void QSMDisplayStatsOfMultipleDocumentsWindowController::fitRowOf(
    QSMDisplayStatsOfDocumentTableViewCellController *controller)
{
    // This is a linear search by pointer; the grand-total controller is not in the list, so it is
    // never refitted here.
    for (int row = 0; row < int(m_cellViewControllers.size()); ++row) {
        if (m_cellViewControllers.at(size_t(row)).get() == controller) {
            controller->sizeToFit();
            m_tableView->setRowHeight(row, tableViewHeightOfRow(row));
            setAccessibleTextOfRow(row, *controller);
        }
    }
}

void QSMDisplayStatsOfMultipleDocumentsWindowController::
    displayStatsCellControllerFinishedCountingWithResults(
        QSMDisplayStatsOfDocumentTableViewCellController *controller, const TallierModel &results)
{
    // The row now shows its figures: fit it to them.
    fitRowOf(controller);
    m_statsForCompletedCells.append(results);
    // Only local files go into the history, recorded under their path with the row's figures.
    if (controller->documentURL().isLocalFile())
        QSMHistoryWriter::shared()->record(controller->documentURL().toLocalFile(),
                                           results.statsRepresentation());
    addGrandTotalCellWhenEveryRowHasEnded();
}

void QSMDisplayStatsOfMultipleDocumentsWindowController::displayStatsCellControllerFailedToCount(
    QSMDisplayStatsOfDocumentTableViewCellController *controller)
{
    fitRowOf(controller);
    ++m_failedCellsCount;
    addGrandTotalCellWhenEveryRowHasEnded();
}

void QSMDisplayStatsOfMultipleDocumentsWindowController::addGrandTotalCellWhenEveryRowHasEnded()
{
    // A document that cannot be read has no figures: the total sums the others.
    if (m_statsForCompletedCells.size() + m_failedCellsCount == m_documentsDataArray.size())
        doAddGrandTotalCell();
}

void QSMDisplayStatsOfMultipleDocumentsWindowController::doAddGrandTotalCell()
{
    // This guards against a second total row if the sum reaches the document count again.
    if (m_grandTotalCell)
        return;
    m_grandTotalCell = std::make_unique<QSMDisplayStatsOfDocumentTableViewCellController>();
    QSMTallierStats total;
    for (const TallierModel &model : std::as_const(m_statsForCompletedCells))
        total += model.statsRepresentation();
    // The bold title, the figures and the text are all set before sizeToFit(), so the row fits its
    // final content.
    m_grandTotalCell->makeTitleBold();
    m_grandTotalCell->displayPrepopulatedStats(total);
    m_grandTotalCell->setTitle(QString::fromLatin1(GrandTotalTitle));
    m_grandTotalCell->sizeToFit();
    // The total goes straight after the document rows, at the index that cellControllerForRow()
    // maps to m_grandTotalCell.
    const int row = int(m_cellViewControllers.size());
    m_tableView->insertRow(row);
    m_tableView->setCellWidget(row, 0, m_grandTotalCell->view());
    m_tableView->setRowHeight(row, tableViewHeightOfRow(row));
    setAccessibleTextOfRow(row, *m_grandTotalCell);
    m_saveButton->setEnabled(true);
}

void QSMDisplayStatsOfMultipleDocumentsWindowController::backButtonAction()
{
    // Closing is left to the delegate; without one, the Back button and Escape do nothing.
    if (m_delegate)
        m_delegate->displayStatsOfMultipleDocumentsWindowControllerDidFinish(this);
}

QString QSMDisplayStatsOfMultipleDocumentsWindowController::htmlRepresentation()
{
    // The table builds the HTML; this object supplies the rows and the credit as its data source.
    return m_tableView->htmlRepresentation();
}

QSMAttributedString QSMDisplayStatsOfMultipleDocumentsWindowController::attributedStringRepresentation() const
{
    QSMAttributedString document;
    // Rows with no representation are skipped, and each block is followed by a blank line; the
    // credit closes the text in the font chosen by creditFormat().
    auto appendRow = [&document](const QSMDisplayStatsOfDocumentTableViewCellController *cell) {
        if (!cell)
            return;
        if (const std::optional<QSMAttributedString> block = cell->attributedStringRepresentation()) {
            document.append(*block);
            document.append(QStringLiteral("\n\n"));
        }
    };
    for (const auto &cell : m_cellViewControllers)
        appendRow(cell.get());
    appendRow(m_grandTotalCell.get());
    document.append(QString::fromLatin1(RichTextCredit), creditFormat());
    return document;
}

void QSMDisplayStatsOfMultipleDocumentsWindowController::saveButtonAction()
{
    auto *accessory = new QSMExportStatsSavePanelAccessoryViewController;
    accessory->setSuggestedFileName(
        tr("Statistics of %n Documents", nullptr, int(m_documentsDataArray.size())));
    // The save panel starts in the first document's folder when there is one.
    if (!m_documentsDataArray.isEmpty())
        accessory->setDocumentDirectory(
            QFileInfo(m_documentsDataArray.constFirst().toLocalFile()).absolutePath());
    // The panel answers later, and the QPointer keeps a deleted controller from being used.
    QPointer<QSMDisplayStatsOfMultipleDocumentsWindowController> self(this);
    accessory->presentSavePanelAsSheetOnWindow(
        window(), [self](const std::optional<QUrl> &url, qint64 format) {
            // With no URL nothing is written, and format codes other than HTML and rich text write
            // nothing either.
            if (!self || !url)
                return;
            if (format == QSMExportStatsSavePanelAccessoryViewController::HTMLFormat)
                QSMStatsExportWriter::writeHTML(self->htmlRepresentation(), *url, self->window());
            else if (format == QSMExportStatsSavePanelAccessoryViewController::RichTextFormat)
                QSMStatsExportWriter::writeRTF(self->attributedStringRepresentation(), *url, self->window());
        });
}

QRect QSMDisplayStatsOfMultipleDocumentsWindowController::windowWillPositionSheet(QWidget *window,
                                                                                  QWidget *sheet,
                                                                                  const QRect &proposed)
{
    Q_UNUSED(window);
    Q_UNUSED(sheet);
    // Sheets opened on this window are moved down by navBarHeight() − 3, rounded up, so a 48-point
    // strip gives 45.
    return proposed.translated(0, int(std::ceil(navBarHeight() - 3)));
}
