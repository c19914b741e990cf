/*
 * Joins float keys to the shared keyed-line template and adds the value lookup at a time.
 */
#ifndef FLOATLINE_H
#define FLOATLINE_H

#include "variables/floatkey.h"
#include "variables/keyedline.h"
#include "variables/tweenableline.h"

// The keys of one float variable in one holder.
class FloatLine : public KeyedLine<FloatKey, TweenableLine>
{
public:
    explicit FloatLine(int id = LineId::NO_ID) : KeyedLine(id) {}

    double valFromTime(int time, bool looping, double defaultVal, int length) const;

    VarType varType() const override { return VAR_FLOAT; }
    // Null for a time below 0 or above the length; otherwise a new key, not stored in the line,
    // that the caller must delete.
    ValKey* createTempKeyFromTime(int time, bool looping, const QVariant& defaultVal,
                                  int length) const override;
};

#endif
