#ifndef DELETEREFCOMMAND_H
#define DELETEREFCOMMAND_H

#include <QUndoCommand>

#include "model/address.h"
#include "model/boneref.h"
#include "model/zorderref.h"

// Deletes a bone or z reference from its mainline key; undo puts a copy back
// at its old row in its own list.
class DeleteRefCommand : public QUndoCommand
{
public:
    explicit DeleteRefCommand(ObjectRef* ref);

    void undo() override;
    void redo() override;
    const ObjectRef& deletedRef() const;

private:
    void refreshScene();

    ZRef zCopy;
    BoneRef boneCopy;
    bool bone = false;
    AddressWrapper refAddress;
};

#endif
