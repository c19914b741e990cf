#ifndef ANIMATIONDRAGSOURCE_H
#define ANIMATIONDRAGSOURCE_H

#include "model/address.h"

// What the animation list hands the canvas when one of its animations is dragged: the list
// holds an animation when a press lands on one (and again when a drag leaves the list); the
// canvas releases it when it takes it, so one drag adds it once.
class AnimationDragSource
{
public:
    bool held = false;
    AddressWrapper animation;

    void hold(const Address& address)
    {
        animation = address;
        held = true;
    }
    void release() { held = false; }
};

#endif
