/*
 * Sets a timeline key's image, brings its pivot into line and then refreshes the graphics proxy.
 */
#include "document/commands/payloads/timekeyfileinfochangecommand.h"

#include "model/timelinekey.h"

TimeKeyFileInfoChangeCommand::TimeKeyFileInfoChangeCommand(TimelineKey& key, const FileInfo& file)
    : SetValueCommand(key.address(), key.fileInfo(), file)
{
}

void TimeKeyFileInfoChangeCommand::apply(TimelineKey& key, const FileInfo& file)
{
    key.fileInfo() = file;
    DisplayInfo& info = key.displayInfo();
    // This reads the file just written, so undo returns to the old image's pivot; a key without
    // the default pivot flag keeps its own.
    if (info.file(false) && info.defaultPivotFlag())
        info.setPivotFile(key.fileInfo().file(false));
    findAndRefresh();
}

void TimeKeyFileInfoChangeCommand::findAndRefresh()
{
    nodeAddress->refreshTimelineGraphicsProxy();
}
