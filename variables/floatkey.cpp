#include "variables/floatkey.h"

FloatKey::FloatKey(double value) : keyValue(value) {}

ValKey* FloatKey::clone(bool newUid) const
{
    FloatKey* copy = new FloatKey(*this);
    if (newUid)
        copy->takeNewUid();
    return copy;
}
