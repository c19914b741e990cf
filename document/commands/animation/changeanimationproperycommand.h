#ifndef CHANGEANIMATIONPROPERYCOMMAND_H
#define CHANGEANIMATIONPROPERYCOMMAND_H

#include <QUndoCommand>
#include <QVariant>

#include "model/address.h"

class Animation;

// Sets one property of an animation by code: 0 name (as given), 1 length,
// 2 looping type, 3 loop-to time; other codes set nothing. Every step
// refreshes the canvas and the views.
class ChangeAnimationProperyCommand : public QUndoCommand
{
public:
    ChangeAnimationProperyCommand(Animation* animation, int code, const QVariant& value);

    void undo() override;
    void redo() override;

private:
    void apply(const QVariant& value);

    int code;
    QVariant oldValue;
    QVariant newValue;
    AddressWrapper animationAddress;
};

#endif
