#ifndef REASSIGNTIMELINETOOBJECTCOMMAND_H
#define REASSIGNTIMELINETOOBJECTCOMMAND_H

#include <QUndoCommand>

#include "model/address.h"

class Object;
class Timeline;

// Points a timeline at another object definition of its entity.
class ReassignTimelineToObjectCommand : public QUndoCommand
{
public:
    ReassignTimelineToObjectCommand(Timeline* timeline, Object* object);

    void redo() override;
    void undo() override;

private:
    void assign(Address& object);

    AddressWrapper timelineAddress;
    AddressWrapper newObject;
    AddressWrapper oldObject;
};

#endif
