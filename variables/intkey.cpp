/*
 * Builds an integer key and leaves cloning to copyOf.
 */
#include "variables/intkey.h"

IntKey::IntKey(int value) : keyValue(value) {}

ValKey* IntKey::clone(bool newUid) const
{
    return copyOf(*this, newUid);
}
