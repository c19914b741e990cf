/*
 * Raises both intervals to at least 1 before they are stored, and builds the text from the stored
 * values: a change from 0 to 8 reads "from 1 to 8".
 */
#include "document/commands/animation/changeanimationsnappingintervalcommand.h"

#include "model/animation.h"

ChangeAnimationSnappingIntervalCommand::ChangeAnimationSnappingIntervalCommand(Animation* animation, int before,
                                                                               int after)
    : SetValueCommand(addressOf(animation), before > 0 ? before : 1, after > 0 ? after : 1)
{
    if (!animation)
        return;
    setText(QStringLiteral("Changed ") + animation->name() + QStringLiteral(" interval from ")
            + QString::number(oldValue, 'g', 6) + QStringLiteral(" to ") + QString::number(newValue, 'g', 6));
}

void ChangeAnimationSnappingIntervalCommand::apply(Animation& animation, const double& interval)
{
    // The stored doubles started as ints, so the cast loses nothing.
    animation.setSnappingInterval(int(interval));
}
