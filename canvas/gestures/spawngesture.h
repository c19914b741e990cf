#ifndef SPAWNGESTURE_H
#define SPAWNGESTURE_H

#include "canvas/gestures/movegesture.h"

class QPointF;

// An Alt press or drag outside mesh mode: a preview of the equipped object kind is shaped
// by the drag and becomes a new object on the release; a click (under 10 px) drops it.
// Without a preview yet the drag moves the selection as a move does.
class SpawnGesture : public MoveGesture
{
public:
    using MoveGesture::MoveGesture;

    bool takes(QGraphicsSceneMouseEvent* event) const override;
    void press(QGraphicsSceneMouseEvent* event) override;
    void move(QGraphicsSceneMouseEvent* event) override;
    void release(QGraphicsSceneMouseEvent* event) override;
    bool yieldsToSpawn() const override { return false; }
    // Whether the drag starts a preview: a left Alt drag that no box handle holds.
    bool starts(QGraphicsSceneMouseEvent* event) const;

private:
    void makePreview(const QPointF& at);
    void dropPreview();
};

#endif
