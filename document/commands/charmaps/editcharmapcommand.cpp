/*
 * Swaps two whole copies of a character map, each found by the name the other copy carries: redo
 * looks up oldMap.name and writes newMap, undo looks up newMap.name and writes oldMap. Both names
 * must therefore be settled in the constructor. The entity is found again by its row at each step.
 */
#include "document/commands/charmaps/editcharmapcommand.h"

#include "document/kelxdata.h"
#include "document/sharedfunctions.h"
#include "model/entity.h"

EditCharMapCommand::EditCharMapCommand(Entity* entity, QString name, CharacterMap map)
    : document(entity ? entity->model() : nullptr), entityRow(entity ? entity->row() : -1), newMap(map)
{
    if (CharacterMap* current = entity ? entity->charMapFromName(name) : nullptr)
        oldMap = *current;
    else
        oldMap.name = name;
    // A name that another map holds would let undo find that map instead.
    if (entity && newMap.name != name) {
        QVector<QString> others = entity->charMapNames();
        // The map's own name leaves the list, so only names held by other maps count as taken.
        others.removeOne(name);
        newMap.name = uniqueName(newMap.name, others);
    }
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
    entity->editCharMap(newMap.name, oldMap);
    entity->refreshActiveCharMaps();
}
