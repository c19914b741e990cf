#ifndef EDITCHARMAPCOMMAND_H
#define EDITCHARMAPCOMMAND_H

#include <QPointer>
#include <QUndoCommand>

#include "charmaps/charactermap.h"

class Entity;
class KelxData;

// Replaces an entity's character map by an edited version, possibly renamed
// (to a name no other map of the entity holds); undo puts the old one back
// in place.
class EditCharMapCommand : public QUndoCommand
{
public:
    EditCharMapCommand(Entity* entity, QString name, CharacterMap map);

    void undo() override;
    void redo() override;

private:
    Entity* target() const;

    QPointer<KelxData> document;
    int entityRow;
    CharacterMap newMap;
    CharacterMap oldMap;
};

#endif
