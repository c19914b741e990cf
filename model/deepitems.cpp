#include "model/deepitems.h"

#include <QList>
#include <QStandardItem>

#include <vector>

void DeepItems::removeRow(QStandardItem* parent, int row)
{
    if (!parent || row < 0 || row >= parent->rowCount())
        return;
    // Taking the row out detaches each of its subtrees once, in one walk.
    const QList<QStandardItem*> taken = parent->takeRow(row);
    for (QStandardItem* item : taken)
        discard(item);
}

void DeepItems::discard(QStandardItem* item)
{
    if (!item)
        return;
    // The path down to the item whose last row is removed next. A row is removed once
    // nothing in it has rows of its own, so each deletion is of a leaf.
    std::vector<QStandardItem*> path{item};
    while (!path.empty()) {
        QStandardItem* top = path.back();
        const int last = top->rowCount() - 1;
        if (last < 0) {
            path.pop_back();
            continue;
        }
        QStandardItem* deeper = nullptr;
        for (int column = 0; column < top->columnCount() && !deeper; ++column) {
            QStandardItem* child = top->child(last, column);
            if (child && child->rowCount() > 0)
                deeper = child;
        }
        if (deeper)
            path.push_back(deeper);
        else
            top->removeRow(last);
    }
    delete item;
}
