/*
 * Claims a press when a handle of the transform box is under the pointer, and leaves the drag
 * itself to the inherited move steps. Shift events switch the box's keepAspect, with the ratio
 * measured from its primary child at the key press.
 */
#include "canvas/gestures/transformhandlegesture.h"

#include <QKeyEvent>

#include <cmath>

#include "canvas/kelvanecanvasscene.h"
#include "canvas/objectgraphicsproxy.h"
#include "canvas/transformcontrolitemgroup.h"

bool TransformHandleGesture::takes(QGraphicsSceneMouseEvent*) const
{
    const TransformControlItemGroup* box = canvas->transformBox();
    return box && box->handleBeingHovered(false);
}

bool TransformHandleGesture::key(QKeyEvent* event)
{
    TransformControlItemGroup* box = canvas->transformBox();
    if (event->key() != Qt::Key_Shift || !box)
        return false;
    if (event->type() != QEvent::KeyPress) {
        box->keepAspect = false;
    } else if (box->primaryChild()) {
        box->keepAspect = true;
        box->aspectRatio = aspectRatioOf(box->primaryChild());
    }
    // Shift is the other gestures' too.
    return false;
}

double TransformHandleGesture::aspectRatioOf(const ObjectGraphicsProxy* item)
{
    if (!item)
        return 1.0;
    const QRectF bounds = item->boundingRect();
    // Bounds 200 wide and 100 high with scales 1 and 3 give 300 / 200 = 1.5. A zero width gives
    // infinity or NaN, which becomes 1 below.
    const double ratio = (item->currentInfo.scaleY() * bounds.height()) / (item->currentInfo.scaleX() * bounds.width());
    return std::isfinite(ratio) ? ratio : 1.0;
}
