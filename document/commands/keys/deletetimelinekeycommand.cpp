#include "document/commands/keys/deletetimelinekeycommand.h"

#include "model/timeline.h"

// The base gets an empty key first, because key may be null; the real copy follows after the
// check.
DeleteTimelineKeyCommand::DeleteTimelineKeyCommand(TimelineKey* key)
    : TimelineKeyAddRemoveCommand(TakeOutOnRedo, key ? key->address() : Address(), TimelineKey())
{
    if (!key)
        return;
    copy = *key;
    mainKeyId = key->mainKeyId();
    // The time is recorded only for an unlinked key, so keyToTakeOut() uses either the id or the
    // time.
    if (mainKeyId < 0)
        time = key->time(true);
}

TimelineKey* DeleteTimelineKeyCommand::keyToTakeOut(Timeline& timeline)
{
    if (mainKeyId >= 0)
        return timeline.keyFromMainKeyId(mainKeyId);
    if (time >= 0)
        return timeline.actualKeyFromTime(time, true, true);
    return nullptr;
}
