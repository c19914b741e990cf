/*
 * Reads the current value of the coded property at construction and hands it to SetValueCommand as
 * the value to go back to. The same codes pick the getter in propertyValue and the setter in
 * apply, so a new property needs a case in both.
 */
#include "document/commands/animation/changeanimationproperycommand.h"

#include "model/animation.h"

namespace {

QVariant propertyValue(Animation* animation, int code)
{
    if (!animation)
        return QVariant();
    switch (code) {
    case 0:
        return animation->name();
    case 1:
        return animation->length();
    case 2:
        return animation->loopingType();
    case 3:
        return animation->loopTo();
    default:
        return QVariant();
    }
}

}

ChangeAnimationProperyCommand::ChangeAnimationProperyCommand(Animation* animation, int code, const QVariant& value)
    : SetValueCommand(addressOf(animation), propertyValue(animation, code), value), code(code)
{
}

void ChangeAnimationProperyCommand::apply(Animation& animation, const QVariant& value)
{
    switch (code) {
    case 0:
        animation.setName(value.toString());
        break;
    case 1:
        // QVariant::toInt gives 0 for a value that does not convert, so such a value passes 0 to
        // the setter.
        animation.setLength(value.toInt());
        break;
    case 2:
        animation.setLoopingType(value.toInt());
        break;
    case 3:
        animation.setLoopTo(value.toInt());
        break;
    default:
        break;
    }
    Address& address = *nodeAddress;
    address.refreshScene();
    address.emitEntityAnimationStructureChanged();
    address.emitSceneRefreshAll();
}
