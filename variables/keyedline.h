#ifndef KEYEDLINE_H
#define KEYEDLINE_H

#include <algorithm>

#include <QVector>

#include "variables/valline.h"

// The keys of a line whose keys are all of one type, held by value, over the
// line kind it extends (ValLine or TweenableLine).
template <typename Key, typename Base>
class KeyedLine : public Base
{
public:
    using Base::Base;

    const QVector<Key>& keys() const { return lineKeys; }

    int keyCount() const override { return lineKeys.size(); }
    const ValKey* valKey(int index) const override { return keyAt(index); }
    ValKey* valKey(int index) override { return keyAt(index); }
    void deleteKey(int index, ValueLineHolder* holder) override
    {
        if (holder && index >= 0 && index < lineKeys.size())
            lineKeys.remove(index);
    }
    // Copy-constructs the new key: QVector::insert would default-construct
    // keys, and each default construction takes a uid from the counter.
    void insertKey(const ValKey* key, int index, ValueLineHolder* holder) override
    {
        const Key* typed = dynamic_cast<const Key*>(key);
        if (!holder || !typed || index < 0 || index > lineKeys.size())
            return;
        lineKeys.append(*typed);
        std::rotate(lineKeys.begin() + index, lineKeys.end() - 1, lineKeys.end());
    }

protected:
    // For lines whose value steps from key to key: a copy of the key in force
    // with a new uid, or a fresh key; null outside 0 ... length.
    ValKey* heldTempKey(int time, bool looping, int length) const
    {
        if (time < 0 || time > length)
            return nullptr;
        const ValKey* inForce = this->currentKeyFromTime(time, looping);
        ValKey* key = inForce ? inForce->clone(true) : new Key();
        this->placeKey(key, time);
        return key;
    }

    const Key* keyAt(int index) const
    {
        return index >= 0 && index < lineKeys.size() ? &lineKeys.at(index) : nullptr;
    }
    Key* keyAt(int index) { return index >= 0 && index < lineKeys.size() ? &lineKeys[index] : nullptr; }

    QVector<Key> lineKeys;
};

#endif
