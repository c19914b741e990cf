/*
 * Gives an animation a timeline for an object definition as an undoable step. The constructor
 * keeps addresses and the object's id instead of the raw pointers, and redo and undo look the
 * animation up again through them. The flag added links the two: redo sets it from the result of
 * the append, and undo clears it.
 */
#include "document/commands/structure/appendobjectastimelinecommand.h"

#include "document/kelxdata.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/kelvanesettings.h"
#include "model/object.h"
#include "model/timeline.h"

AppendObjectAsTimelineCommand::AppendObjectAsTimelineCommand(Animation* animation, Object* object,
                                                             const QObject*)
{
    if (animation) {
        document = animation->model();
        animationRow = animation->row();
        if (Entity* entity = animation->parentEntity())
            entityRow = entity->row();
        animationAddress = animation->address();
    }
    if (object) {
        objectId = object->id();
        objectAddress = object->address();
    }
}

void AppendObjectAsTimelineCommand::redo()
{
    added = false;
    Animation* animation = animationAddress.isEmpty() ? nullptr : animationAddress->animation();
    Object* object = objectAddress.isEmpty() ? nullptr : objectAddress->object();
    if (!animation || !object)
        return;
    // A null result means that no timeline was added, so neither the signal nor a later undo
    // follows.
    added = animation->appendObjectAsTimeline(object) != nullptr;
    if (added && document)
        emit document->timelineAppended(animation);
}

void AppendObjectAsTimelineCommand::undo()
{
    Animation* animation = animationAddress.isEmpty() ? nullptr : animationAddress->animation();
    if (!animation || !added)
        return;
    // Found by object id, because the pointer that redo got is not kept.
    if (document)
        document->deleteTimelineWithItem(animation, animation->timelineFromObjectId(objectId));
    added = false;
}
