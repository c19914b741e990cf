/*
 * Copies the entity at the stored row into a new one at row + 1. Undo deletes the entity at row +
 * 1 without checking its identity, so it relies on the undo order to find the rows as redo left
 * them.
 */
#include "document/commands/structure/cloneentitycommand.h"

#include "document/kelxdata.h"
#include "document/sharedfunctions.h"
#include "model/entity.h"

CloneEntityCommand::CloneEntityCommand(Entity* entity)
{
    if (!entity)
        return;
    document = entity->model();
    row = entity->row();
}

void CloneEntityCommand::redo()
{
    Entity* source = document && row >= 0 ? document->entity(row) : nullptr;
    if (!source)
        return;
    Entity* copy = new Entity(false);
    document->appendEntity(copy, row + 1);
    copy->setTo(*source, false);
    if (cloneId >= 0)
        copy->setId(cloneId);
    else
        cloneId = copy->id();
    // Must follow setTo, since the unique name is built from the name the copy has by then.
    copy->setName(uniqueName(copy->name(), document->entityNames(copy)));
    document->emitEntityAnimationStructureChanged();
}

void CloneEntityCommand::undo()
{
    if (!document || row < 0 || !document->entity(row + 1))
        return;
    document->deleteEntity(row + 1);
    document->emitEntityAnimationStructureChanged();
}
