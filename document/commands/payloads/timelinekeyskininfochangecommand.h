#ifndef TIMELINEKEYSKININFOCHANGECOMMAND_H
#define TIMELINEKEYSKININFOCHANGECOMMAND_H

#include <QPair>

#include "document/commands/setvaluecommand.h"
#include "mesh/skininfo.h"

// Swaps the mesh of one timeline key together with its status flag: redo
// clears the flag, undo gives back the one the key had.
class TimelineKeySkinInfoChangeCommand : public SetValueCommand<TimelineKey, QPair<SkinInfo, bool>>
{
public:
    TimelineKeySkinInfoChangeCommand(TimelineKey& key, const SkinInfo& newSkin, bool skipFirstRefresh);

    void findAndRefresh();

private:
    void apply(TimelineKey& key, const QPair<SkinInfo, bool>& skinAndStatus) override;

    bool skipFirstRefresh;
};

#endif
