#include "canvas/kelvanecanvasscene.h"

#include <QAction>

#include "canvas/entityinstance.h"
#include "canvas/objectgraphicsproxy.h"
#include "canvas/transformcontrolitemgroup.h"
#include "model/entity.h"
#include "model/kelvanesettings.h"
#include "model/objectref.h"
#include "model/timeline.h"

KelvaneCanvasScene::KelvaneCanvasScene(QObject* parent)
    : QGraphicsScene(parent), transformControl(new TransformControlItemGroup)
{
}

KelvaneCanvasScene::~KelvaneCanvasScene()
{
    // The instances delete their items while the scene still knows them.
    instanceCollection.clearAllLinksAndChildren();
    for (ObjectGraphicsProxy* item : objectProxies()) {
        removeItem(item);
        delete item;
    }
    delete transformControl;
    transformControl = nullptr;
}

KelxData* KelvaneCanvasScene::model() const
{
    return kelx ? kelx : KelvaneSettings::mainKelx();
}

EntityInstance* KelvaneCanvasScene::entityInstance(int index) const
{
    return instanceCollection.entityInstance(index);
}

EntityInstance* KelvaneCanvasScene::appendEntityInstance(EntityInstance* instance)
{
    return instanceCollection.appendEntityInstance(instance);
}

void KelvaneCanvasScene::refresh(bool refreshTransformBox, bool chooseAnimation, bool proxyFlag, bool quiet)
{
    Q_UNUSED(refreshTransformBox);
    EntityInstance* current = entityInstance(-1);
    if (!current)
        return;
    if (chooseAnimation && !current->animation()) {
        if (Entity* owner = current->entity())
            current->setCurrentAnimation(owner->animation(-1), QTime::currentTime());
    }
    KelvaneSettings::lastUpdateTime = QTime::currentTime();
    current->refresh(false, false, quiet, true, KelvaneSettings::lastUpdateTime, proxyFlag,
                     EntityInstance::identityInfo(), nullptr, 0.0, false, nullptr);
}

void KelvaneCanvasScene::clearEntityInstances()
{
    instanceCollection.clearAllLinksAndChildren();
    // The instances delete their own items; whatever a current one would still hold goes too.
    while (EntityInstance* current = entityInstance(-1)) {
        ObjectGraphicsProxy* first = current->timelineProxyFromIndex(0);
        if (!first)
            break;
        current->deleteTimelineSprite(first);
    }
}

void KelvaneCanvasScene::reset()
{
    instanceCollection.clearAllLinksAndChildren();
    clearUnusedProxys();
}

void KelvaneCanvasScene::reindexTimelinesForProxys()
{
    for (int i = 0; i < instanceCollection.entityInstanceCount(); ++i) {
        if (EntityInstance* instance = instanceCollection.entityInstance(i))
            instance->reindexSavedLines();
    }
}

void KelvaneCanvasScene::emitRefreshAll()
{
    emit refreshAll();
}

void KelvaneCanvasScene::emitRefreshedInstances(EntityInstance* instance)
{
    emit refreshedEntityInstance(instance);
}

QList<ObjectGraphicsProxy*> KelvaneCanvasScene::objectProxies() const
{
    QList<ObjectGraphicsProxy*> found;
    const QList<QGraphicsItem*> all = items(Qt::AscendingOrder);
    for (QGraphicsItem* item : all) {
        if (item->type() == ObjectGraphicsProxy::Type)
            found.append(static_cast<ObjectGraphicsProxy*>(item));
    }
    return found;
}

ObjectGraphicsProxy* KelvaneCanvasScene::timelineProxy(Timeline* timeline, EntityInstance* instance) const
{
    if (!timeline)
        return nullptr;
    EntityInstance* owner = instance ? instance : entityInstance(-1);
    return owner ? owner->timelineProxy(timeline) : nullptr;
}

ObjectGraphicsProxy* KelvaneCanvasScene::objectIdProxy(int objectId, EntityInstance* instance) const
{
    EntityInstance* owner = instance ? instance : entityInstance(-1);
    return owner ? owner->proxyFromObjectId(objectId) : nullptr;
}

ObjectGraphicsProxy* KelvaneCanvasScene::refProxy(ObjectRef* ref, EntityInstance* instance) const
{
    return ref ? objectIdProxy(ref->objectId(), instance) : nullptr;
}

ObjectGraphicsProxy* KelvaneCanvasScene::idProxy(unsigned int id) const
{
    for (ObjectGraphicsProxy* item : objectProxies()) {
        if (item->uniqueId() == id)
            return item;
    }
    return nullptr;
}

void KelvaneCanvasScene::clearUnusedProxys()
{
    const QList<ObjectGraphicsProxy*> all = objectProxies();
    for (ObjectGraphicsProxy* item : all)
        item->unclaimed = true;
    for (int i = 0; i < instanceCollection.entityInstanceCount(); ++i) {
        if (EntityInstance* instance = instanceCollection.entityInstance(i))
            instance->clearUnusedProxys();
    }
    for (ObjectGraphicsProxy* item : all) {
        if (!item->unclaimed || item == spawnPreview || item == dragPreview)
            continue;
        // An item its instance let go of (removeTimelineSprite) is deleted here.
        EntityInstance* owner = item->entityInstance();
        if (!owner || owner->deleteTimelineSprite(item) < 0) {
            removeItem(item);
            delete item;
        }
    }
}

void KelvaneCanvasScene::forgetProxy(ObjectGraphicsProxy* item)
{
    if (!item)
        return;
    ObjectGraphicsProxy** pointers[] = {&spawnPreview, &dragPreview, &hoveredProxy, &boneParentingProxy,
                                        &popupProxy, &subEntityFormTarget, &skinModeProxy, &boneHandleProxy};
    for (ObjectGraphicsProxy** pointer : pointers) {
        if (*pointer == item)
            *pointer = nullptr;
    }
    ikChain.removeAll(item);
    if (transformControl)
        transformControl->removeChild(item);
    for (ObjectGraphicsProxy* other : objectProxies()) {
        if (other->forwardProxy == item)
            other->forwardProxy = nullptr;
    }
}

void KelvaneCanvasScene::setZoom(double zoom)
{
    if (!(zoom > 0.0) || !std::isfinite(zoom))
        return;
    zoomFactor = zoom;
    for (ObjectGraphicsProxy* item : objectProxies()) {
        if (item->isPoint())
            item->setScale(1.0 / zoom);
    }
}

bool KelvaneCanvasScene::showBones() const
{
    QAction* action = KelvaneSettings::windowAction(QStringLiteral("actionShow_Bones"));
    return !action || action->isChecked();
}

bool KelvaneCanvasScene::showSprites() const
{
    QAction* action = KelvaneSettings::windowAction(QStringLiteral("actionShow_Sprites"));
    return !action || action->isChecked();
}
