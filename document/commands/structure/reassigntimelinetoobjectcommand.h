#ifndef REASSIGNTIMELINETOOBJECTCOMMAND_H
#define REASSIGNTIMELINETOOBJECTCOMMAND_H

#include "document/commands/setvaluecommand.h"

// Points a timeline at another object definition of its entity.
class ReassignTimelineToObjectCommand : public SetValueCommand<Timeline, AddressWrapper>
{
public:
    ReassignTimelineToObjectCommand(Timeline* timeline, Object* object);

private:
    void apply(Timeline& timeline, const AddressWrapper& object) override;
};

#endif
