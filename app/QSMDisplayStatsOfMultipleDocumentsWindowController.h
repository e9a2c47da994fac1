/*
 * Declares the multi-document statistics sheet and the delegate it tells when the user is done.
 * The controller owns one cell controller per document plus a separate grand-total cell. It serves
 * rows to a KPHyperTextTableView as its data source and hears from each cell controller when that
 * cell's count finishes with a TallierModel or fails. Finished results collect in a list and
 * failures are counted apart. It also places its own sheet as a positioning delegate and builds
 * the HTML and attributed-string exports.
 */
#pragma once

#include "KPHyperTextTableView.h"
#include "QSMDisplayStatsOfDocumentTableViewCellController.h"
#include "QSMSheet.h"
#include "QSMWindowController.h"
#include "TallierModel.h"

#include <QList>
#include <QPointer>
#include <QUrl>
#include <memory>
#include <vector>

#include <QLabel>
#include <QPushButton>

class QSMDisplayStatsOfMultipleDocumentsWindowController;

// Interface only: its constructors and copy operations are protected, so only subclasses can be
// created.
class QSMDisplayStatsOfMultipleDocumentsWindowControllerDelegate
{
public:
    // Virtual, so a subclass can be destroyed through a pointer to this interface.
    virtual ~QSMDisplayStatsOfMultipleDocumentsWindowControllerDelegate() = default;
    // The user is done with the sheet.
    virtual void displayStatsOfMultipleDocumentsWindowControllerDidFinish(
        QSMDisplayStatsOfMultipleDocumentsWindowController *controller) = 0;

protected:
    QSMDisplayStatsOfMultipleDocumentsWindowControllerDelegate() = default;
    QSMDisplayStatsOfMultipleDocumentsWindowControllerDelegate(
        const QSMDisplayStatsOfMultipleDocumentsWindowControllerDelegate &) = default;
    QSMDisplayStatsOfMultipleDocumentsWindowControllerDelegate &
    operator=(const QSMDisplayStatsOfMultipleDocumentsWindowControllerDelegate &) = default;
};

