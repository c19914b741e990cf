#ifndef APPENDTIMELINEKEYCOMMAND_H
#define APPENDTIMELINEKEYCOMMAND_H

#include <QUndoCommand>

#include "model/address.h"
#include "model/timelinekey.h"

class Timeline;

// Adds a copy of a key to a timeline, linked to the mainline key at its
// time; undo removes that key again.
class AppendTimelineKeyCommand : public QUndoCommand
{
public:
    AppendTimelineKeyCommand(TimelineKey& key, Timeline* timeline, bool);

    void undo() override;
    void redo() override;

private:
    AddressWrapper timelineAddress;
    TimelineKey copy;
};

#endif
