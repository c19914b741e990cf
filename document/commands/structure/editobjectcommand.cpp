#include "document/commands/structure/editobjectcommand.h"

EditObjectCommand::EditObjectCommand(Object* object, const Object& state, const QString& text)
    : newState(state)
{
    setText(text);
    if (!object)
        return;
    objectAddress = object->address();
    oldState = *object;
}

Object* EditObjectCommand::object()
{
    return objectAddress->object();
}

void EditObjectCommand::redo()
{
    if (Object* target = object())
        *target = newState;
}

void EditObjectCommand::undo()
{
    if (Object* target = object())
        *target = oldState;
}
