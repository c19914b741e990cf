#include "document/commands/structure/editobjectcommand.h"

EditObjectCommand::EditObjectCommand(Object* object, const Object& state, const QString& text)
    : SetValueCommand(addressOf(object), text)
{
    newValue = state;
    if (object)
        oldValue = *object;
}

Object* EditObjectCommand::object()
{
    return target();
}

void EditObjectCommand::apply(Object& object, const Object& state)
{
    // Hidden and locked belong to the running editor, not to the definition.
    const bool hidden = object.isHidden();
    const bool locked = object.isLocked();
    object = state;
    object.setHidden(hidden);
    object.setLocked(locked);
}
