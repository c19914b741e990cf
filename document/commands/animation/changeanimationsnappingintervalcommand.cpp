#include "document/commands/animation/changeanimationsnappingintervalcommand.h"

#include "model/animation.h"

ChangeAnimationSnappingIntervalCommand::ChangeAnimationSnappingIntervalCommand(Animation* animation, int before,
                                                                               int after)
{
    if (!animation)
        return;
    oldInterval = before > 0 ? before : 1;
    newInterval = after > 0 ? after : 1;
    animationAddress = animation->address();
    setText(QStringLiteral("Changed ") + animation->name() + QStringLiteral(" interval from ")
            + QString::number(oldInterval, 'g', 6) + QStringLiteral(" to ") + QString::number(newInterval, 'g', 6));
}

void ChangeAnimationSnappingIntervalCommand::apply(double interval)
{
    Animation* animation = animationAddress.isEmpty() ? nullptr : animationAddress->animation();
    if (animation)
        animation->setSnappingInterval(int(interval));
}

void ChangeAnimationSnappingIntervalCommand::redo()
{
    apply(newInterval);
}

void ChangeAnimationSnappingIntervalCommand::undo()
{
    apply(oldInterval);
}
