/*
 * Keeps a value copy of the mainline key, deletes the key by its id on redo and builds a new one
 * from the copy on undo. The new key has the same id, so a further redo finds it. Without a key or
 * a parent animation the address stays empty and both steps do nothing.
 */
#include "document/commands/keys/deletemainlinekeycommand.h"

#include "model/animation.h"
#include "model/timeline.h"
#include "model/timelinekey.h"

DeleteMainlineKeyCommand::DeleteMainlineKeyCommand(MainlineKey* key)
{
    if (!key)
        return;
    if (Animation* animation = key->parentAnimation())
        animationAddress = animation->address();
    copy = *key;
    appendFlag = key->appendFlag();
}

void DeleteMainlineKeyCommand::redo()
{
    Animation* animation = animationAddress.isEmpty() ? nullptr : animationAddress->animation();
    if (animation)
        animation->deleteMainlineKeyById(copy.id(), false);
}

void DeleteMainlineKeyCommand::undo()
{
    Animation* animation = animationAddress.isEmpty() ? nullptr : animationAddress->animation();
    if (!animation)
        return;
    MainlineKey* key = new MainlineKey(copy);
    if (animation->appendMainlineKey(key, -1, true, false, appendFlag) == Animation::REFUSED) {
        delete key;
        return;
    }
    // The deletion left the timeline keys at its time unlinked.
    for (int t = 0; t < animation->timelineCount(); ++t) {
        Timeline* timeline = animation->timeline(t);
        TimelineKey* atTime = timeline ? timeline->actualKeyFromTime(key->currentTime(), true, true) : nullptr;
        // A timeline key that has gained another mainline key keeps that link; lines without a key
        // at this time are passed over.
        if (atTime && !atTime->mainKey())
            key->addChildTimelineKey(atTime);
    }
}
