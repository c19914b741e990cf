/*
 * Writes a curve into a mainline key and then has the document signal a changed scene, whichever
 * curve is being set.
 */
#include "document/commands/payloads/mainkeytweeninfochangecommand.h"

#include "document/kelxdata.h"
#include "model/kelvanesettings.h"
#include "model/mainlinekey.h"

MainKeyTweenInfoChangeCommand::MainKeyTweenInfoChangeCommand(MainlineKey& key, const TweenInfo& curve)
    : SetValueCommand(key.address(), key.tweenInfo(), curve)
{
    // The base constructor has filled oldValue and newValue by now, so the text can name both
    // curve types.
    setText(QStringLiteral("Key speed curve changed from ") + oldValue.curveTypeString() + QStringLiteral(" to ")
            + newValue.curveTypeString());
}

void MainKeyTweenInfoChangeCommand::apply(MainlineKey& key, const TweenInfo& curve)
{
    key.tweenInfo() = curve;
    findAndRefresh();
}

void MainKeyTweenInfoChangeCommand::findAndRefresh()
{
    if (KelxData* document = nodeAddress->document())
        emit document->sceneChanged(true, false, false, false);
}
