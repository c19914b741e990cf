#include "variables/stringkey.h"

StringKey::StringKey(const QString& value) : keyValue(value) {}

ValKey* StringKey::clone(bool newUid) const
{
    StringKey* copy = new StringKey(*this);
    if (newUid)
        copy->takeNewUid();
    return copy;
}
