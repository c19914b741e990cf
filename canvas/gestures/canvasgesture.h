#ifndef CANVASGESTURE_H
#define CANVASGESTURE_H

#include "canvas/gestures/objectpress.h"

class KelvaneCanvasScene;
class QGraphicsItem;
class QGraphicsSceneMouseEvent;
class QKeyEvent;
class QPointF;

// One way the canvas handles the mouse. The scene hands a press to the first gesture that
// takes it, then that gesture's moves and its release; keys go to each gesture in turn.
class CanvasGesture
{
public:
    explicit CanvasGesture(KelvaneCanvasScene* scene) : canvas(scene) {}
    virtual ~CanvasGesture() = default;
    CanvasGesture(const CanvasGesture&) = delete;
    CanvasGesture& operator=(const CanvasGesture&) = delete;

    virtual bool takes(QGraphicsSceneMouseEvent* event) const = 0;
    virtual void press(QGraphicsSceneMouseEvent* event) = 0;
    virtual void move(QGraphicsSceneMouseEvent* event) = 0;
    virtual void release(QGraphicsSceneMouseEvent* event) = 0;
    // A key press or release: true when it was this gesture's alone.
    virtual bool key(QKeyEvent*) { return false; }
    // Whether an Alt drag turns this gesture into a new object's spawn.
    virtual bool yieldsToSpawn() const { return false; }
    // Whether object items let this gesture's press pass by.
    virtual bool passesObjects() const { return false; }
    // Drops what the gesture holds of an item about to die.
    virtual void forget(QGraphicsItem*) {}
    // An object item follows the gesture's drag.
    void objectDragged();

    // The press of the object item that took this gesture's press.
    ObjectPress objectPress;

protected:
    // The scene's own handling, which delivers the event to the items.
    void basePress(QGraphicsSceneMouseEvent* event);
    void baseMove(QGraphicsSceneMouseEvent* event);
    void baseRelease(QGraphicsSceneMouseEvent* event);
    void baseKey(QKeyEvent* event);
    // The base move; a left drag then updates the object form and the anchored bones.
    void dragSelection(QGraphicsSceneMouseEvent* event);
    // The pointer going on with no gesture under way.
    void hover(QGraphicsSceneMouseEvent* event);
    // The topmost item at the position as the canvas view shows it.
    QGraphicsItem* itemUnder(const QPointF& scenePos) const;
    // Whether the view takes no input now; otherwise the hover fade stops for the move.
    bool inputIgnored() const;
    // The tail of a move: the hover marks and the rotate cursor cleared, the panels told.
    void endMove();

    KelvaneCanvasScene* const canvas;
};

#endif
