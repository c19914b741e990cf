#ifndef LINKTIMELINEKEYCOMMAND_H
#define LINKTIMELINEKEYCOMMAND_H

#include <QUndoCommand>

#include "model/address.h"

class MainlineKey;
class TimelineKey;

// Links a key that stands unlinked at a mainline key's time to that mainline key;
// undo takes the link away again.
class LinkTimelineKeyCommand : public QUndoCommand
{
public:
    LinkTimelineKeyCommand(TimelineKey& key, MainlineKey& mainlineKey);

    void redo() override;
    void undo() override;

private:
    AddressWrapper keyAddress;
    int mainKeyId;
    bool linked = false;
};

#endif
