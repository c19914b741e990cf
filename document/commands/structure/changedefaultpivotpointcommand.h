/*
 * Declares the undoable pivot change for a File, with x and y carried together as one QPointF
 * value.
 */
#ifndef CHANGEDEFAULTPIVOTPOINTCOMMAND_H
#define CHANGEDEFAULTPIVOTPOINTCOMMAND_H

#include <QPointF>

#include "document/commands/setvaluecommand.h"

// Sets an image file's default pivot.
class ChangeDefaultPivotPointCommand : public SetValueCommand<File, QPointF>
{
public:
    ChangeDefaultPivotPointCommand(File* file, double x, double y);

private:
    void apply(File& file, const QPointF& pivot) override;
};

#endif
