#ifndef MAINKEYTWEENINFOCHANGECOMMAND_H
#define MAINKEYTWEENINFOCHANGECOMMAND_H

#include <QUndoCommand>

#include "model/address.h"
#include "model/tweeninfo.h"

class MainlineKey;

// Sets the curve of one mainline key; the key is found again by its address on every step.
class MainKeyTweenInfoChangeCommand : public QUndoCommand
{
public:
    MainKeyTweenInfoChangeCommand(MainlineKey& key, const TweenInfo& newCurve);

    void undo() override;
    void redo() override;
    void findAndRefresh();

private:
    void apply(const TweenInfo& curve);

    TweenInfo oldCurve;
    TweenInfo newCurve;
    AddressWrapper keyAddress;
};

#endif
