/*
 * Fixes the direction to inserting on redo and leaves the work to the base.
 */
#include "document/commands/charmaps/appendcharmapcommand.h"

AppendCharMapCommand::AppendCharMapCommand(Entity* entity, CharacterMap map)
    : CharMapAddRemoveCommand(InsertOnRedo, entity, map)
{
}
