#ifndef VALKEY_H
#define VALKEY_H

#include <QMap>
#include <QString>
#include <QVariant>

#include "variables/vartype.h"

class QXmlStreamWriter;
class ValLine;
class ValueLineHolder;

// A key of a value line: a time in ms and a process-wide uid. A plain copy
// keeps the uid (it stands for the same key); clone(true) makes a new key.
class ValKey
{
public:
    static int currentUniqueId;

    virtual ~ValKey() = default;

    int time() const { return keyTime; }
    int uid() const { return keyUid; }

    // Both change the time only when given the owning line or holder.
    void setTime(int time, ValLine* line);
    void setTime(int time, ValueLineHolder* holder);

    virtual VarType varType() const = 0;
    virtual ValKey* clone(bool newUid) const = 0;
    virtual QVariant valAsVariant() const = 0;
    virtual void setValToVariant(const QVariant& value) = 0;
    // Format writers: "val" (the value as text, or the value itself in JSON);
    // the special attributes are the curve of tweenable keys.
    virtual void writeValueAttributeToStream(QXmlStreamWriter* writer) const;
    virtual void writeSpecialAttributeToStream(QXmlStreamWriter* writer) const;
    virtual void writeValueAttributeToJson(QMap<QString, QVariant>* map) const;
    virtual void writeSpecialAttributeToJson(QMap<QString, QVariant>* map) const;

    // One "key" element or map: "id" (index), "time", special attributes, value.
    void writeToStream(QXmlStreamWriter* writer, int index) const;
    QMap<QString, QVariant> asJsonChunk(int index) const;

protected:
    ValKey();
    ValKey(const ValKey&) = default;
    ValKey& operator=(const ValKey&) = default;

    void takeNewUid() { keyUid = currentUniqueId++; }
    // A copy of a key of the caller's own type, with a new uid when asked.
    template <typename Key>
    static ValKey* copyOf(const Key& key, bool newUid)
    {
        Key* copy = new Key(key);
        if (newUid)
            copy->takeNewUid();
        return copy;
    }

private:
    friend class ValLine;

    int keyTime = 0;
    int keyUid;
};

#endif
