#include "document/commands/keys/appendtimelinekeycommand.h"

#include "model/timeline.h"

AppendTimelineKeyCommand::AppendTimelineKeyCommand(TimelineKey& key, Timeline* timeline, bool)
    : TimelineKeyAddRemoveCommand(InsertOnRedo, timeline ? timeline->address() : Address(), key)
{
}

TimelineKey* AppendTimelineKeyCommand::keyToTakeOut(Timeline& timeline)
{
    // The key this command added carries the copy's id; another key at that time stays.
    const int time = copy.timeConst(true);
    for (int i = 0; i < timeline.keyCount(); ++i) {
        TimelineKey* key = timeline.key(i);
        if (key && key->id() == copy.id() && key->time(true) == time)
            return key;
    }
    return nullptr;
}
