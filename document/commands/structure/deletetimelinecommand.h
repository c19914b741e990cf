#ifndef DELETETIMELINECOMMAND_H
#define DELETETIMELINECOMMAND_H

#include <QPair>
#include <QUndoCommand>
#include <QVector>

#include <memory>

#include "model/address.h"

class Animation;
class Timeline;

// Deletes a timeline from its animation; undo puts back the timeline with
// the keys it had when it was deleted, at the same row.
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
    // The timeline as it was when deleted.
    std::unique_ptr<Timeline> saved;
    // References detached by the deletion: mainline key id and reference index.
    QVector<QPair<int, int> > detached;
};

#endif
