#pragma once

#include <KPSubscribeToNewsletterKit/kpsubscribetonewsletterkit_export.h>

#include <QStyledItemDelegate>

/**
 * Draws one row of the more-apps list: the icon thumbnail and the program's name on the window's
 * background, grey while the row is selected.
 */
class KPSUBSCRIBETONEWSLETTERKIT_EXPORT KPSubscribeToNewsletterMoreAppsDisplayTableViewCell
    : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static constexpr int RowHeight = 74;

    explicit KPSubscribeToNewsletterMoreAppsDisplayTableViewCell(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
