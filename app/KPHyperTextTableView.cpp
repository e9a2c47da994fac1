/*
 * Renders the table widget as one HTML page string, using a style sheet that starts as the fixed
 * default and can be replaced or restored. An optional, non-owning data source may add HTML above
 * and below the table and supply the content of each cell, and each hook is used only when the
 * source reports that it responds to it. Without the cell hook, a cell's text comes from its item,
 * or else from a label or line edit placed in the cell.
 */
#include "KPHyperTextTableView.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>

// The current style sheet is copied from the default, which works because m_defaultCssStyle is
// declared, and so initialized, before it.
KPHyperTextTableView::KPHyperTextTableView(QWidget *parent)
    : QTableWidget(parent), m_defaultCssStyle(QString::fromLatin1(DefaultCssStyle)),
      m_cssForHtmlRepresentation(m_defaultCssStyle)
{
}

void KPHyperTextTableView::setCssForHtmlRepresentation(const std::optional<QString> &css)
{
    // No value falls back to the saved default, so the default can always be restored.
    m_cssForHtmlRepresentation = css.value_or(m_defaultCssStyle);
}

// An item's text wins over a cell widget. A cell with neither, or with a widget of another kind,
// gives the empty string.
QString KPHyperTextTableView::textOfCell(int row, int column) const
{
    if (const QTableWidgetItem *cell = item(row, column))
        return cell->text();
    QWidget *view = cellWidget(row, column);
    if (const auto *label = qobject_cast<const QLabel *>(view))
        return label->text();
    if (const auto *field = qobject_cast<const QLineEdit *>(view))
        return field->text();
    return {};
}

QString KPHyperTextTableView::htmlRepresentation()
{
    // An empty table yields the empty string, not a page with an empty table.
    if (rowCount() == 0 || columnCount() == 0)
        return {};
    // The title is the enclosing window's title only when the table sits inside another window; a
    // table that is itself a window gets an empty title.
    QString html = QStringLiteral("<!DOCTYPE html><html><head><title>%1</title>%2</head><body>")
                       .arg(window() != this ? window()->windowTitle() : QString(),
                            QStringLiteral("<style>%1</style>").arg(m_cssForHtmlRepresentation));
    if (m_dataSource && m_dataSource->respondsToHtmlToInsertAboveHtmlTable()) {
        if (const std::optional<QString> above = m_dataSource->htmlToInsertAboveHtmlTableInTableView(this))
            html += *above;
    }
    html += QLatin1String("<table>");
    // The header row appears only while the horizontal header is shown. Hidden columns are skipped
    // here and in the body alike, so headers stay above their cells.
    if (!horizontalHeader()->isHidden()) {
        html += QLatin1String("<tr>");
        for (int column = 0; column < columnCount(); ++column) {
            if (isColumnHidden(column))
                continue;
            const QTableWidgetItem *header = horizontalHeaderItem(column);
            html += QStringLiteral("<th>%1</th>").arg(header ? header->text() : QString());
        }
        html += QLatin1String("</tr>");
    }
    // Asked once for the whole table. When the source responds, it supplies every cell and the
    // widget's own contents are never read; a cell it answers with no value stays empty.
    const bool askDataSource = m_dataSource && m_dataSource->respondsToTitleForHtmlTableRow();
    for (int row = 0; row < rowCount(); ++row) {
        html += QLatin1String("<tr>");
        for (int column = 0; column < columnCount(); ++column) {
            if (isColumnHidden(column))
                continue;
            const QString cell =
                askDataSource
                    ? m_dataSource->tableViewTitleForHtmlTableRow(this, row, column).value_or(QString())
                    : textOfCell(row, column);
            html += QStringLiteral("<td>%1</td>").arg(cell);
        }
        html += QLatin1String("</tr>");
    }
    html += QLatin1String("</table>");
    // The text below the table is added after the closing table tag and before the body ends.
    if (m_dataSource && m_dataSource->respondsToHtmlToInsertBelowHtmlTable()) {
        if (const std::optional<QString> below = m_dataSource->htmlToInsertBelowHtmlTableInTableView(this))
            html += *below;
    }
    html += QLatin1String("</body></html>");
    return html;
}
