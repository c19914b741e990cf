#ifndef DELETETIMELINEKEYCOMMAND_H
#define DELETETIMELINEKEYCOMMAND_H

#include "document/commands/keys/timelinekeyaddremovecommand.h"

// Deletes a timeline key: by the id of the mainline key it is linked to, or
// by its time when it has none. Undo puts a copy back and links it again.
class DeleteTimelineKeyCommand : public TimelineKeyAddRemoveCommand
{
public:
    explicit DeleteTimelineKeyCommand(TimelineKey* key);

private:
    TimelineKey* keyToTakeOut(Timeline& timeline) override;

    int mainKeyId = -1;
    int time = -1;
};

#endif
