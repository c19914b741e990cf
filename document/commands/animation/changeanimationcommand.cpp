/*
 * Copies both states at construction, then writes one or the other over the animation, which is
 * found anew through its address at each step. If either state was null, recorded stays false and
 * both steps do nothing.
 */
#include "document/commands/animation/changeanimationcommand.h"

ChangeAnimationCommand::ChangeAnimationCommand(Animation* before, Animation* after, const QString& text)
{
    setText(text);
    if (!before || !after)
        return;
    beforeCopy.setTo(*before, true, true);
    afterCopy.setTo(*after, true, true);
    animationAddress = after->address();
    recorded = true;
}

void ChangeAnimationCommand::apply(const Animation& state)
{
    Animation* animation = recorded ? animationAddress->animation() : nullptr;
    if (animation)
        animation->setTo(state, true, true);
}

void ChangeAnimationCommand::redo()
{
    apply(afterCopy);
}

void ChangeAnimationCommand::undo()
{
    apply(beforeCopy);
}
