/*
 * Writes a key's sound info through SetValueCommand, whose redo and undo both end in apply, and
 * refreshes the key's timeline graphics after each write.
 */
#include "document/commands/payloads/timelinekeysoundinfochangecommand.h"

#include "model/timelinekey.h"

TimelineKeySoundInfoChangeCommand::TimelineKeySoundInfoChangeCommand(TimelineKey& key, const SoundInfo& info,
                                                                     const QString& text)
    : SetValueCommand(key.address(), key.soundInfo(), info, text)
{
}

void TimelineKeySoundInfoChangeCommand::apply(TimelineKey& key, const SoundInfo& info)
{
    key.soundInfo() = info;
    nodeAddress->refreshTimelineGraphicsProxy();
}
