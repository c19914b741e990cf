#ifndef RECENTREGESTURE_H
#define RECENTREGESTURE_H

#include "canvas/gestures/canvasgesture.h"

// With M held a left drag slides the origin cross; the release moves every root object of
// the animation by the opposite offset in one undo step. Object items let its press pass.
class RecentreGesture : public CanvasGesture
{
public:
    using CanvasGesture::CanvasGesture;

    bool takes(QGraphicsSceneMouseEvent*) const override { return keyHeld; }
    void press(QGraphicsSceneMouseEvent* event) override;
    void move(QGraphicsSceneMouseEvent* event) override;
    void release(QGraphicsSceneMouseEvent* event) override;
    bool key(QKeyEvent* event) override;
    bool passesObjects() const override { return true; }

private:
    bool keyHeld = false;
};

#endif
