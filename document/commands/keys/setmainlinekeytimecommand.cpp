/*
 * Hands the old and new times to SetValueCommand and writes the given one in apply(); the unnamed
 * bool has no effect.
 */
#include "document/commands/keys/setmainlinekeytimecommand.h"

#include "model/mainlinekey.h"

SetMainlineKeyTimeCommand::SetMainlineKeyTimeCommand(MainlineKey& key, int oldTime, int newTime, bool, bool force)
    : SetValueCommand(key.address(), oldTime, newTime), force(force)
{
}

void SetMainlineKeyTimeCommand::apply(MainlineKey& key, const int& time)
{
    key.setCurrentTime(time, force, true);
}
