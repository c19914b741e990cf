#include "document/commands/payloads/timekeytweeninfochangecommand.h"

#include "model/timelinekey.h"

TimeKeyTweenInfoChangeCommand::TimeKeyTweenInfoChangeCommand(TimelineKey& key, const TweenInfo& curve)
    : oldCurve(key.tweenInfo()), newCurve(curve), keyAddress(key.address())
{
    setText(QStringLiteral("Key speed curve changed from ") + oldCurve.curveTypeString() + QStringLiteral(" to ")
            + newCurve.curveTypeString());
}

void TimeKeyTweenInfoChangeCommand::apply(const TweenInfo& curve)
{
    TimelineKey* key = keyAddress->key();
    if (!key)
        return;
    key->tweenInfo() = curve;
    findAndRefresh();
}

void TimeKeyTweenInfoChangeCommand::redo()
{
    apply(newCurve);
}

void TimeKeyTweenInfoChangeCommand::undo()
{
    apply(oldCurve);
}

void TimeKeyTweenInfoChangeCommand::findAndRefresh()
{
    keyAddress->refreshTimelineGraphicsProxy();
}
