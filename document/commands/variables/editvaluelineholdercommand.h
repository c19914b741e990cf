#ifndef EDITVALUELINEHOLDERCOMMAND_H
#define EDITVALUELINEHOLDERCOMMAND_H

#include <QString>

#include "document/commands/setvaluecommand.h"
#include "variables/valuelineholder.h"

// Swaps the holder of an animation or a timeline between whole copies taken
// before and after an edit. The owner is found again by its address each time.
class EditValueLineHolderCommand : public SetValueCommand<ValueLineHolder, ValueLineHolder>
{
public:
    EditValueLineHolderCommand(const ValueLineHolder& oldHolder, const ValueLineHolder& newHolder,
                               Timeline* timeline, const QString& text, bool emitRefresh);
    EditValueLineHolderCommand(const ValueLineHolder& oldHolder, const ValueLineHolder& newHolder,
                               Animation* animation, const QString& text, bool emitRefresh);

    // Null when the owner no longer exists.
    ValueLineHolder* getHolder();

private:
    void apply(ValueLineHolder& live, const ValueLineHolder& holder) override;

    bool emitRefresh;
};

#endif
