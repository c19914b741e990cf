/*
 * Copies the map while it still exists, so undo has something to append.
 */
#include "document/commands/charmaps/deletecharmapcommand.h"

DeleteCharMapCommand::DeleteCharMapCommand(Entity* entity, CharacterMap* map)
    : CharMapAddRemoveCommand(TakeOutOnRedo, entity, CharacterMap())
{
    if (map)
        this->map = *map;
}
