#ifndef TIMELINEKEYSKININFOCHANGECOMMAND_H
#define TIMELINEKEYSKININFOCHANGECOMMAND_H

#include <QUndoCommand>

#include "mesh/skininfo.h"
#include "model/address.h"

class TimelineKey;

// Swaps the mesh of one timeline key; the key is found again by its address on every step.
class TimelineKeySkinInfoChangeCommand : public QUndoCommand
{
public:
    TimelineKeySkinInfoChangeCommand(TimelineKey& key, const SkinInfo& newSkin, bool skipFirstRefresh);

    void redo() override;
    void undo() override;
    void findAndRefresh();

private:
    SkinInfo oldSkin;
    SkinInfo newSkin;
    AddressWrapper keyAddress;
    bool redoneOnce = false;
    bool skipFirstRefresh;
    bool savedStatus;
};

#endif
