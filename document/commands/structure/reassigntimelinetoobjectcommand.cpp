/*
 * Changes which definition a timeline belongs to by rewriting its object id. The old and new
 * values are addresses of definitions, and apply resolves the one it is given, then updates the
 * timeline, the mainline references and the variable values in that order.
 */
#include "document/commands/structure/reassigntimelinetoobjectcommand.h"

#include "model/animation.h"
#include "model/mainlinekey.h"
#include "model/object.h"
#include "model/timeline.h"
#include "variables/valuelineholder.h"

ReassignTimelineToObjectCommand::ReassignTimelineToObjectCommand(Timeline* timeline, Object* object)
    : SetValueCommand(addressOf(timeline), AddressWrapper(), AddressWrapper())
{
    if (Object* current = timeline ? timeline->object() : nullptr)
        oldValue = current->address();
    if (object)
        newValue = object->address();
}

void ReassignTimelineToObjectCommand::apply(Timeline& timeline, const AddressWrapper& object)
{
    Object* definition = object->object();
    if (!definition)
        return;
    // Read before setObjectId overwrites it, since the mainline keys need both ids.
    const int oldId = timeline.objectId();
    const int newId = definition->id();
    if (oldId == newId)
        return;
    timeline.setObjectId(newId);
    // The mainline keys show the timeline through references by object id: they move with it.
    if (Animation* animation = timeline.parentAnimation()) {
        for (int k = 0; k < animation->mainlineKeyCount(); ++k) {
            if (MainlineKey* key = animation->mainlineKey(k))
                key->renameObjectId(oldId, newId);
        }
    }
    // Runs after the id has changed, so that the values are set to the new owner's definitions.
    ValueLineHolder::setValsToOwnerDefinitions(&timeline);
}
