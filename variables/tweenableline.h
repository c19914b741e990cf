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

    // The value at the time: the default without keys, key A's own value, or
    // blend(a, b, fraction) between the two keys around the time.
    template <typename Key, typename Value, typename Blend>
    Value tweenedValue(int time, bool looping, Value defaultVal, int length, Blend blend) const
    {
        const TweenableKey* keyA = nullptr;
        const TweenableKey* keyB = nullptr;
        double fraction = 0.0;
        valKeyAAndBFromTime(time, length, looping, keyA, keyB, fraction);
        if (!keyA)
            return defaultVal;
        const Value valueA = static_cast<const Key*>(keyA)->value();
        return keyB ? blend(valueA, static_cast<const Key*>(keyB)->value(), fraction) : valueA;
    }

private:
    const TweenableKey* tweenableKey(int index) const
    {
        return static_cast<const TweenableKey*>(valKey(index));
    }
};

#endif
