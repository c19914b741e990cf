#include "canvas/kelvanecanvasscene.h"

KelvaneCanvasScene::KelvaneCanvasScene(QObject* parent) : QGraphicsScene(parent) {}

EntityInstance* KelvaneCanvasScene::entityInstance(int index) const
{
    if (index == -1)
        return instances.isEmpty() ? nullptr : instances.last();
    return index >= 0 && index < instances.size() ? instances.at(index) : nullptr;
}

void KelvaneCanvasScene::refresh(bool refreshTransformBox, bool, bool, bool)
{
    Q_UNUSED(refreshTransformBox);
}

ObjectGraphicsProxy* KelvaneCanvasScene::timelineProxy(Timeline* timeline, EntityInstance* instance) const
{
    Q_UNUSED(timeline);
    Q_UNUSED(instance);
    return nullptr;
}

ObjectGraphicsProxy* KelvaneCanvasScene::objectIdProxy(int objectId, EntityInstance* instance) const
{
    Q_UNUSED(objectId);
    Q_UNUSED(instance);
    return nullptr;
}

ObjectGraphicsProxy* KelvaneCanvasScene::refProxy(ObjectRef* ref, EntityInstance* instance) const
{
    Q_UNUSED(ref);
    Q_UNUSED(instance);
    return nullptr;
}

void KelvaneCanvasScene::emitRefreshAll()
{
    emit refreshAll();
}

void KelvaneCanvasScene::appendEntityInstance(EntityInstance* instance)
{
    if (instance)
        instances.append(instance);
}
