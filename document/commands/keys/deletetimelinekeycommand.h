#ifndef DELETETIMELINEKEYCOMMAND_H
#define DELETETIMELINEKEYCOMMAND_H

#include <QUndoCommand>

#include "model/address.h"
#include "model/timelinekey.h"

// Deletes a timeline key: by the id of the mainline key it is linked to, or
// by its time when it has none. Undo puts a copy back and links it again.
class DeleteTimelineKeyCommand : public QUndoCommand
{
public:
    explicit DeleteTimelineKeyCommand(TimelineKey* key);

    void undo() override;
    void redo() override;

private:
    AddressWrapper keyAddress;
    TimelineKey copy;
    int mainKeyId = -1;
    int time = -1;
};

#endif
