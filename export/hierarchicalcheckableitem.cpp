/*
 * Keeps a tree of checkable items consistent when one check state changes. setData stores the
 * value, passes a full state down to the children in column 0, then has the parent recount, and
 * the recount goes through setData again to climb further. The spreading flag stops the calls that
 * come back to an item still at work.
 */
#include "export/hierarchicalcheckableitem.h"

HierarchicalCheckableItem::HierarchicalCheckableItem() = default;

HierarchicalCheckableItem::HierarchicalCheckableItem(const QString& text) : QStandardItem(text) {}

HierarchicalCheckableItem::~HierarchicalCheckableItem() = default;

void HierarchicalCheckableItem::setData(const QVariant& value, int role)
{
    QStandardItem::setData(value, role);
    if (spreading || role != Qt::CheckStateRole)
        return;
    spreading = true;
    const Qt::CheckState state = checkState();
    // A partial state only sums up mixed children, so it is not passed down.
    if (state != Qt::PartiallyChecked) {
        for (int row = 0; row < rowCount(); ++row) {
            QStandardItem* item = child(row, 0);
            if (item && (item->flags() & Qt::ItemIsUserCheckable))
                item->setData(state, Qt::CheckStateRole);
        }
    }
    QStandardItem* above = parent();
    // Equal types are what make the cast below valid.
    if (above && above->type() == type())
        static_cast<HierarchicalCheckableItem*>(above)->refreshCheckStateToChildrensState();
    spreading = false;
}

void HierarchicalCheckableItem::refreshCheckStateToChildrensState()
{
    if (spreading || rowCount() == 0)
        return;
    int checked = 0;
    for (int row = 0; row < rowCount(); ++row) {
        QStandardItem* item = child(row, 0);
        if (!item)
            continue;
        bool isNumber = false;
        const int state = item->data(Qt::CheckStateRole).toInt(&isNumber);
        if (isNumber && state == Qt::Checked)
            ++checked;
    }
    Qt::CheckState state = Qt::PartiallyChecked;
    if (checked == 0)
        state = Qt::Unchecked;
    else if (checked == rowCount())
        state = Qt::Checked;
    setData(state, Qt::CheckStateRole);
}
