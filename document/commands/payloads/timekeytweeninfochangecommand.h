/*
 * Redo and undo come from SetValueCommand, which finds the key again and hands the new or the old
 * curve to apply.
 */
#ifndef TIMEKEYTWEENINFOCHANGECOMMAND_H
#define TIMEKEYTWEENINFOCHANGECOMMAND_H

#include "document/commands/setvaluecommand.h"
#include "model/tweeninfo.h"

// Sets the easing curve of one timeline key.
class TimeKeyTweenInfoChangeCommand : public SetValueCommand<TimelineKey, TweenInfo>
{
public:
    TimeKeyTweenInfoChangeCommand(TimelineKey& key, const TweenInfo& newCurve);

    void findAndRefresh();

private:
    void apply(TimelineKey& key, const TweenInfo& curve) override;
};

#endif
