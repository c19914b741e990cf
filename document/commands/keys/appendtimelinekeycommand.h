#ifndef APPENDTIMELINEKEYCOMMAND_H
#define APPENDTIMELINEKEYCOMMAND_H

#include "document/commands/keys/timelinekeyaddremovecommand.h"

// Adds a copy of a key to a timeline, linked to the mainline key at its
// time; undo removes that key again.
class AppendTimelineKeyCommand : public TimelineKeyAddRemoveCommand
{
public:
    AppendTimelineKeyCommand(TimelineKey& key, Timeline* timeline, bool);

private:
    TimelineKey* keyToTakeOut(Timeline& timeline) override;
};

#endif
