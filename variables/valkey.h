#ifndef VALKEY_H
#define VALKEY_H

#include <QVariant>

#include "variables/vartype.h"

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

protected:
    ValKey();
    ValKey(const ValKey&) = default;
    ValKey& operator=(const ValKey&) = default;

    void takeNewUid() { keyUid = currentUniqueId++; }

private:
    friend class ValLine;

    int keyTime = 0;
    int keyUid;
};

#endif
