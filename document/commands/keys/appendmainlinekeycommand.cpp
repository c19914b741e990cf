/*
 * Builds the mainline key as a value in the constructor and hands the animation a new heap copy at
 * each redo. The animation is found again by entity row and animation row, and undo finds the key
 * by the id fixed at construction. The flag added carries the outcome of redo to undo, so a
 * refused append leaves undo with nothing to remove.
 */
#include "document/commands/keys/appendmainlinekeycommand.h"

#include "document/kelxdata.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/timeline.h"
#include "model/timelinekey.h"

AppendMainlineKeyCommand::AppendMainlineKeyCommand(Animation* animation, int time) : time(time)
{
    recordAnimation(animation);
    if (MainlineKey* inForce = animation ? animation->mainlineKeyFromTime(time, false) : nullptr)
        copy = *inForce;
    // The id is drawn here and not in redo, so a later command that stored it, such as
    // AssignChildKeyToMainlineKeyCommand, still finds the key after an undo and a redo.
    copy.setId(Animation::currentMainKeyId++);
}

AppendMainlineKeyCommand::AppendMainlineKeyCommand(Animation* animation, MainlineKey& key, bool keepId)
    : time(key.currentTime()), appendFlag(key.appendFlag())
{
    recordAnimation(animation);
    copy = key;
    if (!keepId)
        copy.setId(Animation::currentMainKeyId++);
}

void AppendMainlineKeyCommand::recordAnimation(Animation* animation)
{
    if (!animation)
        return;
    document = animation->model();
    animationRow = animation->row();
    if (Entity* entity = animation->parentEntity())
        entityRow = entity->row();
}

Animation* AppendMainlineKeyCommand::animation() const
{
    // The rows start at -2, so a command built without an animation, or with one that has no
    // parent entity, does nothing.
    if (!document || entityRow < 0 || animationRow < 0)
        return nullptr;
    return document->animationFromNumericIndexes(entityRow, animationRow);
}

void AppendMainlineKeyCommand::redo()
{
    added = false;
    Animation* target = animation();
    if (!target)
        return;
    MainlineKey* key = new MainlineKey(copy);
    // The copy may still carry the time of the key in force, say 100 for a command at 150, so the
    // wanted time is set before the append.
    key->setCurrentTime(time, true, false);
    if (target->appendMainlineKey(key, time, true, false, appendFlag) == Animation::REFUSED) {
        // A refused key was not taken over by the animation and is freed here.
        delete key;
        return;
    }
    added = true;
    // Keys left at this time by a deleted mainline key are the ones in force here:
    // the new key's references reach them only through a link. Undo's delete unlinks them.
    for (int t = 0; t < target->timelineCount(); ++t) {
        Timeline* timeline = target->timeline(t);
        if (!timeline || timeline->isSound() || timeline->isEvent())
            continue;
        for (int k = 0; k < timeline->keyCount(); ++k) {
            TimelineKey* orphan = timeline->key(k);
            // Keys that already have a mainline key keep it, whatever their time.
            if (orphan && !orphan->mainKey() && orphan->time(true) == time)
                key->addChildTimelineKey(orphan);
        }
    }
}

void AppendMainlineKeyCommand::undo()
{
    Animation* target = animation();
    if (!target || !added)
        return;
    target->deleteMainlineKeyById(copy.id(), false);
    added = false;
}
