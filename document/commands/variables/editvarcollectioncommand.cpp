/*
 * Edits the variable definitions of an entity or an object and keeps the values that depend on
 * them in step. An entity's values are held by its animations, an object's by its timelines, so
 * setupUndo takes before and after copies of those holders when the command is built. Undo and
 * redo both go through apply, which writes the definitions and then the holders. Owners are kept
 * as addresses, and isObject decides how they are resolved.
 */
#include "document/commands/variables/editvarcollectioncommand.h"

#include "document/kelxdata.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/object.h"
#include "model/timeline.h"

EditVarCollectionCommand::EditVarCollectionCommand(const ValInfoCollection& oldCollection,
                                                   const ValInfoCollection& newCollection, Entity* entity,
                                                   const QString& text)
{
    if (entity)
        setupUndo(oldCollection, newCollection, entity->address(), text, false);
}

EditVarCollectionCommand::EditVarCollectionCommand(const ValInfoCollection& oldCollection,
                                                   const ValInfoCollection& newCollection, Object* object,
                                                   const QString& text)
{
    if (object)
        setupUndo(oldCollection, newCollection, object->address(), text, true);
}

void EditVarCollectionCommand::setupUndo(const ValInfoCollection& oldCollection,
                                         const ValInfoCollection& newCollection, const Address& address,
                                         const QString& text, bool isObject)
{
    this->oldCollection = oldCollection;
    this->newCollection = newCollection;
    // This and isObject must be set before ownerEntity() is called below, because it reads both.
    target = address;
    this->isObject = isObject;
    setText(text);

    Entity* entity = ownerEntity();
    Object* object = isObject ? target->object() : nullptr;
    if (!entity || (isObject && !object))
        return;
    for (int i = 0; i < entity->animationCount(); ++i) {
        Animation* animation = entity->animation(i);
        if (!animation)
            continue;
        HolderRecord record;
        ValueLineHolder* live = nullptr;
        if (isObject) {
            // An animation without a timeline for the object has no values to keep, so it gets no
            // record.
            Timeline* timeline = animation->timelineFromObjectId(object->id());
            if (!timeline)
                continue;
            record.owner = timeline->address();
            live = timeline->valueLines();
        } else {
            record.owner = animation->address();
            live = animation->valueLines();
        }
        record.before = *live;
        record.after = *live;
        // Only the after copy is fitted to the new definitions. The before copy keeps the values
        // as they were, so undo can bring back what the fitting changes.
        record.after.setValsToCollection(newCollection);
        holders.append(record);
    }
}

// For an object this is the entity that contains it, so in both cases the result gives the
// animations to walk.
Entity* EditVarCollectionCommand::ownerEntity()
{
    if (!isObject)
        return target->entity();
    Object* object = target->object();
    return object ? object->parentEntity() : nullptr;
}

// Returns the live collection and not a copy, which is how apply changes the owner by assigning
// through the pointer.
ValInfoCollection* EditVarCollectionCommand::getCollection()
{
    if (isObject) {
        Object* object = target->object();
        return object ? object->variableDefinitions() : nullptr;
    }
    Entity* entity = target->entity();
    return entity ? entity->variableDefinitions() : nullptr;
}

// Finds the holder in the document that belongs to a record, not one of the stored copies. Null
// means an index out of range or an owner that can't be found.
ValueLineHolder* EditVarCollectionCommand::originalLineHolder(int index)
{
    if (index < 0 || index >= holders.size())
        return nullptr;
    Address* owner = holders.at(index).owner.address();
    if (isObject) {
        Timeline* timeline = owner->timeline();
        return timeline ? timeline->valueLines() : nullptr;
    }
    Animation* animation = owner->animation();
    return animation ? animation->valueLines() : nullptr;
}

void EditVarCollectionCommand::undo()
{
    apply(oldCollection, false);
}

void EditVarCollectionCommand::redo()
{
    apply(newCollection, true);
}

void EditVarCollectionCommand::apply(const ValInfoCollection& collection, bool useNewHolders)
{
    Entity* entity = ownerEntity();
    ValInfoCollection* definitions = getCollection();
    // Both are needed before anything is written, so the holders are not changed without their
    // definitions.
    if (!entity || !definitions)
        return;
    *definitions = collection;
    for (int i = 0; i < holders.size(); ++i) {
        // A holder whose owner is gone is skipped, and the rest are still written.
        if (ValueLineHolder* holder = originalLineHolder(i))
            *holder = useNewHolders ? holders.at(i).after : holders.at(i).before;
    }
    // Once per step: the definitions changed even when no holder did.
    if (KelxData* document = entity->model())
        document->emitRefreshVariables();
}
