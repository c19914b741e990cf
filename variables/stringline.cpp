#include "variables/stringline.h"

ValKey* StringLine::createTempKeyFromTime(int time, bool looping, const QVariant&, int length) const
{
    if (time < 0 || time > length)
        return nullptr;
    const ValKey* inForce = currentKeyFromTime(time, looping);
    ValKey* key = inForce ? inForce->clone(true) : new StringKey();
    placeKey(key, time);
    return key;
}
