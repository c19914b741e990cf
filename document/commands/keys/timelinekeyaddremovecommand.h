#ifndef TIMELINEKEYADDREMOVECOMMAND_H
#define TIMELINEKEYADDREMOVECOMMAND_H

#include "document/commands/addremovecommand.h"
#include "model/address.h"
#include "model/timelinekey.h"

class Timeline;

// Puts a copy of a key into a timeline, linked to the mainline key at its
// time, and takes the key out again. The timeline is found through an
// address that leads to it: its own or one of its keys'.
class TimelineKeyAddRemoveCommand : public AddRemoveCommand
{
protected:
    TimelineKeyAddRemoveCommand(Direction direction, const Address& timelineOrKey, const TimelineKey& key);

    // The key that takeOut() removes; null when there is none.
    virtual TimelineKey* keyToTakeOut(Timeline& timeline) = 0;

    TimelineKey copy;

private:
    Timeline* timeline();
    void insert() override;
    void takeOut() override;

    AddressWrapper address;
};

#endif
