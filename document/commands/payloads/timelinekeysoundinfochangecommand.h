#ifndef TIMELINEKEYSOUNDINFOCHANGECOMMAND_H
#define TIMELINEKEYSOUNDINFOCHANGECOMMAND_H

#include "document/commands/setvaluecommand.h"
#include "model/soundinfo.h"

// Sets the sound payload (volume, panning, trigger) of one timeline key.
class TimelineKeySoundInfoChangeCommand : public SetValueCommand<TimelineKey, SoundInfo>
{
public:
    TimelineKeySoundInfoChangeCommand(TimelineKey& key, const SoundInfo& newInfo, const QString& text);

private:
    void apply(TimelineKey& key, const SoundInfo& info) override;
};

#endif
