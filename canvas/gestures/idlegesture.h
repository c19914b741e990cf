#ifndef IDLEGESTURE_H
#define IDLEGESTURE_H

#include "canvas/gestures/movegesture.h"

class ObjectGraphicsProxy;

// The canvas between gestures: the hover over objects and bone handles, and the keys that
// act on the selection (arrow nudges, Z selects down or up the bones, O resets the size).
// It takes no press; a release with no press before it ends as a move's does.
class IdleGesture : public MoveGesture
{
public:
    using MoveGesture::MoveGesture;

    bool takes(QGraphicsSceneMouseEvent*) const override { return false; }
    void move(QGraphicsSceneMouseEvent* event) override;
    bool key(QKeyEvent* event) override;
    void clearHoverMark() { hoverOnSelected = false; }

private:
    // True when the move ends on a hovered object.
    bool hoverSearch(QGraphicsSceneMouseEvent* event);
    // Shows the handles of the bones under the pointer (of the selected ones after a hover
    // on a selected object).
    void showBoneHandles(const QPointF* scenePos);
    void keyPress(QKeyEvent* event);
    void keyRelease(QKeyEvent* event);
    void selectBoneFamilies(bool ancestry);
    void resetSize();
    void nudgeSelection(int key);
    void commitNudge();

    // The last hover was over a selected object.
    bool hoverOnSelected = false;
    // An arrow burst has moved the selection; its release writes the step.
    bool nudgePending = false;
};

#endif
