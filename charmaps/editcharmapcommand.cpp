/*
 * Replaces one character map of an entity and puts the former one back on undo. The entity is kept
 * as a document and a row and looked up at each step, so redo and undo do nothing when it is not
 * found.
 */
#include "charmaps/editcharmapcommand.h"

#include "document/kelxdata.h"
#include "model/entity.h"

EditCharMapCommand::EditCharMapCommand(Entity* entity, QString name, CharacterMap map)
    : document(entity ? entity->model() : nullptr), entityRow(entity ? entity->row() : -1), newMap(map)
{
    if (CharacterMap* current = entity ? entity->charMapFromName(name) : nullptr)
        oldMap = *current;
    else
        oldMap.name = name;
}

Entity* EditCharMapCommand::target() const
{
    return document && entityRow >= 0 ? document->entity(entityRow) : nullptr;
}

void EditCharMapCommand::redo()
{
    Entity* entity = target();
    if (!entity)
        return;
    entity->editCharMap(oldMap.name, newMap);
    entity->refreshActiveCharMaps();
}

void EditCharMapCommand::undo()
{
    Entity* entity = target();
    if (!entity)
        return;
    // Asks by the new name, because redo may have renamed the map.
    entity->editCharMap(newMap.name, oldMap);
    entity->refreshActiveCharMaps();
}
