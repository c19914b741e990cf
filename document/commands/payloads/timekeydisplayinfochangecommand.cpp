#include "document/commands/payloads/timekeydisplayinfochangecommand.h"

#include "model/editorhooks.h"
#include "model/kelvanesettings.h"
#include "model/timelinekey.h"

TimeKeyDisplayInfoChangeCommand::TimeKeyDisplayInfoChangeCommand(TimelineKey& key, const DisplayInfo& info,
                                                                 bool refresh)
    : SetValueCommand(key.address(), key.displayInfo(), info), refreshItem(refresh)
{
    oldValue.normalizeAngleAndScale();
    newValue.normalizeAngleAndScale();
}

void TimeKeyDisplayInfoChangeCommand::apply(TimelineKey& key, const DisplayInfo& info)
{
    key.displayInfo() = info;
    if (refreshItem && !isFirstRedo())
        findAndRefresh();
}

void TimeKeyDisplayInfoChangeCommand::findAndRefresh()
{
    EditorHooks::current().refreshTimelineItem(nodeAddress->timeline());
}
