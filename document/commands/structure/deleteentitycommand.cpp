/*
 * Moves an entity out of the document without destroying it, so undo can put the same object back
 * and not a copy. Between redo and undo the command reaches the entity through the node cached in
 * held.
 */
#include "document/commands/structure/deleteentitycommand.h"

#include "document/kelxdata.h"
#include "model/entity.h"

DeleteEntityCommand::DeleteEntityCommand(Entity* entity)
{
    if (!entity)
        return;
    document = entity->model();
    row = entity->row();
}

DeleteEntityCommand::~DeleteEntityCommand()
{
    // Only an entity that nothing else took over since.
    Entity* entity = heldEntity();
    if (entity && !entity->parent())
        delete entity;
}

Entity* DeleteEntityCommand::heldEntity() const
{
    KelvaneModelItem* node = held.isEmpty() ? nullptr : held->cachedNode();
    return node ? node->toEntity() : nullptr;
}

void DeleteEntityCommand::refresh()
{
    document->emitEntityAnimationStructureChanged();
    document->refreshScene(true, false);
}

void DeleteEntityCommand::redo()
{
    if (!document || row < 0 || row >= document->entityCount())
        return;
    Entity* entity = document->removeEntity(row);
    if (entity)
        held = Address(nullptr, QVector<int>(), entity);
    refresh();
}

void DeleteEntityCommand::undo()
{
    Entity* entity = heldEntity();
    // A row equal to entityCount is allowed, as it puts the entity back at the end: deleting row 2
    // of 3 leaves a count of 2.
    if (!document || !entity || row < 0 || row > document->entityCount())
        return;
    document->appendEntity(entity, row);
    held->invalidate();
    refresh();
}
