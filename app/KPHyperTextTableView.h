#pragma once

#include <QString>
#include <QTableWidget>

class KPHyperTextTableView;

// Supplies the HTML of a KPHyperTextTableView. Every operation is optional: a data source says
// which ones it implements.
class KPHyperTextTableViewDataSource
{
public:
    virtual ~KPHyperTextTableViewDataSource() = default;

    virtual bool respondsToTitleForHtmlTableRow() const { return false; }
    // Content of one cell of the HTML table; none gives an empty cell.
    virtual std::optional<QString> tableViewTitleForHtmlTableRow(KPHyperTextTableView *tableView, qint64 row,
                                                                 qint64 column)
    {
        Q_UNUSED(tableView);
        Q_UNUSED(row);
        Q_UNUSED(column);
        return std::nullopt;
    }

    virtual bool respondsToHtmlToInsertAboveHtmlTable() const { return false; }
    virtual std::optional<QString> htmlToInsertAboveHtmlTableInTableView(KPHyperTextTableView *tableView)
    {
        Q_UNUSED(tableView);
        return std::nullopt;
    }

    virtual bool respondsToHtmlToInsertBelowHtmlTable() const { return false; }
    virtual std::optional<QString> htmlToInsertBelowHtmlTableInTableView(KPHyperTextTableView *tableView)
    {
        Q_UNUSED(tableView);
        return std::nullopt;
    }

protected:
    KPHyperTextTableViewDataSource() = default;
    KPHyperTextTableViewDataSource(const KPHyperTextTableViewDataSource &) = default;
    KPHyperTextTableViewDataSource &operator=(const KPHyperTextTableViewDataSource &) = default;
};

// A table that can render itself as an HTML page with a style sheet.
class KPHyperTextTableView : public QTableWidget
{
    Q_OBJECT
public:
    static constexpr auto DefaultCssStyle = "table { border: solid black 1px; }\nth,td { text-align: center; "
                                            "border: solid black 1px; }";

    explicit KPHyperTextTableView(QWidget *parent = nullptr);

    QString cssForHtmlRepresentation() const { return m_cssForHtmlRepresentation; }
    // None restores the default style sheet.
    void setCssForHtmlRepresentation(const std::optional<QString> &css);
    QString defaultCssStyle() const { return m_defaultCssStyle; }

    KPHyperTextTableViewDataSource *hyperTextDataSource() const { return m_dataSource; }
    // Non-owning.
    void setHyperTextDataSource(KPHyperTextTableViewDataSource *dataSource) { m_dataSource = dataSource; }

    // The table as one line of HTML: a page with the window's title and the style sheet; the empty
    // string for a table without rows or columns.
    QString htmlRepresentation();

private:
    QString textOfCell(int row, int column) const;

    QString m_defaultCssStyle;
    QString m_cssForHtmlRepresentation;
    KPHyperTextTableViewDataSource *m_dataSource = nullptr;
};
