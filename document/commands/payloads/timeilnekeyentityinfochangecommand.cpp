#include "document/commands/payloads/timeilnekeyentityinfochangecommand.h"

#include "model/timelinekey.h"

TimelineKeyEntityInfoChangeCommand::TimelineKeyEntityInfoChangeCommand(TimelineKey& key, const EntityInfo& info,
                                                                       bool shown)
    : oldInfo(key.entityInfo()), newInfo(info), keyAddress(key.address()), alreadyShown(shown)
{
}

void TimelineKeyEntityInfoChangeCommand::redo()
{
    TimelineKey* key = keyAddress->key();
    if (!key)
        return;
    key->entityInfo() = newInfo;
    if (redone || !alreadyShown)
        findAndRefresh();
    redone = true;
}

void TimelineKeyEntityInfoChangeCommand::undo()
{
    TimelineKey* key = keyAddress->key();
    if (!key)
        return;
    key->entityInfo() = oldInfo;
    findAndRefresh();
}

void TimelineKeyEntityInfoChangeCommand::findAndRefresh()
{
    keyAddress->refreshTimelineGraphicsProxy();
}
