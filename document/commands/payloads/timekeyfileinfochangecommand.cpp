#include "document/commands/payloads/timekeyfileinfochangecommand.h"

#include "model/timelinekey.h"

TimeKeyFileInfoChangeCommand::TimeKeyFileInfoChangeCommand(TimelineKey& key, const FileInfo& file)
    : oldFile(key.fileInfo()), newFile(file), keyAddress(key.address())
{
}

void TimeKeyFileInfoChangeCommand::apply(const FileInfo& file)
{
    TimelineKey* key = keyAddress->key();
    if (!key)
        return;
    key->fileInfo() = file;
    DisplayInfo& info = key->displayInfo();
    if (info.file(false) && info.defaultPivotFlag())
        info.setPivotFile(key->fileInfo().file(false));
    findAndRefresh();
}

void TimeKeyFileInfoChangeCommand::redo()
{
    apply(newFile);
}

void TimeKeyFileInfoChangeCommand::undo()
{
    apply(oldFile);
}

void TimeKeyFileInfoChangeCommand::findAndRefresh()
{
    keyAddress->refreshTimelineGraphicsProxy();
}
