#ifndef DELETECHARMAPCOMMAND_H
#define DELETECHARMAPCOMMAND_H

#include "document/commands/charmaps/charmapaddremovecommand.h"

// Removes a character map of an entity; undo appends it again at the end.
class DeleteCharMapCommand : public CharMapAddRemoveCommand
{
public:
    DeleteCharMapCommand(Entity* entity, CharacterMap* map);
};

#endif
