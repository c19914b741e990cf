#ifndef CANVASPOSESAMPLER_H
#define CANVASPOSESAMPLER_H

#include "packing/posesampler.h"

// Poses the canvas scene's current entity instance, without sound.
class CanvasPoseSampler : public PoseSampler
{
public:
    bool hasInstance() override;
    Animation* currentAnimation() override;
    void setCurrentAnimation(Animation* animation) override;
    void pose(int time) override;
    int currentTime() override;
    bool objectInfo(int objectId, DisplayInfo* info) override;
};

#endif
