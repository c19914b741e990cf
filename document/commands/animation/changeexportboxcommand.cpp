#include "document/commands/animation/changeexportboxcommand.h"

#include "model/animation.h"

ChangeExportBoxCommand::ChangeExportBoxCommand(Animation* animation, const QRect& box) : newBox(box)
{
    setText(QStringLiteral("change export box size"));
    if (!animation)
        return;
    animationAddress = animation->address();
    oldBox = animation->exportBox();
}

void ChangeExportBoxCommand::apply(const QRect& box)
{
    Animation* animation = animationAddress.isEmpty() ? nullptr : animationAddress->animation();
    if (animation)
        animation->setExportBox(box);
}

void ChangeExportBoxCommand::redo()
{
    apply(newBox);
}

void ChangeExportBoxCommand::undo()
{
    apply(oldBox);
}
