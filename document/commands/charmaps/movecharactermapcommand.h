#ifndef MOVECHARACTERMAPCOMMAND_H
#define MOVECHARACTERMAPCOMMAND_H

#include <QPointer>
#include <QUndoCommand>

class Entity;
class KelxData;

// Moves an entity's character map from one index to a position counted in
// the list before the move (0 ... count).
class MoveCharacterMapCommand : public QUndoCommand
{
public:
    MoveCharacterMapCommand(Entity* entity, int from, int to);

    void undo() override;
    void redo() override;

private:
    void move(int from, int to);

    QPointer<KelxData> document;
    int entityId = -1;
    int fromIndex;
    int toIndex;
};

#endif
