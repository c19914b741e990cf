#include "document/commands/structure/changedefaultpivotpointcommand.h"

#include "document/file.h"

ChangeDefaultPivotPointCommand::ChangeDefaultPivotPointCommand(File* file, double x, double y) : newX(x), newY(y)
{
    if (!file)
        return;
    fileAddress = file->address();
    oldX = file->defaultPivotX();
    oldY = file->defaultPivotY();
}

void ChangeDefaultPivotPointCommand::apply(double x, double y)
{
    File* file = fileAddress.isEmpty() ? nullptr : fileAddress->file(false);
    if (file)
        file->setPivotPoint(x, y);
}

void ChangeDefaultPivotPointCommand::redo()
{
    apply(newX, newY);
}

void ChangeDefaultPivotPointCommand::undo()
{
    apply(oldX, oldY);
}
