#ifndef SORTKEYSCOMMAND_H
#define SORTKEYSCOMMAND_H

#include <QUndoCommand>

#include "model/address.h"

class Animation;

// Sorts every key of an animation by time, on redo when sortOnRedo is set,
// else on undo.
class SortKeysCommand : public QUndoCommand
{
public:
    SortKeysCommand(Animation* animation, bool sortOnRedo);

    void undo() override;
    void redo() override;

private:
    void sort();

    AddressWrapper animationAddress;
    bool sortOnRedo;
};

#endif
