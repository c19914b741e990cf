#ifndef DEEPITEMS_H
#define DEEPITEMS_H

class QStandardItem;

// Letting go of item trees as deep as a bone chain. QStandardItem deletes its children
// by recursing, and detaches each child's whole subtree before deleting it: a chain of
// n items costs n frames of stack and n * n / 2 steps. These take a tree apart from the
// bottom instead, one leaf at a time.
class DeepItems
{
public:
    // Removes and deletes the row of parent (a model's invisible root item as well), with
    // everything below it.
    static void removeRow(QStandardItem* parent, int row);
    // Deletes item, which has no parent and is in no model, with everything below it.
    static void discard(QStandardItem* item);
};

#endif
