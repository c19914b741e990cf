#ifndef TIMELINEKEYSOUNDINFOCHANGECOMMAND_H
#define TIMELINEKEYSOUNDINFOCHANGECOMMAND_H

#include <QUndoCommand>

#include "model/address.h"
#include "model/soundinfo.h"

class TimelineKey;

// Sets the sound payload (volume, panning, trigger) of one timeline key.
class TimelineKeySoundInfoChangeCommand : public QUndoCommand
{
public:
    TimelineKeySoundInfoChangeCommand(TimelineKey& key, const SoundInfo& newInfo, const QString& text);

    void undo() override;
    void redo() override;

private:
    void apply(const SoundInfo& info);

    SoundInfo oldInfo;
    SoundInfo newInfo;
    AddressWrapper keyAddress;
};

#endif
