#ifndef INSERTANIMATIONCOMMAND_H
#define INSERTANIMATIONCOMMAND_H

#include <QPointer>
#include <QUndoCommand>

#include "model/address.h"

class Animation;
class Entity;
class KelxData;

// Inserts an animation into an entity at an index, or moves it there when
// it already belongs to that entity. The command owns an inserted animation
// while the insertion stands undone.
class InsertAnimationCommand : public QUndoCommand
{
public:
    InsertAnimationCommand(Animation* animation, Entity* entity, int index);
    ~InsertAnimationCommand() override;

    void undo() override;
    void redo() override;

private:
    Entity* entity() const;
    Animation* heldAnimation() const;
    void setTextFrom(Animation* animation);

    // Registered with the held animation, so it reads null should the animation die elsewhere.
    AddressWrapper held;
    int targetIndex = -1;
    int entityRow = -2;
    QPointer<KelxData> document;
    int sourceRow = -1;
};

#endif
