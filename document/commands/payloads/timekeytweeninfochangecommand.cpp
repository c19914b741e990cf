/*
 * Writes a curve into a timeline key and refreshes its graphics proxy afterwards, so the refresh
 * works from the new curve.
 */
#include "document/commands/payloads/timekeytweeninfochangecommand.h"

#include "model/timelinekey.h"

TimeKeyTweenInfoChangeCommand::TimeKeyTweenInfoChangeCommand(TimelineKey& key, const TweenInfo& curve)
    : SetValueCommand(key.address(), key.tweenInfo(), curve)
{
    // The step's text is fixed here from both stored curves and reads the same for undo and redo.
    setText(QStringLiteral("Key speed curve changed from ") + oldValue.curveTypeString() + QStringLiteral(" to ")
            + newValue.curveTypeString());
}

void TimeKeyTweenInfoChangeCommand::apply(TimelineKey& key, const TweenInfo& curve)
{
    key.tweenInfo() = curve;
    findAndRefresh();
}

void TimeKeyTweenInfoChangeCommand::findAndRefresh()
{
    nodeAddress->refreshTimelineGraphicsProxy();
}
