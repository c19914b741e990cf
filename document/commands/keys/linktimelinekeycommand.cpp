/*
 * Links a timeline key to a mainline key at the same time, finding both again at each step. The
 * flag linked tells undo whether the last redo made the link.
 */
#include "document/commands/keys/linktimelinekeycommand.h"

#include "model/animation.h"
#include "model/mainlinekey.h"
#include "model/timelinekey.h"

LinkTimelineKeyCommand::LinkTimelineKeyCommand(TimelineKey& key, MainlineKey& mainlineKey)
    : keyAddress(key.address()), mainKeyId(mainlineKey.id())
{
}

void LinkTimelineKeyCommand::redo()
{
    linked = false;
    TimelineKey* key = keyAddress.isEmpty() ? nullptr : keyAddress->key();
    Animation* animation = key ? key->parentAnimation() : nullptr;
    MainlineKey* target = animation ? animation->mainlineKeyFromId(mainKeyId) : nullptr;
    // A key that already has a mainline key, or stands at 90 when the target is at 100, is left
    // alone, and undo then does nothing.
    if (!target || key->mainKey() || key->time(true) != target->currentTime())
        return;
    target->addChildTimelineKey(key);
    linked = true;
}

void LinkTimelineKeyCommand::undo()
{
    TimelineKey* key = linked && !keyAddress.isEmpty() ? keyAddress->key() : nullptr;
    linked = false;
    if (!key)
        return;
    // The time is read while the link stands and stored once it is gone, so the key stays where it
    // was.
    const int time = key->time(true);
    key->removeLink();
    key->setStoredTime(time);
}
