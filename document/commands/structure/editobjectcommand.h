#ifndef EDITOBJECTCOMMAND_H
#define EDITOBJECTCOMMAND_H

#include "document/commands/setvaluecommand.h"
#include "model/object.h"

// Replaces an object definition's settings with a new state; undo restores the old one.
class EditObjectCommand : public SetValueCommand<Object, Object>
{
public:
    EditObjectCommand(Object* object, const Object& newState, const QString& text);

    Object* object();

private:
    void apply(Object& object, const Object& state) override;
};

#endif
