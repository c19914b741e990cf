#include "document/commands/structure/renameentitycommand.h"

#include "document/kelxdata.h"
#include "model/entity.h"

RenameEntityCommand::RenameEntityCommand(Entity* entity, const QString& name)
{
    if (!entity)
        return;
    document = entity->model();
    row = entity->row();
    oldName = entity->name();
    newName = name;
}

void RenameEntityCommand::rename(const QString& name)
{
    Entity* entity = document && row >= 0 ? document->entity(row) : nullptr;
    if (!entity)
        return;
    entity->setName(name);
    document->emitEntityAnimationStructureChanged();
}

void RenameEntityCommand::redo()
{
    rename(newName);
}

void RenameEntityCommand::undo()
{
    rename(oldName);
}
