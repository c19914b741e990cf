/*
 * Temporary keys copy the text in force, since text is not interpolated.
 */
#include "variables/stringline.h"

ValKey* StringLine::createTempKeyFromTime(int time, bool looping, const QVariant&, int length) const
{
    return heldTempKey(time, looping, length);
}
