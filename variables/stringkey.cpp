/*
 * Stores the text and leaves copying, with or without a new uid, to copyOf.
 */
#include "variables/stringkey.h"

StringKey::StringKey(const QString& value) : keyValue(value) {}

ValKey* StringKey::clone(bool newUid) const
{
    return copyOf(*this, newUid);
}
