#ifndef ORDEREDKEYINDEX_H
#define ORDEREDKEYINDEX_H

#include <QHash>
#include <QVector>

#include "model/lookupsteps.h"

// The first item of each key in the order of a list, and how many listed
// items share the key: it answers what a scan of the list for the first
// match answers. The list's owner keeps it in step by calling add() once an
// item is listed or has taken a key, and remove() once it has left the list
// or the key. Only a key shared by several items costs a scan of the list.
template <typename Key, typename Item>
class OrderedKeyIndex
{
public:
    Item* first(const Key& key) const
    {
        LookupSteps::add(1);
        const auto found = entries.constFind(key);
        return found == entries.constEnd() ? nullptr : found->first;
    }

    int count(const Key& key) const
    {
        const auto found = entries.constFind(key);
        return found == entries.constEnd() ? 0 : found->count;
    }

    // The list holds the item already.
    void add(const Key& key, Item* item, const QVector<Item*>& list)
    {
        if (!item)
            return;
        Slot& slot = entries[key];
        if (slot.count++ == 0 || comesBefore(list, item, slot.first))
            slot.first = item;
    }

    // keyOf gives the present key of a listed item; the item itself may still be listed.
    template <typename KeyOf>
    void remove(const Key& key, Item* item, const QVector<Item*>& list, KeyOf keyOf)
    {
        const auto found = entries.find(key);
        if (!item || found == entries.end())
            return;
        if (--found->count <= 0) {
            entries.erase(found);
            return;
        }
        if (found->first != item)
            return;
        found->first = nullptr;
        qint64 walked = 0;
        for (Item* other : list) {
            ++walked;
            if (other && other != item && keyOf(other) == key) {
                found->first = other;
                break;
            }
        }
        LookupSteps::add(walked);
    }

    void clear() { entries.clear(); }

private:
    struct Slot
    {
        Item* first = nullptr;
        int count = 0;
    };

    static bool comesBefore(const QVector<Item*>& list, const Item* item, const Item* other)
    {
        // Appending is the common case: nothing to scan.
        if (list.isEmpty() || list.last() == item)
            return false;
        qint64 walked = 0;
        bool before = false;
        for (const Item* listed : list) {
            ++walked;
            if (listed == item || listed == other) {
                before = listed == item;
                break;
            }
        }
        LookupSteps::add(walked);
        return before;
    }

    QHash<Key, Slot> entries;
};

#endif
