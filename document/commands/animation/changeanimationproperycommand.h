#ifndef CHANGEANIMATIONPROPERYCOMMAND_H
#define CHANGEANIMATIONPROPERYCOMMAND_H

#include <QVariant>

#include "document/commands/setvaluecommand.h"

// Sets one property of an animation by code: 0 name (as given), 1 length,
// 2 looping type, 3 loop-to time; other codes set nothing. Every step
// refreshes the canvas and the views.
class ChangeAnimationProperyCommand : public SetValueCommand<Animation, QVariant>
{
public:
    ChangeAnimationProperyCommand(Animation* animation, int code, const QVariant& value);

private:
    void apply(Animation& animation, const QVariant& value) override;

    int code;
};

#endif
