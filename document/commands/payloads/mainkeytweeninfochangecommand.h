/*
 * Undo command that replaces a mainline key's whole TweenInfo; the base holds both curves, and
 * apply() writes the one it is handed.
 */
#ifndef MAINKEYTWEENINFOCHANGECOMMAND_H
#define MAINKEYTWEENINFOCHANGECOMMAND_H

#include "document/commands/setvaluecommand.h"
#include "model/tweeninfo.h"

// Sets the curve of one mainline key.
class MainKeyTweenInfoChangeCommand : public SetValueCommand<MainlineKey, TweenInfo>
{
public:
    MainKeyTweenInfoChangeCommand(MainlineKey& key, const TweenInfo& newCurve);

    void findAndRefresh();

private:
    void apply(MainlineKey& key, const TweenInfo& curve) override;
};

#endif
