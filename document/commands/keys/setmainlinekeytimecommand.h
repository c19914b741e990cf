#ifndef SETMAINLINEKEYTIMECOMMAND_H
#define SETMAINLINEKEYTIMECOMMAND_H

#include <QUndoCommand>

#include "model/address.h"

class MainlineKey;

// Moves a mainline key, with the timeline keys linked to it, to another time.
// Neither direction sorts keys or refreshes views.
class SetMainlineKeyTimeCommand : public QUndoCommand
{
public:
    SetMainlineKeyTimeCommand(MainlineKey& key, int oldTime, int newTime, bool, bool force);

    void undo() override;
    void redo() override;

private:
    AddressWrapper key;
    bool force;
    int oldTime;
    int newTime;
};

#endif
