/*
 * Reads the present export box at construction as the value undo returns to; a null animation
 * gives a default QRect instead of being dereferenced.
 */
#include "document/commands/animation/changeexportboxcommand.h"

#include "model/animation.h"

ChangeExportBoxCommand::ChangeExportBoxCommand(Animation* animation, const QRect& box)
    : SetValueCommand(addressOf(animation), animation ? animation->exportBox() : QRect(), box,
                      QStringLiteral("change export box size"))
{
}

void ChangeExportBoxCommand::apply(Animation& animation, const QRect& box)
{
    animation.setExportBox(box);
}
