#ifndef CHARMAPADDREMOVECOMMAND_H
#define CHARMAPADDREMOVECOMMAND_H

#include <QPointer>

#include "charmaps/charactermap.h"
#include "document/commands/addremovecommand.h"

class Entity;
class KelxData;

// Puts a character map at the end of an entity's list and takes it out
// again by the name it was given there.
class CharMapAddRemoveCommand : public AddRemoveCommand
{
protected:
    CharMapAddRemoveCommand(Direction direction, Entity* entity, const CharacterMap& map);

    CharacterMap map;

private:
    Entity* target() const;
    void insert() override;
    void takeOut() override;

    QPointer<KelxData> document;
    int entityRow;
};

#endif
