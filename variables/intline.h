#ifndef INTLINE_H
#define INTLINE_H

#include "variables/intkey.h"
#include "variables/keyedline.h"
#include "variables/tweenableline.h"

// The keys of one integer variable in one holder.
class IntLine : public KeyedLine<IntKey, TweenableLine>
{
public:
    explicit IntLine(int id = LineId::NO_ID) : KeyedLine(id) {}

    // Truncated toward zero, but a result that is a whole number up to rounding
    // error stays that number (0 -> 10 at 0.3 gives 3, not 2).
    static int interpolate(int valueA, int valueB, double fraction);

    int valFromTime(int time, bool looping, int defaultVal, int length) const;

    VarType varType() const override { return VAR_INT; }
    ValKey* createTempKeyFromTime(int time, bool looping, const QVariant& defaultVal,
                                  int length) const override;
};

#endif
