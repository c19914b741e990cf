#include "document/commands/charmaps/appendcharmapcommand.h"

#include "document/kelxdata.h"
#include "model/entity.h"

AppendCharMapCommand::AppendCharMapCommand(Entity* entity, CharacterMap map)
    : document(entity ? entity->model() : nullptr), entityRow(entity ? entity->row() : -1), map(map)
{
}

Entity* AppendCharMapCommand::target() const
{
    return document && entityRow >= 0 ? document->entity(entityRow) : nullptr;
}

void AppendCharMapCommand::redo()
{
    Entity* entity = target();
    if (!entity)
        return;
    entity->appendCharMap(map, -1);
    map.name = entity->charMaps().last().name;
    entity->refreshActiveCharMaps();
}

void AppendCharMapCommand::undo()
{
    Entity* entity = target();
    if (!entity)
        return;
    entity->deleteCharMap(map.name);
    entity->refreshActiveCharMaps();
}
