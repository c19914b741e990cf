#ifndef MOVEGESTURE_H
#define MOVEGESTURE_H

#include <QList>

#include "canvas/gestures/canvasgesture.h"

// A press no other gesture takes: the items under it select themselves and a drag moves
// the selection; a Ctrl drag first clones it and leaves the clones behind. A right click
// on the empty canvas opens its menu. The gestures built on a move share its steps.
class MoveGesture : public CanvasGesture
{
public:
    using CanvasGesture::CanvasGesture;

    bool takes(QGraphicsSceneMouseEvent*) const override { return true; }
    void press(QGraphicsSceneMouseEvent* event) override;
    void move(QGraphicsSceneMouseEvent* event) override;
    void release(QGraphicsSceneMouseEvent* event) override;
    bool yieldsToSpawn() const override { return true; }
    void forget(QGraphicsItem* item) override;

protected:
    // The start of a press; false for a right press on the empty canvas, which ends there.
    bool beginPress(QGraphicsSceneMouseEvent* event);
    // The end of a press: the objects' fade follows bone parenting.
    void endPress();
    // The selection follows the drag; a Ctrl drag clones it first.
    void drag(QGraphicsSceneMouseEvent* event);
    // The clones left behind and the move keyed, if the drag moved anything.
    void finishDrag(QGraphicsSceneMouseEvent* event);
    // The end of a release: the items re-posed and the hover found again; with menu a right
    // click on nothing opens the canvas menu.
    void endRelease(QGraphicsSceneMouseEvent* event, bool menu);

private:
    void cloneSelection();
    void refreshCloneSources();

    // The items a Ctrl drag cloned from: they stay where they were.
    QList<QGraphicsItem*> cloneSources;
    bool cloned = false;
};

#endif
