// Rows of a list by object id, for a pose that asks for every object on every frame.
#ifndef OBJECTROWINDEX_H
#define OBJECTROWINDEX_H

#include <QHash>

#include <vector>

// The small ids files give their objects are filed in a flat table, read with no hashing
// and no scattered nodes; any other id goes to a hash.
class ObjectRowIndex
{
public:
    // The row filed for the id, or -1.
    int rowOf(int objectId) const
    {
        if (objectId >= 0 && objectId < FlatIds)
            return size_t(objectId) < flat.size() ? flat[size_t(objectId)] : -1;
        return others.value(objectId, -1);
    }

    void file(int objectId, int row)
    {
        if (objectId >= 0 && objectId < FlatIds) {
            if (size_t(objectId) >= flat.size())
                flat.resize(size_t(objectId) + 1, -1);
            flat[size_t(objectId)] = row;
        } else {
            others.insert(objectId, row);
        }
    }

private:
    static constexpr int FlatIds = 1 << 16;
    std::vector<int> flat;
    QHash<int, int> others;
};

#endif
