#include "canvas/kelvanecanvasscene.h"

KelvaneCanvasScene::KelvaneCanvasScene(QObject* parent) : QGraphicsScene(parent) {}

EntityInstance* KelvaneCanvasScene::entityInstance(int index) const
{
    Q_UNUSED(index);
    return nullptr;
}

void KelvaneCanvasScene::refresh(bool refreshTransformBox, bool, bool, bool)
{
    Q_UNUSED(refreshTransformBox);
}

void KelvaneCanvasScene::emitRefreshAll()
{
    emit refreshAll();
}
