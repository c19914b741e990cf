/*
 * Inserts and removes a key on a timeline that is looked up through the address at each step. Each
 * insertion hands over a new heap copy, so the stored one remains for the next.
 */
#include "document/commands/keys/timelinekeyaddremovecommand.h"

#include "model/timeline.h"

TimelineKeyAddRemoveCommand::TimelineKeyAddRemoveCommand(Direction direction, const Address& timelineOrKey,
                                                         const TimelineKey& key)
    : AddRemoveCommand(direction), copy(key), address(timelineOrKey)
{
}

Timeline* TimelineKeyAddRemoveCommand::timeline()
{
    return address.isEmpty() ? nullptr : address->timeline();
}

void TimelineKeyAddRemoveCommand::insert()
{
    if (Timeline* target = timeline())
        target->appendTimelineKey(new TimelineKey(copy), true, true);
}

void TimelineKeyAddRemoveCommand::takeOut()
{
    Timeline* target = timeline();
    if (!target)
        return;
    // The subclass picks the key; when it finds none, the timeline stays unchanged.
    if (TimelineKey* key = keyToTakeOut(*target))
        target->removeKey(key, true);
}
