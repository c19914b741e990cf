/*
 * Sets the name through SetValueCommand and announces the change each time it is applied.
 */
#include "document/commands/structure/renameobjectcommand.h"

#include "model/kelvanesettings.h"
#include "model/object.h"

RenameObjectCommand::RenameObjectCommand(Object* object, QString& name)
    : SetValueCommand(addressOf(object), object ? object->name() : QString(), object ? name : QString())
{
    // Built from the base's stored values; a null object gets no text.
    if (object)
        setText(QStringLiteral("Object renamed from ") + oldValue + QStringLiteral(" to ") + newValue);
}

void RenameObjectCommand::apply(Object& object, const QString& name)
{
    object.setName(name);
    KelvaneSettings::emitObjectNamesChanged();
}
