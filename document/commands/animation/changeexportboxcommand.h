/*
 * Supplies just the setter for a rectangle value, leaving the stepping between old and new box to
 * SetValueCommand.
 */
#ifndef CHANGEEXPORTBOXCOMMAND_H
#define CHANGEEXPORTBOXCOMMAND_H

#include <QRect>

#include "document/commands/setvaluecommand.h"

// Sets an animation's export box.
class ChangeExportBoxCommand : public SetValueCommand<Animation, QRect>
{
public:
    ChangeExportBoxCommand(Animation* animation, const QRect& box);

private:
    void apply(Animation& animation, const QRect& box) override;
};

#endif
