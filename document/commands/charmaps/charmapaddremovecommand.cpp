/*
 * Appends a character map to an entity or deletes it by name, with the direction handed to
 * AddRemoveCommand. The entity is found by row each time, and a null one at construction makes
 * both operations do nothing.
 */
#include "document/commands/charmaps/charmapaddremovecommand.h"

#include "document/kelxdata.h"
#include "model/entity.h"

CharMapAddRemoveCommand::CharMapAddRemoveCommand(Direction direction, Entity* entity, const CharacterMap& map)
    : AddRemoveCommand(direction), map(map), document(entity ? entity->model() : nullptr),
      entityRow(entity ? entity->row() : -1)
{
}

Entity* CharMapAddRemoveCommand::target() const
{
    return document && entityRow >= 0 ? document->entity(entityRow) : nullptr;
}

void CharMapAddRemoveCommand::insert()
{
    Entity* entity = target();
    if (!entity)
        return;
    entity->appendCharMap(map, -1);
    // Reads back the name the entity stored for the map, because takeOut finds it by name alone;
    // this relies on the map having gone in last.
    map.name = entity->charMaps().last().name;
    entity->refreshActiveCharMaps();
}

void CharMapAddRemoveCommand::takeOut()
{
    Entity* entity = target();
    if (!entity)
        return;
    entity->deleteCharMap(map.name);
    entity->refreshActiveCharMaps();
}
