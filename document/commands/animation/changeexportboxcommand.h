#ifndef CHANGEEXPORTBOXCOMMAND_H
#define CHANGEEXPORTBOXCOMMAND_H

#include <QRect>
#include <QUndoCommand>

#include "model/address.h"

class Animation;

// Sets an animation's export box.
class ChangeExportBoxCommand : public QUndoCommand
{
public:
    ChangeExportBoxCommand(Animation* animation, const QRect& box);

    void undo() override;
    void redo() override;

private:
    void apply(const QRect& box);

    AddressWrapper animationAddress;
    QRect oldBox;
    QRect newBox;
};

#endif
