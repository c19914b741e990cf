#ifndef MESHGESTURE_H
#define MESHGESTURE_H

#include "canvas/gestures/movegesture.h"

class SkinTransformControls;

// A press on a mesh handle or arrow. A left drag goes to the handle (Shift plays no part);
// in mesh mode the mesh follows a handle's drag through its controls. Its right click opens
// no canvas menu. R and T put the selected points (or the handle under the pointer) back on
// the regular grid; Ctrl+H shows or hides the arrows.
class MeshGesture : public MoveGesture
{
public:
    MeshGesture(KelvaneCanvasScene* scene, SkinTransformControls* controls);

    bool takes(QGraphicsSceneMouseEvent* event) const override;
    void press(QGraphicsSceneMouseEvent* event) override;
    void move(QGraphicsSceneMouseEvent* event) override;
    void release(QGraphicsSceneMouseEvent* event) override;
    bool key(QKeyEvent* event) override;
    // A handle's left drag is the handle's; only a left drag could start a spawn.
    bool yieldsToSpawn() const override { return false; }

private:
    void resetPoints(bool texture);

    SkinTransformControls* const controls;
};

#endif
