#ifndef TRANSFORMHANDLEGESTURE_H
#define TRANSFORMHANDLEGESTURE_H

#include "canvas/gestures/movegesture.h"

class ObjectGraphicsProxy;

// A press on a handle of the transform box: the handle takes the drag, which never turns
// into a spawn. Shift keeps the box's aspect while held.
class TransformHandleGesture : public MoveGesture
{
public:
    using MoveGesture::MoveGesture;

    bool takes(QGraphicsSceneMouseEvent* event) const override;
    bool yieldsToSpawn() const override { return false; }
    bool key(QKeyEvent* event) override;

private:
    // Height over width of an item as drawn: 1 when that has no finite value.
    static double aspectRatioOf(const ObjectGraphicsProxy* item);
};

#endif
