/*
 * Reorders an entity's character maps by one removal and one insertion, finding the entity by its
 * id at each step.
 */
#include "document/commands/charmaps/movecharactermapcommand.h"

#include "document/kelxdata.h"
#include "model/entity.h"

MoveCharacterMapCommand::MoveCharacterMapCommand(Entity* entity, int from, int to)
    : document(entity ? entity->model() : nullptr), entityId(entity ? entity->id() : -1), fromIndex(from),
      toIndex(to)
{
    setText(QStringLiteral("Character Maps rearranged"));
}

void MoveCharacterMapCommand::move(int from, int to)
{
    Entity* entity = document ? document->entityFromId(entityId) : nullptr;
    if (!entity)
        return;
    QVector<CharacterMap>& maps = entity->charMaps();
    if (from < 0 || from >= maps.size() || to < 0 || to >= maps.size())
        return;
    const CharacterMap map = maps.at(from);
    maps.remove(from);
    maps.insert(to, map);
}

void MoveCharacterMapCommand::redo()
{
    // toIndex counts the list before the removal, so a move towards the end loses one: from 1 to 3
    // in A B C D takes out B and inserts it at 2, giving A C B D.
    move(fromIndex, toIndex > fromIndex ? toIndex - 1 : toIndex);
}

void MoveCharacterMapCommand::undo()
{
    move(toIndex > fromIndex ? toIndex - 1 : toIndex, fromIndex);
}
