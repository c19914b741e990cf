/*
 * Finds, stores, moves and writes the keys of a time-sorted line, using the count, access, insert
 * and delete that the concrete line supplies. Storing and moving share one path: setKeyTime clones
 * the key and calls setKey, which deletes what is in the way and asks insertionPointFromTime for
 * the slot.
 */
#include "variables/valline.h"

#include <QXmlStreamWriter>

#include <memory>

int ValLine::indexFromId(int uid) const
{
    const int count = keyCount();
    for (int i = 0; i < count; ++i) {
        if (valKey(i)->uid() == uid)
            return i;
    }
    return -1;
}

int ValLine::indexFromExactTime(int time) const
{
    const int count = keyCount();
    for (int i = 0; i < count; ++i) {
        if (valKey(i)->time() == time)
            return i;
    }
    return -1;
}

int ValLine::insertionPointFromTime(int time, int length) const
{
    // A negative length switches the upper bound off.
    if (length >= 0 && time > length)
        return -1;
    const int count = keyCount();
    int candidate = 0;
    // With keys at 0, 100 and 200, time 150 stops at the key at 200 and gives 2, time 250 passes
    // them all and gives 3, and time 100 gives -1.
    for (int i = 0; i < count; ++i) {
        const int keyTime = valKey(i)->time();
        if (keyTime == time)
            return -1;
        if (keyTime > time)
            return i;
        candidate = i + 1;
    }
    return candidate;
}

void ValLine::setKey(const ValKey* key, ValueLineHolder* holder, int length)
{
    // The key passed must not be one stored in this line, because the deletions below come before
    // the copy is made.
    if (!key || !holder || key->varType() != varType() || key->time() < 0 || key->time() > length)
        return;
    const int atTime = indexFromExactTime(key->time());
    if (atTime >= 0)
        deleteKey(atTime, holder);
    // Searched only after the first deletion, which shifts the indexes and may already have
    // removed this very key.
    const int sameKey = indexFromId(key->uid());
    if (sameKey >= 0)
        deleteKey(sameKey, holder);
    const int index = insertionPointFromTime(key->time(), length);
    if (index >= 0)
        insertKey(key, index, holder);
}

void ValLine::setKeyTime(LineTimeId id, int time, int length, ValueLineHolder* holder)
{
    const ValKey* key = keyFromExactTime(id.time);
    if (!key || !holder)
        return;
    // The copy keeps the uid, so setKey drops the key from its old place.
    std::unique_ptr<ValKey> moved(key->clone(false));
    // The clone belongs to no line yet, so its time can be written directly without disturbing any
    // order.
    placeKey(moved.get(), time);
    setKey(moved.get(), holder, length);
}

const ValKey* ValLine::currentKeyFromTime(int time, bool looping) const
{
    const int count = keyCount();
    if (count == 0)
        return nullptr;
    // With keys at 100 and 400, time 50 gives the key at 400 when looping, as carried over from
    // the previous pass, and otherwise the key at 100.
    if (time < valKey(0)->time())
        return looping ? valKey(count - 1) : valKey(0);
    const ValKey* inForce = valKey(0);
    for (int i = 1; i < count && valKey(i)->time() <= time; ++i)
        inForce = valKey(i);
    return inForce;
}

// One shared offset keeps the order and the gaps, so nothing is sorted again. No range is applied
// to the new times.
void ValLine::offsetAllKeys(int offset)
{
    const int count = keyCount();
    for (int i = 0; i < count; ++i) {
        ValKey* key = valKey(i);
        key->setTime(key->time() + offset, this);
    }
}

void ValLine::writeToStream(QXmlStreamWriter* writer, int number, int defIndex) const
{
    if (!writer)
        return;
    writer->writeStartElement(QStringLiteral("varline"));
    writer->writeAttribute(QStringLiteral("id"), QString::number(number));
    writer->writeAttribute(QStringLiteral("def"), QString::number(defIndex));
    const int count = keyCount();
    for (int i = 0; i < count; ++i)
        valKey(i)->writeToStream(writer, i);
    writer->writeEndElement();
}

QMap<QString, QVariant> ValLine::asJsonChunk(int number, int defIndex) const
{
    QList<QVariant> keys;
    const int count = keyCount();
    for (int i = 0; i < count; ++i)
        keys.append(valKey(i)->asJsonChunk(i));
    QMap<QString, QVariant> chunk;
    chunk.insert(QStringLiteral("id"), number);
    chunk.insert(QStringLiteral("def"), defIndex);
    chunk.insert(QStringLiteral("key"), keys);
    return chunk;
}
