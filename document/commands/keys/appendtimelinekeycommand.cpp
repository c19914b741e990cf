#include "document/commands/keys/appendtimelinekeycommand.h"

#include "model/timeline.h"

AppendTimelineKeyCommand::AppendTimelineKeyCommand(TimelineKey& key, Timeline* timeline, bool) : copy(key)
{
    if (timeline)
        timelineAddress = timeline->address();
}

void AppendTimelineKeyCommand::redo()
{
    Timeline* timeline = timelineAddress.isEmpty() ? nullptr : timelineAddress->timeline();
    if (timeline)
        timeline->appendTimelineKey(new TimelineKey(copy), true, true);
}

void AppendTimelineKeyCommand::undo()
{
    Timeline* timeline = timelineAddress.isEmpty() ? nullptr : timelineAddress->timeline();
    if (!timeline)
        return;
    // The key this command added carries the copy's id; another key at that time stays.
    const int time = copy.timeConst(true);
    TimelineKey* added = nullptr;
    for (int i = 0; i < timeline->keyCount() && !added; ++i) {
        TimelineKey* key = timeline->key(i);
        if (key && key->id() == copy.id() && key->time(true) == time)
            added = key;
    }
    if (added)
        timeline->removeKey(added, true);
}
