#ifndef TWEENABLELINE_H
#define TWEENABLELINE_H

#include "variables/tweenablekey.h"
#include "variables/valline.h"

// A line whose values are interpolated between keys along the earlier key's curve.
class TweenableLine : public ValLine
{
public:
    using ValLine::ValLine;

    // The keys around the time and the eased fraction from keyA to keyB.
    // keyB is null when the value is keyA's own; both are null without keys.
    void valKeyAAndBFromTime(int time, int length, bool looping, const TweenableKey*& keyA,
                             const TweenableKey*& keyB, double& fraction) const;

protected:
    TweenableLine(const TweenableLine&) = default;
    TweenableLine& operator=(const TweenableLine&) = default;

private:
    const TweenableKey* tweenableKey(int index) const
    {
        return static_cast<const TweenableKey*>(valKey(index));
    }
};

#endif
