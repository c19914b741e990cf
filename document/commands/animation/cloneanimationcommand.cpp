/*
 * Inserts copies of an animation in the rows directly below it and can turn and scale the timeline
 * keys of their root objects. The constructor keeps rows and the document instead of pointers to
 * the animation or entity, so redo and undo look the entity up again and count on the rows
 * standing as the previous step left them. The first redo records the ids of the copies, and later
 * ones hand the same ids out again.
 */
#include "document/commands/animation/cloneanimationcommand.h"

#include <QSet>

#include "document/kelxdata.h"
#include "document/sharedfunctions.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/mainlinekey.h"
#include "model/objectref.h"
#include "model/timelinekey.h"

CloneAnimationCommand::CloneAnimationCommand(Animation* animation) : CloneAnimationCommand(animation, 0.0, 0, 1.0, 1.0)
{
}

CloneAnimationCommand::CloneAnimationCommand(Animation* animation, double rotate, int additionalClones,
                                             double scaleX, double scaleY)
    : rotate(rotate), additionalClones(additionalClones), scaleX(scaleX), scaleY(scaleY)
{
    if (!animation)
        return;
    targetRow = animation->row() + 1;
    if (Entity* owner = animation->parentEntity()) {
        entityRow = owner->row();
        document = owner->model();
    }
}

Entity* CloneAnimationCommand::entity() const
{
    // The document pointer reads null once the document is destroyed, and the rows stay at -2 when
    // the constructor found no animation or owner.
    if (!document || entityRow < 0 || targetRow < 0)
        return nullptr;
    return document->entity(entityRow);
}

void CloneAnimationCommand::redo()
{
    Entity* owner = entity();
    if (!owner)
        return;
    // Exact comparison is enough here, since the plain form passes exactly 0.0 and 1.0 and so
    // skips the walk over the keys.
    const bool transformed = rotate != 0.0 || scaleX != 1.0 || scaleY != 1.0;
    float angle = float(rotate);
    for (int i = 0; i <= additionalClones; ++i) {
        // The source sits above the rows being filled, so inserting copies never shifts it.
        Animation* source = owner->animation(targetRow - 1);
        if (!source)
            break;
        // The names are read again on each pass, so a copy is also checked against the copies
        // inserted before it.
        Animation* copy = new Animation(uniqueName(source->name(), owner->animationNames(-1)), false);
        if (i < cloneIds.size())
            copy->setId(cloneIds.at(i));
        else
            cloneIds.append(copy->id());
        owner->insertAnimation(targetRow + i, copy);
        copy->setTo(*source, false, false);
        if (transformed) {
            const DisplayInfo parent(0.0, 0.0, angle, scaleX, scaleY, 0.0, 0.0, 1.0, Qt::white, 200.0, 200.0);
            // Several mainline keys may share one timeline key: it is turned once.
            QSet<TimelineKey*> done;
            for (int k = 0; k < copy->mainlineKeyCount(); ++k) {
                MainlineKey* key = copy->mainlineKey(k);
                for (int r = 0; key && r < key->refCount(); ++r) {
                    ObjectRef* ref = key->ref(r);
                    // Objects with a parent bone are left alone, as they are placed relative to
                    // that bone and follow its turn.
                    if (!ref || ref->parentBoneObj())
                        continue;
                    TimelineKey* timelineKey = ref->timelineKey(true, true, false);
                    if (!timelineKey || done.contains(timelineKey))
                        continue;
                    done.insert(timelineKey);
                    timelineKey->displayInfo() = timelineKey->displayInfo().unmapFromParentInfo(parent);
                }
            }
        }
        // The turn grows with each copy while the scale stays the same: with rotate 30 and two
        // additional clones, the copies are turned by 30, 60 and 90.
        angle += float(rotate);
    }
    document->emitEntityAnimationStructureChanged();
}

void CloneAnimationCommand::undo()
{
    Entity* owner = entity();
    if (!owner)
        return;
    // Deletes from the highest row down so the rows still to go keep their numbers: with targetRow
    // 3 and two additional clones, rows 5, 4 and 3.
    for (int row = targetRow + additionalClones; row >= targetRow; --row)
        owner->deleteAnimation(row);
    document->emitEntityAnimationStructureChanged();
}
