#ifndef POSESAMPLER_H
#define POSESAMPLER_H

class Animation;
class DisplayInfo;

// Poses the canvas's current entity instance for an export that reads what
// the canvas shows. The editor gives one to the exporter.
class PoseSampler
{
public:
    virtual ~PoseSampler() = default;

    // Whether there is an instance to pose.
    virtual bool hasInstance() = 0;
    virtual Animation* currentAnimation() = 0;
    virtual void setCurrentAnimation(Animation* animation) = 0;
    // Poses the instance at the time under the identity placement.
    virtual void pose(int time) = 0;
    virtual int currentTime() = 0;
    // The transform of the instance's item of the object as last posed; false without one.
    virtual bool objectInfo(int objectId, DisplayInfo* info) = 0;
};

#endif
