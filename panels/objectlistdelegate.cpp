/*
 * Gives list rows their height and moves their icons, both from rowSize, which ListZoom::rows
 * changes while zooming.
 */
#include "panels/objectlistdelegate.h"

#include <QStandardItemModel>

ObjectListDelegate::ObjectListDelegate(QWidget* parent) : QStyledItemDelegate(parent) {}

QSize ObjectListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const bool bone = index.data(Qt::UserRole + 1).toString() == QLatin1String("bone");
    return QSize(option.rect.width(), bone ? 20 : rowSize);
}

void ObjectListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem shifted(option);
    const auto* items = qobject_cast<const QStandardItemModel*>(index.model());
    if (index.isValid() && items && items->itemFromIndex(index)) {
        const QIcon icon = qvariant_cast<QIcon>(index.data(Qt::DecorationRole));
        const QSize actual = icon.actualSize(QSize(rowSize, rowSize), QIcon::Normal, QIcon::Off);
        // With a rowSize of 50 and an icon 30 wide, the left edge moves 20 to the right, so icons
        // end at the same x.
        shifted.rect.setLeft(shifted.rect.left() + rowSize - actual.width());
    }
    QStyledItemDelegate::paint(painter, shifted, index);
}

int ObjectListDelegate::zoomedRowSize(int rowSize, int angleDelta)
{
    // The division drops fractions: a delta of 120 adds 12 pixels, and one below 10 changes
    // nothing.
    return qBound(SMALLEST_ROW, rowSize + angleDelta / 10, LARGEST_ROW);
}
