#include "document/commands/payloads/timelinekeyskininfochangecommand.h"

#include "model/timelinekey.h"

TimelineKeySkinInfoChangeCommand::TimelineKeySkinInfoChangeCommand(TimelineKey& key, const SkinInfo& skin,
                                                                   bool skipFirst)
    : oldSkin(key.skinInfo()), newSkin(skin), keyAddress(key.address()), skipFirstRefresh(skipFirst),
      savedStatus(key.statusFlag())
{
}

void TimelineKeySkinInfoChangeCommand::redo()
{
    TimelineKey* key = keyAddress->key();
    if (!key)
        return;
    key->skinInfo() = newSkin;
    key->setStatusFlag(false);
    if (!(skipFirstRefresh && !redoneOnce))
        findAndRefresh();
    redoneOnce = true;
}

void TimelineKeySkinInfoChangeCommand::undo()
{
    TimelineKey* key = keyAddress->key();
    if (!key)
        return;
    key->skinInfo() = oldSkin;
    key->setStatusFlag(savedStatus);
    findAndRefresh();
}

void TimelineKeySkinInfoChangeCommand::findAndRefresh()
{
    keyAddress->refreshTimelineGraphicsProxy();
}
