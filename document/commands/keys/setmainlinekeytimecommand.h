#ifndef SETMAINLINEKEYTIMECOMMAND_H
#define SETMAINLINEKEYTIMECOMMAND_H

#include "document/commands/setvaluecommand.h"

// Moves a mainline key, with the timeline keys linked to it, to another time.
// Neither direction sorts keys or refreshes views.
class SetMainlineKeyTimeCommand : public SetValueCommand<MainlineKey, int>
{
public:
    SetMainlineKeyTimeCommand(MainlineKey& key, int oldTime, int newTime, bool, bool force);

private:
    void apply(MainlineKey& key, const int& time) override;

    bool force;
};

#endif
