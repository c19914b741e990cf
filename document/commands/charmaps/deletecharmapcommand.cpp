#include "document/commands/charmaps/deletecharmapcommand.h"

#include "document/kelxdata.h"
#include "model/entity.h"

DeleteCharMapCommand::DeleteCharMapCommand(Entity* entity, CharacterMap* map)
    : document(entity ? entity->model() : nullptr), entityRow(entity ? entity->row() : -1)
{
    if (map)
        this->map = *map;
}

Entity* DeleteCharMapCommand::target() const
{
    return document && entityRow >= 0 ? document->entity(entityRow) : nullptr;
}

void DeleteCharMapCommand::redo()
{
    Entity* entity = target();
    if (!entity)
        return;
    entity->deleteCharMap(map.name);
    entity->refreshActiveCharMaps();
}

void DeleteCharMapCommand::undo()
{
    Entity* entity = target();
    if (!entity)
        return;
    entity->appendCharMap(map, -1);
    entity->refreshActiveCharMaps();
}
