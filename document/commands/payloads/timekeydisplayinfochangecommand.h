#ifndef TIMEKEYDISPLAYINFOCHANGECOMMAND_H
#define TIMEKEYDISPLAYINFOCHANGECOMMAND_H

#include <QUndoCommand>

#include "model/address.h"
#include "model/displayinfo.h"

class TimelineKey;

// Sets the transform of one timeline key. Both transforms are kept
// normalised (a double mirror becomes a half turn). With refreshItem the
// key's canvas item is re-posed after every step but the first redo.
class TimeKeyDisplayInfoChangeCommand : public QUndoCommand
{
public:
    TimeKeyDisplayInfoChangeCommand(TimelineKey& key, const DisplayInfo& newInfo, bool refreshItem);

    void undo() override;
    void redo() override;
    void findAndRefresh();

private:
    DisplayInfo oldInfo;
    DisplayInfo newInfo;
    AddressWrapper keyAddress;
    bool redone = false;
    bool refreshItem;
};

#endif
