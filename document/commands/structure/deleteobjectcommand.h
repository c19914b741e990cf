#ifndef DELETEOBJECTCOMMAND_H
#define DELETEOBJECTCOMMAND_H

#include <QUndoCommand>

#include "model/address.h"
#include "model/object.h"

// Deletes an object definition from its entity; undo puts a copy back.
class DeleteObjectCommand : public QUndoCommand
{
public:
    explicit DeleteObjectCommand(Object* object);

    void redo() override;
    void undo() override;

private:
    Entity* entity();

    AddressWrapper objectAddress;
    Object copy;
    // The object's place in the entity's list when it was deleted.
    int row = -1;
};

#endif
