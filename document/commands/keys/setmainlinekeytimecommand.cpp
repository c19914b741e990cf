#include "document/commands/keys/setmainlinekeytimecommand.h"

#include "model/mainlinekey.h"

SetMainlineKeyTimeCommand::SetMainlineKeyTimeCommand(MainlineKey& key, int oldTime, int newTime, bool, bool force)
    : key(key.address()), force(force), oldTime(oldTime), newTime(newTime)
{
}

void SetMainlineKeyTimeCommand::redo()
{
    if (MainlineKey* target = key->mainlineKey())
        target->setCurrentTime(newTime, force, true);
}

void SetMainlineKeyTimeCommand::undo()
{
    if (MainlineKey* target = key->mainlineKey())
        target->setCurrentTime(oldTime, force, true);
}
