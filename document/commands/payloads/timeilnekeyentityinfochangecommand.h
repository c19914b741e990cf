#ifndef TIMEILNEKEYENTITYINFOCHANGECOMMAND_H
#define TIMEILNEKEYENTITYINFOCHANGECOMMAND_H

#include <QUndoCommand>

#include "model/address.h"
#include "model/entityinfo.h"

class TimelineKey;

// Sets the sub-entity payload of one timeline key. With alreadyShown the
// first redo leaves the canvas item alone; every other step re-poses it.
class TimelineKeyEntityInfoChangeCommand : public QUndoCommand
{
public:
    TimelineKeyEntityInfoChangeCommand(TimelineKey& key, const EntityInfo& newInfo, bool alreadyShown);

    void undo() override;
    void redo() override;
    void findAndRefresh();

private:
    EntityInfo oldInfo;
    EntityInfo newInfo;
    AddressWrapper keyAddress;
    bool redone = false;
    bool alreadyShown;
};

#endif
