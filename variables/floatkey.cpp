/*
 * Builds a float key and leaves cloning to copyOf.
 */
#include "variables/floatkey.h"

FloatKey::FloatKey(double value) : keyValue(value) {}

ValKey* FloatKey::clone(bool newUid) const
{
    return copyOf(*this, newUid);
}
