/*
 * Captures the file's present pivot as the old value and the requested one as the new; apply
 * writes whichever SetValueCommand hands it.
 */
#include "document/commands/structure/changedefaultpivotpointcommand.h"

#include "document/file.h"

ChangeDefaultPivotPointCommand::ChangeDefaultPivotPointCommand(File* file, double x, double y)
    : SetValueCommand(addressOf(file), file ? QPointF(file->defaultPivotX(), file->defaultPivotY()) : QPointF(),
                      QPointF(x, y))
{
}

void ChangeDefaultPivotPointCommand::apply(File& file, const QPointF& pivot)
{
    file.setPivotPoint(pivot.x(), pivot.y());
}
