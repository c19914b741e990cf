/*
 * Replaces an owner's whole ValueLineHolder with a stored copy, whatever the size of the edit. The
 * two constructors differ only in whether the address starts from a timeline or an animation; the
 * base resolves it to the live holder, which apply then overwrites.
 */
#include "document/commands/variables/editvaluelineholdercommand.h"

#include "document/kelxdata.h"
#include "model/kelvanesettings.h"

// The addresses lead to the owner's value lines.
EditValueLineHolderCommand::EditValueLineHolderCommand(const ValueLineHolder& oldHolder,
                                                       const ValueLineHolder& newHolder, Timeline* timeline,
                                                       const QString& text, bool emitRefresh)
    : SetValueCommand(Address(timeline, LineId()), oldHolder, newHolder, text), emitRefresh(emitRefresh)
{
}

EditValueLineHolderCommand::EditValueLineHolderCommand(const ValueLineHolder& oldHolder,
                                                       const ValueLineHolder& newHolder, Animation* animation,
                                                       const QString& text, bool emitRefresh)
    : SetValueCommand(Address(animation, LineId()), oldHolder, newHolder, text), emitRefresh(emitRefresh)
{
}

ValueLineHolder* EditValueLineHolderCommand::getHolder()
{
    return target();
}

void EditValueLineHolderCommand::apply(ValueLineHolder& live, const ValueLineHolder& holder)
{
    // Assigned in place, so the holder stays the same object, but pointers into its former
    // contents may no longer hold.
    live = holder;
    // The refresh goes to the main document, not to one found from the holder.
    KelxData* document = KelvaneSettings::mainKelx();
    if (document && emitRefresh)
        document->emitRefreshVariables();
}
