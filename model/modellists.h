#ifndef MODELLISTS_H
#define MODELLISTS_H

#include <QVector>

// Positional access shared by the model's child lists: -1 is the last
// entry, any other index outside the list gives null.
template <typename T>
T* itemAt(const QVector<T*>& list, int index)
{
    if (index == -1)
        index = list.size() - 1;
    return index >= 0 && index < list.size() ? list.at(index) : nullptr;
}

// Inserts at the index; an index outside 0 ... size appends.
template <typename T>
void insertAt(QVector<T*>& list, T* item, int index)
{
    if (index < 0 || index > list.size())
        list.append(item);
    else
        list.insert(index, item);
}

#endif
