#include "document/commands/structure/renameobjectcommand.h"

#include "model/kelvanesettings.h"
#include "model/object.h"

RenameObjectCommand::RenameObjectCommand(Object* object, QString& name)
{
    if (!object)
        return;
    objectAddress = object->address();
    oldName = object->name();
    newName = name;
    setText(QStringLiteral("Object renamed from ") + oldName + QStringLiteral(" to ") + newName);
}

void RenameObjectCommand::rename(const QString& name)
{
    Object* object = objectAddress.isEmpty() ? nullptr : objectAddress->object();
    if (!object)
        return;
    object->setName(name);
    KelvaneSettings::emitObjectNamesChanged();
}

void RenameObjectCommand::redo()
{
    rename(newName);
}

void RenameObjectCommand::undo()
{
    rename(oldName);
}
