#ifndef CHANGEANIMATIONSNAPPINGINTERVALCOMMAND_H
#define CHANGEANIMATIONSNAPPINGINTERVALCOMMAND_H

#include "document/commands/setvaluecommand.h"

// Sets an animation's snapping interval; intervals of 0 or less count as 1.
class ChangeAnimationSnappingIntervalCommand : public SetValueCommand<Animation, double>
{
public:
    ChangeAnimationSnappingIntervalCommand(Animation* animation, int oldInterval, int newInterval);

private:
    void apply(Animation& animation, const double& interval) override;
};

#endif
