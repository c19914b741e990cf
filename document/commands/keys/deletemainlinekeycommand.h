#ifndef DELETEMAINLINEKEYCOMMAND_H
#define DELETEMAINLINEKEYCOMMAND_H

#include <QUndoCommand>

#include "model/address.h"
#include "model/mainlinekey.h"

// Deletes a mainline key (its timeline keys stay); undo puts a copy back
// with its id, time and references and links the timeline keys at its time.
class DeleteMainlineKeyCommand : public QUndoCommand
{
public:
    explicit DeleteMainlineKeyCommand(MainlineKey* key);

    void undo() override;
    void redo() override;

private:
    AddressWrapper animationAddress;
    MainlineKey copy;
    bool appendFlag = false;
};

#endif
