#ifndef TIMEILNEKEYENTITYINFOCHANGECOMMAND_H
#define TIMEILNEKEYENTITYINFOCHANGECOMMAND_H

#include "document/commands/setvaluecommand.h"
#include "model/entityinfo.h"

// Sets the sub-entity payload of one timeline key. With alreadyShown the
// first redo leaves the canvas item alone; every other step re-poses it.
class TimelineKeyEntityInfoChangeCommand : public SetValueCommand<TimelineKey, EntityInfo>
{
public:
    TimelineKeyEntityInfoChangeCommand(TimelineKey& key, const EntityInfo& newInfo, bool alreadyShown);

    void findAndRefresh();

private:
    void apply(TimelineKey& key, const EntityInfo& info) override;

    bool alreadyShown;
};

#endif
