#ifndef BONEPARENTINGGESTURE_H
#define BONEPARENTINGGESTURE_H

#include "canvas/gestures/movegesture.h"

// Bone parenting, entered with B over one selected bone: a click on an object makes it the
// bone's child (the object item does that), a click on nothing leaves the mode, and letting
// B go leaves it with the bone selected.
class BoneParentingGesture : public MoveGesture
{
public:
    using MoveGesture::MoveGesture;

    bool takes(QGraphicsSceneMouseEvent* event) const override;
    void press(QGraphicsSceneMouseEvent* event) override;
    void release(QGraphicsSceneMouseEvent* event) override;
    bool key(QKeyEvent* event) override;
};

#endif
