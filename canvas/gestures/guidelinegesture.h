#ifndef GUIDELINEGESTURE_H
#define GUIDELINEGESTURE_H

#include "canvas/gestures/movegesture.h"

// A press on a guide line where no item is: the rulers take the line's drag from there.
class GuideLineGesture : public MoveGesture
{
public:
    using MoveGesture::MoveGesture;

    bool takes(QGraphicsSceneMouseEvent* event) const override;
    void press(QGraphicsSceneMouseEvent* event) override;

private:
    // The guide line under the pointer, -1 for none.
    int lineAt(const QPointF& scenePos) const;
};

#endif
