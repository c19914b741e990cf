#include "variables/intkey.h"

IntKey::IntKey(int value) : keyValue(value) {}

ValKey* IntKey::clone(bool newUid) const
{
    IntKey* copy = new IntKey(*this);
    if (newUid)
        copy->takeNewUid();
    return copy;
}
