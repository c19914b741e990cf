#ifndef APPENDCHARMAPCOMMAND_H
#define APPENDCHARMAPCOMMAND_H

#include <QPointer>
#include <QUndoCommand>

#include "charmaps/charactermap.h"

class Entity;
class KelxData;

// Adds a character map at the end of an entity's list; undo removes it by
// the name it was given.
class AppendCharMapCommand : public QUndoCommand
{
public:
    AppendCharMapCommand(Entity* entity, CharacterMap map);

    void undo() override;
    void redo() override;

private:
    Entity* target() const;

    QPointer<KelxData> document;
    int entityRow;
    CharacterMap map;
};

#endif