// The sheet that lists several documents, one row with its own statistics panel each, all counted
// in parallel, then a total row; its figures can be exported as an HTML table or rich text.
class QSMDisplayStatsOfMultipleDocumentsWindowController
    : public QSMWindowController,
      public KPHyperTextTableViewDataSource,
      public QSMDisplayStatsOfDocumentTableViewCellControllerDelegate,
      public QSMSheetPositioningDelegate
{
    Q_OBJECT
public:
    static constexpr auto GrandTotalTitle = "Total of all documents";
    // Closing paragraph of the HTML export; its class "credit" matches the p.credit rule in
    // TableCss, which sets it oblique.
    static constexpr auto HTMLCredit =
        "<p class=\"credit\">Stats calculated with the Quillsum application on Linux.</p>";
    // Same credit as HTMLCredit, without markup.
    static constexpr auto RichTextCredit = "Stats calculated with the Quillsum application on Linux.";
    // Styles the table, th, td and tr elements of the exported table and the p.credit paragraph.
    static constexpr auto TableCss =
        "table {font-size:12px; color:#333333; width:100%; border-width:1px; border-color:#729ea5; "
        "border-collapse:collapse;} th { font-size:12px; background-color:#acc8cc; border-width:1px; "
        "padding: 8px; "
        "border-style: solid; border-color: #729ea5; text-align:left;} td {font-size:12px;border-width: "
        "1px;padding: 8px;border-style: solid;border-color: #729ea5;} tr {background-color:#d4e3e5;} "
        "p.credit { "
        "font-style: oblique; }";

    // Takes the documents to list as URLs; documentsDataArray() returns them.
    explicit QSMDisplayStatsOfMultipleDocumentsWindowController(const QList<QUrl> &documentDataArray,
                                                                QObject *parent = nullptr);
    ~QSMDisplayStatsOfMultipleDocumentsWindowController() override;

    QSMDisplayStatsOfMultipleDocumentsWindowControllerDelegate *delegate() const { return m_delegate; }
    // Not owned: the controller only stores the pointer.
    void setDelegate(QSMDisplayStatsOfMultipleDocumentsWindowControllerDelegate *delegate)
    {
        m_delegate = delegate;
    }

    KPHyperTextTableView *tableView() const { return m_tableView; }
    const QList<QUrl> &documentsDataArray() const { return m_documentsDataArray; }
    // The cell controllers stay owned by this controller; callers get a const reference and cannot
    // take them over.
    const std::vector<std::unique_ptr<QSMDisplayStatsOfDocumentTableViewCellController>> &
    cellViewControllers() const
    {
        return m_cellViewControllers;
    }
    const QList<TallierModel> &statsForCompletedCells() const { return m_statsForCompletedCells; }
    QSMDisplayStatsOfDocumentTableViewCellController *grandTotalCell() const
    {
        return m_grandTotalCell.get();
    }
    QLabel *titleLabel() const { return m_titleLabel; }
    QPushButton *saveButton() const { return m_saveButton; }
    QPushButton *backButton() const { return m_backButton; }

    // The row's view, starting the row's count at the first request.
    QWidget *tableViewViewForRow(int row);
    int tableViewHeightOfRow(int row);

    void backButtonAction();
    void saveButtonAction();
    // The exports of the save button.
    QString htmlRepresentation();
    QSMAttributedString attributedStringRepresentation() const;

    // Answering true makes the table view use the matching override below, as with the other
    // respondsTo methods here.
    bool respondsToTitleForHtmlTableRow() const override { return true; }
    std::optional<QString> tableViewTitleForHtmlTableRow(KPHyperTextTableView *tableView, qint64 row,
                                                         qint64 column) override;
    bool respondsToHtmlToInsertBelowHtmlTable() const override { return true; }
    std::optional<QString> htmlToInsertBelowHtmlTableInTableView(KPHyperTextTableView *tableView) override;

    void displayStatsCellControllerFinishedCountingWithResults(
        QSMDisplayStatsOfDocumentTableViewCellController *controller, const TallierModel &results) override;
    // True, so failed counts are reported to this controller as well as finished ones.
    bool respondsToDisplayStatsCellControllerFailedToCount() const override { return true; }
    void displayStatsCellControllerFailedToCount(
        QSMDisplayStatsOfDocumentTableViewCellController *controller) override;

    // Returns the rectangle the sheet should take, given the proposed one.
    QRect windowWillPositionSheet(QWidget *window, QWidget *sheet, const QRect &proposed) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void loadWindow();
    void windowDidLoad();
    void doRelayout();
    void doAddGrandTotalCell();
    void addGrandTotalCellWhenEveryRowHasEnded();
    void fitRowOf(QSMDisplayStatsOfDocumentTableViewCellController *controller);
    // The row's cell widget is invisible to assistive technology: its item carries what it shows.
    void setAccessibleTextOfRow(int row, const QSMDisplayStatsOfDocumentTableViewCellController &cell);
    QSMDisplayStatsOfDocumentTableViewCellController *cellControllerForRow(int row) const;

    // Raw and non-owning, like setDelegate stores it.
    QSMDisplayStatsOfMultipleDocumentsWindowControllerDelegate *m_delegate = nullptr;
    // A QPointer becomes null when its widget is destroyed, instead of dangling.
    QPointer<KPHyperTextTableView> m_tableView;
    QList<QUrl> m_documentsDataArray;
    std::vector<std::unique_ptr<QSMDisplayStatsOfDocumentTableViewCellController>> m_cellViewControllers;
    // One entry per cell that finished counting.
    QList<TallierModel> m_statsForCompletedCells;
    // Cells that failed add nothing to the results list, so they are counted here.
    int m_failedCellsCount = 0;
    // Held apart from the per-document cells.
    std::unique_ptr<QSMDisplayStatsOfDocumentTableViewCellController> m_grandTotalCell;
    QPointer<QLabel> m_titleLabel;
    QPointer<QPushButton> m_saveButton;
    QPointer<QPushButton> m_backButton;
};
