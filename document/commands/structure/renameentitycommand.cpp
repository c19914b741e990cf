/*
 * Passes an empty address to the base and overrides target() to find the entity by its row.
 */
#include "document/commands/structure/renameentitycommand.h"

#include "document/kelxdata.h"
#include "model/entity.h"

RenameEntityCommand::RenameEntityCommand(Entity* entity, const QString& name)
    : SetValueCommand(Address(), entity ? entity->name() : QString(), entity ? name : QString())
{
    if (!entity)
        return;
    document = entity->model();
    row = entity->row();
}

Entity* RenameEntityCommand::target()
{
    return document && row >= 0 ? document->entity(row) : nullptr;
}

void RenameEntityCommand::apply(Entity& entity, const QString& name)
{
    entity.setName(name);
    // Used unchecked, because target() gives an entity only while document is set.
    document->emitEntityAnimationStructureChanged();
}
