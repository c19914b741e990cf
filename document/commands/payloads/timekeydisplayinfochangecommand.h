#ifndef TIMEKEYDISPLAYINFOCHANGECOMMAND_H
#define TIMEKEYDISPLAYINFOCHANGECOMMAND_H

#include "document/commands/setvaluecommand.h"
#include "model/displayinfo.h"

// Sets the transform of one timeline key. Both transforms are kept
// normalised (a double mirror becomes a half turn). With refreshItem the
// key's canvas item is re-posed after every step but the first redo.
class TimeKeyDisplayInfoChangeCommand : public SetValueCommand<TimelineKey, DisplayInfo>
{
public:
    TimeKeyDisplayInfoChangeCommand(TimelineKey& key, const DisplayInfo& newInfo, bool refreshItem);

    void findAndRefresh();

private:
    void apply(TimelineKey& key, const DisplayInfo& info) override;

    bool refreshItem;
};

#endif
