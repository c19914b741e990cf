/*
 * Replaces a timeline key's whole EntityInfo and then refreshes its graphics proxy. The old
 * payload is read from the key in the constructor, so the command must be built before the key is
 * changed.
 */
#include "document/commands/payloads/timeilnekeyentityinfochangecommand.h"

#include "model/timelinekey.h"

TimelineKeyEntityInfoChangeCommand::TimelineKeyEntityInfoChangeCommand(TimelineKey& key, const EntityInfo& info,
                                                                       bool shown)
    : SetValueCommand(key.address(), key.entityInfo(), info), alreadyShown(shown)
{
}

void TimelineKeyEntityInfoChangeCommand::apply(TimelineKey& key, const EntityInfo& info)
{
    key.entityInfo() = info;
    if (!(alreadyShown && isFirstRedo()))
        findAndRefresh();
}

void TimelineKeyEntityInfoChangeCommand::findAndRefresh()
{
    nodeAddress->refreshTimelineGraphicsProxy();
}
