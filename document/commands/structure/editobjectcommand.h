#ifndef EDITOBJECTCOMMAND_H
#define EDITOBJECTCOMMAND_H

#include <QUndoCommand>

#include "model/address.h"
#include "model/object.h"

// Replaces an object definition's settings with a new state; undo restores the old one.
class EditObjectCommand : public QUndoCommand
{
public:
    EditObjectCommand(Object* object, const Object& newState, const QString& text);

    void redo() override;
    void undo() override;
    Object* object();

private:
    AddressWrapper objectAddress;
    Object oldState;
    Object newState;
};

#endif
