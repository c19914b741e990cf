#ifndef DELETEANIMATIONCOMMAND_H
#define DELETEANIMATIONCOMMAND_H

#include <QPointer>
#include <QUndoCommand>

#include "model/address.h"

class Animation;
class Entity;
class KelxData;

// Takes an animation out of its entity by rows and holds it until undo puts
// it back at its row.
class DeleteAnimationCommand : public QUndoCommand
{
public:
    explicit DeleteAnimationCommand(Animation* animation);
    ~DeleteAnimationCommand() override;

    void undo() override;
    void redo() override;

private:
    Entity* entity() const;
    Animation* heldAnimation() const;
    void refresh();

    int animationRow = -2;
    int entityRow = -2;
    QPointer<KelxData> document;
    // Registered with the held animation, so it reads null should the animation die elsewhere.
    AddressWrapper held;
};

#endif
