#ifndef CHANGEDEFAULTPIVOTPOINTCOMMAND_H
#define CHANGEDEFAULTPIVOTPOINTCOMMAND_H

#include <QUndoCommand>

#include "model/address.h"

class File;

// Sets an image file's default pivot.
class ChangeDefaultPivotPointCommand : public QUndoCommand
{
public:
    ChangeDefaultPivotPointCommand(File* file, double x, double y);

    void undo() override;
    void redo() override;

private:
    void apply(double x, double y);

    AddressWrapper fileAddress;
    double oldX = 0.0;
    double oldY = 0.0;
    double newX;
    double newY;
};

#endif
