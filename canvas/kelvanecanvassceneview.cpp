/*
 * Switches smooth sampling for the scene's items and its view together, and passes z-order
 * previews to the current instance.
 */
#include "canvas/kelvanecanvasscene.h"

#include "canvas/entityinstance.h"
#include "canvas/kelvanegraphicsview.h"
#include "canvas/objectgraphicsproxy.h"

void KelvaneCanvasScene::setSmoothTransform(bool smooth)
{
    for (ObjectGraphicsProxy* item : objectProxies())
        item->setTransformationMode(smooth ? Qt::SmoothTransformation : Qt::FastTransformation);
    KelvaneGraphicsView* shown = view();
    if (!shown)
        return;
    shown->setSmoothing(smooth);
    // A null rectangle means the whole scene; all layers include the background the view caches.
    invalidate(QRectF(), QGraphicsScene::AllLayers);
    shown->viewport()->update();
}

void KelvaneCanvasScene::previewZ(QString objName, int row, bool)
{
    if (EntityInstance* current = entityInstance(-1))
        current->previewZ(objName, row);
}
