/*
 * Mesh and status flag travel as one pair through SetValueCommand, so a single apply serves both
 * redo and undo.
 */
#include "document/commands/payloads/timelinekeyskininfochangecommand.h"

#include "model/timelinekey.h"

TimelineKeySkinInfoChangeCommand::TimelineKeySkinInfoChangeCommand(TimelineKey& key, const SkinInfo& skin,
                                                                   bool skipFirst)
    : SetValueCommand(key.address(), qMakePair(key.skinInfo(), key.statusFlag()), qMakePair(skin, false)),
      skipFirstRefresh(skipFirst)
{
}

void TimelineKeySkinInfoChangeCommand::apply(TimelineKey& key, const QPair<SkinInfo, bool>& skinAndStatus)
{
    key.skinInfo() = skinAndStatus.first;
    key.setStatusFlag(skinAndStatus.second);
    // isFirstRedo holds only during the first redo that found the key, so undo and later redos
    // refresh whatever skipFirstRefresh says.
    if (!(skipFirstRefresh && isFirstRedo()))
        findAndRefresh();
}

void TimelineKeySkinInfoChangeCommand::findAndRefresh()
{
    nodeAddress->refreshTimelineGraphicsProxy();
}
