/*
 * Paints each list row by hand: the window's background, or grey when the row is selected, then a
 * 58-point icon at the left and the name elided to the remaining width. Every row is 74 high.
 */
#include "KPSubscribeToNewsletterKit/KPSubscribeToNewsletterMoreAppsDisplayTableViewCell.h"

#include "KPSubscribeToNewsletterKit/KPSubscribeToNewsletterKitExtension.h"

#include <QPainter>

namespace {
constexpr int Margin = 8;
constexpr int IconSide = 58;
} // namespace

KPSubscribeToNewsletterMoreAppsDisplayTableViewCell::KPSubscribeToNewsletterMoreAppsDisplayTableViewCell(
    QObject *parent)
    : QStyledItemDelegate(parent)
{
}

void KPSubscribeToNewsletterMoreAppsDisplayTableViewCell::paint(QPainter *painter,
                                                                const QStyleOptionViewItem &option,
                                                                const QModelIndex &index) const
{
    painter->save();
    const bool selected = option.state & QStyle::State_Selected;
    // The whole row is filled first because the list's own background is transparent.
    painter->fillRect(option.rect, selected ? QBrush(Qt::gray) : kpstn_windowBackgroundColor());

    // With a row height of 74, the icon sits (74 - 58) / 2 = 8 below the top, matching the left
    // margin.
    const QRect iconRect(option.rect.left() + Margin,
                         option.rect.top() + (option.rect.height() - IconSide) / 2, IconSide, IconSide);
    const QPixmap icon = index.data(Qt::DecorationRole).value<QPixmap>();
    if (!icon.isNull()) {
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawPixmap(iconRect, icon);
    }
    // The text starts 58 + 2 * 8 + 4 = 78 from the row's left edge and stops 8 short of its right
    // edge.
    const QRect textRect = option.rect.adjusted(IconSide + 2 * Margin + 4, 0, -Margin, 0);
    painter->setPen(QColor(0x2e, 0x2e, 0x2e)); // on the light paper of the window, in every theme
    QFont font = option.font;
    font.setPointSizeF(font.pointSizeF() * 1.15);
    painter->setFont(font);
    const QString name = QFontMetrics(font).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                                       textRect.width());
    painter->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, name);
    painter->restore();
}

QSize KPSubscribeToNewsletterMoreAppsDisplayTableViewCell::sizeHint(const QStyleOptionViewItem &option,
                                                                    const QModelIndex &) const
{
    // The height is fixed; the width follows the view.
    return QSize(option.rect.width(), RowHeight);
}
