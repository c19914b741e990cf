#ifndef CHANGEANIMATIONCOMMAND_H
#define CHANGEANIMATIONCOMMAND_H

#include <QUndoCommand>

#include "model/address.h"
#include "model/animation.h"

// Sets a whole animation to a snapshot: redo to the state after the change,
// undo to the state before it.
class ChangeAnimationCommand : public QUndoCommand
{
public:
    ChangeAnimationCommand(Animation* before, Animation* after, const QString& text);

    void undo() override;
    void redo() override;

private:
    void apply(const Animation& state);

    Animation beforeCopy{QStringLiteral("NewAnimation"), false};
    Animation afterCopy{QStringLiteral("NewAnimation"), false};
    AddressWrapper animationAddress;
    bool recorded = false;
};

#endif
