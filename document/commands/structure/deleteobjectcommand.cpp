/*
 * Deletes by name and restores from a copy taken at construction, so undo makes a new Object at a
 * new place in memory.
 */
#include "document/commands/structure/deleteobjectcommand.h"

#include "model/entity.h"

DeleteObjectCommand::DeleteObjectCommand(Object* object)
{
    if (!object)
        return;
    objectAddress = object->address();
    copy = *object;
}

Entity* DeleteObjectCommand::entity()
{
    return objectAddress->entity();
}

void DeleteObjectCommand::redo()
{
    Entity* owner = entity();
    if (!owner)
        return;
    // Read before the deletion, while the object is still in the list.
    row = owner->indexOfChild(owner->objectFromName(copy.name()));
    owner->deleteObject(copy.name());
}

void DeleteObjectCommand::undo()
{
    Entity* owner = entity();
    if (!owner)
        return;
    Object* restored = new Object(copy);
    if (owner->appendObject(restored, row, false) < 0)
        delete restored;
}
