#ifndef EDITVALUELINEHOLDERCOMMAND_H
#define EDITVALUELINEHOLDERCOMMAND_H

#include <QString>
#include <QUndoCommand>

#include "model/address.h"
#include "variables/valuelineholder.h"

class Animation;
class Timeline;

// Swaps the holder of an animation or a timeline between whole copies taken
// before and after an edit. The owner is found again by its address each time.
class EditValueLineHolderCommand : public QUndoCommand
{
public:
    EditValueLineHolderCommand(const ValueLineHolder& oldHolder, const ValueLineHolder& newHolder,
                               Timeline* timeline, const QString& text, bool emitRefresh);
    EditValueLineHolderCommand(const ValueLineHolder& oldHolder, const ValueLineHolder& newHolder,
                               Animation* animation, const QString& text, bool emitRefresh);
    ~EditValueLineHolderCommand() override = default;

    void undo() override;
    void redo() override;

    // Null when the owner no longer exists.
    ValueLineHolder* getHolder();

private:
    void setupUndo(const ValueLineHolder& oldHolder, const ValueLineHolder& newHolder, const Address& address,
                   bool isTimeline, bool emitRefresh);
    void apply(const ValueLineHolder& holder);

    ValueLineHolder oldHolder;
    ValueLineHolder newHolder;
    bool emitRefresh = false;
    bool isTimeline = false;
    AddressWrapper target;
};

#endif
