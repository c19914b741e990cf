#ifndef RENAMEOBJECTCOMMAND_H
#define RENAMEOBJECTCOMMAND_H

#include "document/commands/setvaluecommand.h"

// Renames an object definition as asked; uniqueness is the caller's affair.
class RenameObjectCommand : public SetValueCommand<Object, QString>
{
public:
    RenameObjectCommand(Object* object, QString& newName);

private:
    void apply(Object& object, const QString& name) override;
};

#endif
