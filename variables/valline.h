#ifndef VALLINE_H
#define VALLINE_H

#include <QMap>
#include <QString>
#include <QVariant>
#include <QVector>

#include "variables/lineid.h"
#include "variables/linetimeid.h"
#include "variables/valkey.h"

class QXmlStreamWriter;
class ValueLineHolder;

// A line of keys sorted by time, no two at one time and no two with one uid.
// Every edit takes the owning holder and does nothing without it. Keys are
// copied in; callers keep (and delete) the keys they pass.
class ValLine
{
public:
    explicit ValLine(int id = LineId::NO_ID) : identifier(id) {}
    virtual ~ValLine() = default;

    int id() const { return identifier; }

    virtual VarType varType() const = 0;
    virtual int keyCount() const = 0;
    // Null out of range. Pointers stay good until the line next changes.
    virtual const ValKey* valKey(int index) const = 0;
    virtual ValKey* valKey(int index) = 0;
    // A new key for the time, owned by the caller; null outside 0 ... length.
    virtual ValKey* createTempKeyFromTime(int time, bool looping, const QVariant& defaultVal,
                                          int length) const = 0;
    virtual void deleteKey(int index, ValueLineHolder* holder) = 0;
    // Inserts a copy of a key of this line's own type; other keys are ignored.
    virtual void insertKey(const ValKey* key, int index, ValueLineHolder* holder) = 0;

    int indexFromId(int uid) const;
    int indexFromExactTime(int time) const;
    ValKey* keyFromExactTime(int time) { return valKey(indexFromExactTime(time)); }
    const ValKey* keyFromExactTime(int time) const { return valKey(indexFromExactTime(time)); }
    // -1 when the time is above a non-negative length or already keyed.
    int insertionPointFromTime(int time, int length) const;
    // Stores a copy of the key (time within 0 ... length, both ends included),
    // replacing the key at its time and the key with its uid.
    void setKey(const ValKey* key, ValueLineHolder* holder, int length);
    // Moves the key at exactly the id's time to the time, through setKey: a key
    // already there is replaced; nothing when no key stands at the id's time or
    // the time is outside 0 ... length.
    virtual void setKeyTime(LineTimeId id, int time, int length, ValueLineHolder* holder);
    // The key in force: before the first key, the last when looping, else the first.
    const ValKey* currentKeyFromTime(int time, bool looping) const;
    void offsetAllKeys(int offset);

    // A "varline" element or map: running number, definition index, keys.
    virtual void writeToStream(QXmlStreamWriter* writer, int number, int defIndex) const;
    virtual QMap<QString, QVariant> asJsonChunk(int number, int defIndex) const;

protected:
    ValLine(const ValLine&) = default;
    ValLine& operator=(const ValLine&) = default;

    static void placeKey(ValKey* key, int time) { key->keyTime = time; }

private:
    int identifier;
};

#endif
