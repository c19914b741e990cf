#ifndef STATEPROPAGATION_H
#define STATEPROPAGATION_H

#include "model/address.h"
#include "model/displayinfo.h"

class KelvaneCanvasScene;

// Pushes the selected object's state to all of its keys or frames, each as
// one undo step: one transform property, its place in the drawing order
// (absolute or next to the same neighbour), the whole drawing order of the
// current frame, or the change made since a snapshot of the object.
class StatePropagation
{
public:
    enum Property { X, Y, ScaleX, ScaleY, Angle, Alpha };

    // The selected object's current value of the property, into every key of its timeline.
    static void copyPropertyToAllKeys(KelvaneCanvasScene* scene, Property property);
    // The selected object's position in the drawing order, into every mainline key.
    static void copyAbsoluteZOrder(KelvaneCanvasScene* scene);
    // The selected object next to the same neighbour in every mainline key
    // that holds it: above the one below, else below the one above.
    static void copyRelativeZOrder(KelvaneCanvasScene* scene);
    // The drawing order of the current frame, into every other frame.
    static void copyZOrderToOtherFrames(KelvaneCanvasScene* scene);

    // Remembers the one selected object and its current transform.
    void snapshot(KelvaneCanvasScene* scene);
    // The difference between the snapshot object's transform now and at the
    // snapshot, into every other key of its timeline; needs a key exactly at
    // the current time. A scale that was 0 at the snapshot is left as it is.
    void pasteRelativeDifference(KelvaneCanvasScene* scene);

private:
    DisplayInfo snapshotTransform;
    Address snapshotObject;
};

#endif
