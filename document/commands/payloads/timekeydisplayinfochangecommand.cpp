/*
 * Writes a whole DisplayInfo into a timeline key and, if asked to, signals that the timeline's
 * item changed.
 */
#include "document/commands/payloads/timekeydisplayinfochangecommand.h"

#include "document/kelxdata.h"
#include "model/kelvanesettings.h"
#include "model/timelinekey.h"

TimeKeyDisplayInfoChangeCommand::TimeKeyDisplayInfoChangeCommand(TimelineKey& key, const DisplayInfo& info,
                                                                 bool refresh)
    : SetValueCommand(key.address(), key.displayInfo(), info), refreshItem(refresh)
{
    // The old value is normalised too, so undo may write the same pose in another form than the
    // key held before.
    oldValue.normalizeAngleAndScale();
    newValue.normalizeAngleAndScale();
}

void TimeKeyDisplayInfoChangeCommand::apply(TimelineKey& key, const DisplayInfo& info)
{
    key.displayInfo() = info;
    // With refreshItem false, undo and later redos send no signal either.
    if (refreshItem && !isFirstRedo())
        findAndRefresh();
}

void TimeKeyDisplayInfoChangeCommand::findAndRefresh()
{
    KelxData* document = nodeAddress->document();
    Timeline* timeline = nodeAddress->timeline();
    if (document && timeline)
        emit document->timelineItemChanged(timeline);
}
