#include "document/commands/animation/changeanimationproperycommand.h"

#include "model/animation.h"

ChangeAnimationProperyCommand::ChangeAnimationProperyCommand(Animation* animation, int code, const QVariant& value)
    : code(code), newValue(value)
{
    if (!animation)
        return;
    animationAddress = animation->address();
    switch (code) {
    case 0:
        oldValue = animation->name();
        break;
    case 1:
        oldValue = animation->length();
        break;
    case 2:
        oldValue = animation->loopingType();
        break;
    case 3:
        oldValue = animation->loopTo();
        break;
    default:
        break;
    }
}

void ChangeAnimationProperyCommand::apply(const QVariant& value)
{
    Animation* animation = animationAddress.isEmpty() ? nullptr : animationAddress->animation();
    if (!animation)
        return;
    switch (code) {
    case 0:
        animation->setName(value.toString());
        break;
    case 1:
        animation->setLength(value.toInt());
        break;
    case 2:
        animation->setLoopingType(value.toInt());
        break;
    case 3:
        animation->setLoopTo(value.toInt());
        break;
    default:
        break;
    }
    Address& address = *animationAddress;
    address.refreshScene();
    address.emitEntityAnimationStructureChanged();
    address.emitSceneRefreshAll();
}

void ChangeAnimationProperyCommand::redo()
{
    apply(newValue);
}

void ChangeAnimationProperyCommand::undo()
{
    apply(oldValue);
}
