/*
 * Moves a timeline key's link from one mainline key to another by their ids; undo runs the same
 * relink with the ids swapped. A negative id on either side makes both directions do nothing.
 */
#include "document/commands/keys/assignchildkeytomainlinekeycommand.h"

#include "model/animation.h"
#include "model/mainlinekey.h"
#include "model/timeline.h"
#include "model/timelinekey.h"

AssignChildKeyToMainlineKeyCommand::AssignChildKeyToMainlineKeyCommand(TimelineKey* key, MainlineKey* mainlineKey)
{
    if (!key || !mainlineKey)
        return;
    keyAddress = key->address();
    newMainKeyId = mainlineKey->id();
    oldMainKeyId = key->mainKeyId();
}

void AssignChildKeyToMainlineKeyCommand::relink(int fromId, int toId)
{
    Timeline* timeline = keyAddress.isEmpty() ? nullptr : keyAddress->timeline();
    Animation* animation = timeline ? timeline->parentAnimation() : nullptr;
    if (!animation || fromId < 0 || toId < 0)
        return;
    MainlineKey* target = animation->mainlineKeyFromId(toId);
    // The address only leads to the timeline; the key itself is found by the link it has now.
    // After a redo from 3 to 7, undo looks for the key under 7 and links it to 3.
    TimelineKey* key = timeline->keyFromMainKeyId(fromId);
    if (target && key)
        target->addChildTimelineKey(key);
}

void AssignChildKeyToMainlineKeyCommand::redo()
{
    relink(oldMainKeyId, newMainKeyId);
}

void AssignChildKeyToMainlineKeyCommand::undo()
{
    relink(newMainKeyId, oldMainKeyId);
}
