#ifndef DELETETIMELINECOMMAND_H
#define DELETETIMELINECOMMAND_H

#include <QUndoCommand>

#include "model/address.h"

class Animation;
class Timeline;

// Deletes a timeline from its animation; undo puts back an empty timeline
// for the same object at the same row.
class DeleteTimelineCommand : public QUndoCommand
{
public:
    explicit DeleteTimelineCommand(Timeline* timeline);

    void redo() override;
    void undo() override;
    void refreshTimelineCommand();

private:
    AddressWrapper timelineAddress;
    AddressWrapper animationAddress;
    AddressWrapper objectAddress;
    int objectId = -1;
    int row = -1;
};

#endif
