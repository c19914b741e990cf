#include "document/commands/payloads/timelinekeysoundinfochangecommand.h"

#include "canvas/kelvanecanvasscene.h"
#include "model/kelvanesettings.h"
#include "model/timelinekey.h"

TimelineKeySoundInfoChangeCommand::TimelineKeySoundInfoChangeCommand(TimelineKey& key, const SoundInfo& info,
                                                                     const QString& text)
    : QUndoCommand(text), oldInfo(key.soundInfo()), newInfo(info), keyAddress(key.address())
{
}

void TimelineKeySoundInfoChangeCommand::redo()
{
    apply(newInfo);
}

void TimelineKeySoundInfoChangeCommand::undo()
{
    apply(oldInfo);
}

void TimelineKeySoundInfoChangeCommand::apply(const SoundInfo& info)
{
    TimelineKey* key = keyAddress->key();
    if (!key)
        return;
    key->soundInfo() = info;
    keyAddress->refreshTimelineGraphicsProxy();
}
