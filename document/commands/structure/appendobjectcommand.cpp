/*
 * Builds each appended object from a stored copy, so the caller's Object is not needed after
 * construction. Redo and undo both look the entity up again by its row.
 */
#include "document/commands/structure/appendobjectcommand.h"

#include "document/kelxdata.h"
#include "model/entity.h"

AppendObjectCommand::AppendObjectCommand(Object* object, Entity* entity, bool keepId)
{
    if (object)
        copy = *object;
    if (!keepId)
        copy.setId(Entity::currentObjectId++);
    if (!entity)
        return;
    document = entity->model();
    entityRow = entity->row();
}

Entity* AppendObjectCommand::entity() const
{
    return document && entityRow >= 0 ? document->entity(entityRow) : nullptr;
}

void AppendObjectCommand::redo()
{
    added = false;
    Entity* owner = entity();
    if (!owner)
        return;
    Object* object = new Object(copy);
    // A negative result means the entity did not take the object, so it is still this command's to
    // delete.
    if (owner->appendObject(object, -1, false) < 0)
        delete object;
    else
        added = true;
}

void AppendObjectCommand::undo()
{
    Entity* owner = entity();
    if (!owner || !added)
        return;
    Object* object = owner->objectFromName(copy.name());
    // The name alone could match another definition, so the id must agree too.
    if (object && object->id() == copy.id())
        delete object;
    added = false;
}
