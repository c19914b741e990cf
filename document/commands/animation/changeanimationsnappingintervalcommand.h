#ifndef CHANGEANIMATIONSNAPPINGINTERVALCOMMAND_H
#define CHANGEANIMATIONSNAPPINGINTERVALCOMMAND_H

#include <QUndoCommand>

#include "model/address.h"

class Animation;

// Sets an animation's snapping interval; intervals of 0 or less count as 1.
class ChangeAnimationSnappingIntervalCommand : public QUndoCommand
{
public:
    ChangeAnimationSnappingIntervalCommand(Animation* animation, int oldInterval, int newInterval);

    void undo() override;
    void redo() override;

private:
    void apply(double interval);

    double oldInterval = 1.0;
    double newInterval = 1.0;
    AddressWrapper animationAddress;
};

#endif
