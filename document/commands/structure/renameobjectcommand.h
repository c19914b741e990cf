#ifndef RENAMEOBJECTCOMMAND_H
#define RENAMEOBJECTCOMMAND_H

#include <QUndoCommand>

#include "model/address.h"

class Object;

// Renames an object definition as asked; uniqueness is the caller's affair.
class RenameObjectCommand : public QUndoCommand
{
public:
    RenameObjectCommand(Object* object, QString& newName);

    void undo() override;
    void redo() override;

private:
    void rename(const QString& name);

    AddressWrapper objectAddress;
    QString oldName;
    QString newName;
};

#endif
