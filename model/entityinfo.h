#ifndef ENTITYINFO_H
#define ENTITYINFO_H

#include "model/address.h"

class Animation;
class KelxData;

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

    // The project files name the animation by the positions of its entity in
    // the document and of it in the entity; the readers keep them here until
    // the whole document is read and resolve() can look them up.
    void setLoadPositions(int entityPosition, int animationPosition);
    bool hasLoadPositions() const { return loadEntity >= 0 && loadAnimation >= 0; }
    int loadEntityPosition() const { return loadEntity; }
    int loadAnimationPosition() const { return loadAnimation; }
    // Points the payload at the animation at the load positions (at none when
    // they name nothing) and forgets them.
    void resolve(KelxData* document);

    bool isUsingAbsoluteTime() const { return method == AbsoluteTime; }
    bool isUsingSpeed() const { return method == Speed; }
    bool isUsingOutside() const { return method == Outside; }

private:
    AddressWrapper animationAddr;
    double timeRatioValue = 0.0;
    double speedRatioValue = 0.5;
    RatioControlMethod method = AbsoluteTime;
    int loadEntity = -1;
    int loadAnimation = -1;
};

#endif
