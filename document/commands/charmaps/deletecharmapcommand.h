#ifndef DELETECHARMAPCOMMAND_H
#define DELETECHARMAPCOMMAND_H

#include <QPointer>
#include <QUndoCommand>

#include "charmaps/charactermap.h"

class Entity;
class KelxData;

// Removes a character map of an entity; undo appends it again at the end.
class DeleteCharMapCommand : public QUndoCommand
{
public:
    DeleteCharMapCommand(Entity* entity, CharacterMap* map);

    void undo() override;
    void redo() override;

private:
    Entity* target() const;

    QPointer<KelxData> document;
    int entityRow;
    CharacterMap map;
};

#endif
