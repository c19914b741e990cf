#ifndef ENTITYINFO_H
#define ENTITYINFO_H

#include "model/address.h"

class Animation;

// What a sub-entity object plays at a key: the animation and the ratio that
// drives the sub-entity's own time.
class EntityInfo
{
public:
    enum RatioControlMethod {
        AbsoluteTime = 0,
        Speed = 1,
        Outside = 2
    };

    EntityInfo() = default;
    // The payload at fraction t between the keys a and b.
    EntityInfo(const EntityInfo& a, const EntityInfo& b, double t);

    Animation* animation() const;
    AddressWrapper& animationAddress() { return animationAddr; }
    const AddressWrapper& animationAddress() const { return animationAddr; }

    double timeRatio() const { return timeRatioValue; }
    void setTimeRatio(double ratio) { timeRatioValue = ratio; }
    double speedRatio() const { return speedRatioValue; }
    void setSpeedRatio(double ratio) { speedRatioValue = ratio; }
    RatioControlMethod ratioControlMethod() const { return method; }
    void setRatioControlMethod(RatioControlMethod newMethod) { method = newMethod; }

    bool isUsingAbsoluteTime() const { return method == AbsoluteTime; }
    bool isUsingSpeed() const { return method == Speed; }
    bool isUsingOutside() const { return method == Outside; }

private:
    AddressWrapper animationAddr;
    double timeRatioValue = 0.0;
    double speedRatioValue = 0.5;
    RatioControlMethod method = AbsoluteTime;
};

#endif
