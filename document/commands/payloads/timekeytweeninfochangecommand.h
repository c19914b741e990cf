#ifndef TIMEKEYTWEENINFOCHANGECOMMAND_H
#define TIMEKEYTWEENINFOCHANGECOMMAND_H

#include <QUndoCommand>

#include "model/address.h"
#include "model/tweeninfo.h"

class TimelineKey;

// Sets the easing curve of one timeline key; the key is found again by its address on every step.
class TimeKeyTweenInfoChangeCommand : public QUndoCommand
{
public:
    TimeKeyTweenInfoChangeCommand(TimelineKey& key, const TweenInfo& newCurve);

    void undo() override;
    void redo() override;
    void findAndRefresh();

private:
    void apply(const TweenInfo& curve);

    TweenInfo oldCurve;
    TweenInfo newCurve;
    AddressWrapper keyAddress;
};

#endif
