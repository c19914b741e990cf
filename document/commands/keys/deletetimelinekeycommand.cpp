#include "document/commands/keys/deletetimelinekeycommand.h"

#include "model/timeline.h"

DeleteTimelineKeyCommand::DeleteTimelineKeyCommand(TimelineKey* key)
{
    if (!key)
        return;
    keyAddress = key->address();
    copy = *key;
    mainKeyId = key->mainKeyId();
    if (mainKeyId < 0)
        time = key->time(true);
}

void DeleteTimelineKeyCommand::redo()
{
    Timeline* timeline = keyAddress.isEmpty() ? nullptr : keyAddress->timeline();
    if (!timeline)
        return;
    if (mainKeyId >= 0)
        timeline->deleteKeyByMainKeyId(mainKeyId);
    else if (time >= 0)
        timeline->deleteKeyByTime(time);
}

void DeleteTimelineKeyCommand::undo()
{
    Timeline* timeline = keyAddress.isEmpty() ? nullptr : keyAddress->timeline();
    if (timeline)
        timeline->appendTimelineKey(new TimelineKey(copy), true, true);
}
