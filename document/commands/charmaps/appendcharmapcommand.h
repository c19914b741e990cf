#ifndef APPENDCHARMAPCOMMAND_H
#define APPENDCHARMAPCOMMAND_H

#include "document/commands/charmaps/charmapaddremovecommand.h"

// Adds a character map at the end of an entity's list; undo removes it by
// the name it was given.
class AppendCharMapCommand : public CharMapAddRemoveCommand
{
public:
    AppendCharMapCommand(Entity* entity, CharacterMap map);
};

#endif
