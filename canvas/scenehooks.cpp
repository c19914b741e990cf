#include "canvas/scenehooks.h"

#include "canvas/entityinstance.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/objectgraphicsproxy.h"
#include "canvas/onionskinentityinstance.h"
#include "canvas/scenecopy.h"
#include "canvas/subentityinstance.h"
#include "canvas/transformcontrolitemgroup.h"
#include "document/kelxdata.h"
#include "model/animation.h"
#include "model/kelvanesettings.h"
#include "model/object.h"
#include "model/objectref.h"
#include "model/timeline.h"
#include "panels/palettedockwidget.h"

namespace {

template <typename T>
T* castIf(const KelvaneModelItem* item, int type)
{
    return item && item->kelvaneItemType() == type ? static_cast<T*>(const_cast<KelvaneModelItem*>(item)) : nullptr;
}

}

void SceneHooks::installUnlessPresent()
{
    // Never destroyed, so a call during shutdown still finds it.
    static SceneHooks* const hooks = new SceneHooks;
    if (!EditorHooks::isInstalled())
        EditorHooks::install(hooks);
}

bool SceneHooks::boneEquipped()
{
    return KelvaneSettings::palette ? KelvaneSettings::palette->boneEquipped() : false;
}

bool SceneHooks::boxEquipped()
{
    return KelvaneSettings::palette ? KelvaneSettings::palette->boxEquipped() : false;
}

bool SceneHooks::pointEquipped()
{
    return KelvaneSettings::palette ? KelvaneSettings::palette->pointEquipped() : false;
}

EntityInstance* SceneHooks::mainInstance()
{
    KelvaneCanvasScene* scene = KelvaneSettings::mainScene;
    return scene ? scene->entityInstance(-1) : nullptr;
}

Entity* SceneHooks::currentMainEntity()
{
    EntityInstance* instance = mainInstance();
    return instance ? instance->entity() : nullptr;
}

int SceneHooks::mainCurrentTime()
{
    EntityInstance* instance = mainInstance();
    return instance ? instance->currentTime(false) : 0;
}

void SceneHooks::setCurrentTime(int time, bool refreshTimelines)
{
    EntityInstance* instance = mainInstance();
    if (!instance)
        return;
    instance->setCurrentTime(time);
    KelxData* document = KelvaneSettings::mainKelx();
    if (refreshTimelines && document)
        document->emitRefreshTimelines();
}

void SceneHooks::refreshScene(bool refreshTransformBox, bool chooseAnimation, bool reloadImages, bool quiet)
{
    if (KelvaneCanvasScene* scene = KelvaneSettings::mainScene)
        scene->refresh(refreshTransformBox, chooseAnimation, reloadImages, quiet);
}

void SceneHooks::refreshObjectForm()
{
    KelvaneCanvasScene* scene = KelvaneSettings::mainScene;
    if (scene && scene->transformBox())
        scene->transformBox()->refreshObjectForm();
}

void SceneHooks::refreshTimelineItem(Timeline* timeline)
{
    EntityInstance* instance = mainInstance();
    KelvaneCanvasScene* scene = KelvaneSettings::mainScene;
    if (!timeline || !instance || !scene)
        return;
    if (ObjectGraphicsProxy* item = scene->timelineProxy(timeline, instance))
        item->refresh(nullptr, nullptr, false, true, false, nullptr, 0.0, false, nullptr);
}

void SceneHooks::resetMainInstanceAnimation()
{
    if (EntityInstance* instance = mainInstance())
        instance->setCurrentAnimation(instance->animation(), KelvaneSettings::updateStamp());
}

void SceneHooks::clearEntityInstances(KelxData* document)
{
    KelvaneCanvasScene* scene = KelvaneSettings::mainScene;
    if (scene && document && scene->model() == document)
        scene->clearEntityInstances();
}

void SceneHooks::reindexTimelineItems()
{
    if (KelvaneCanvasScene* scene = KelvaneSettings::mainScene)
        scene->reindexTimelinesForProxys();
}

void SceneHooks::addLastTimelineItem(Animation* animation)
{
    EntityInstance* instance = mainInstance();
    if (!animation || !instance || instance->animation() != animation)
        return;
    Timeline* last = animation->timeline(-1);
    Object* object = last ? last->object() : nullptr;
    if (!last || (object && object->isSound()))
        return;
    instance->addTimelineSprite(last, -1);
    if (ObjectGraphicsProxy* item = instance->timelineProxy(last))
        item->refresh(nullptr, nullptr, false, true, false, nullptr, 0.0, false, nullptr);
}

void SceneHooks::removeTimelineItem(Animation* animation, Timeline* timeline)
{
    EntityInstance* instance = mainInstance();
    if (instance && instance->animation() == animation)
        instance->removeTimelineSprite(timeline);
}

void SceneHooks::sweepUnusedItems()
{
    if (mainInstance() && KelvaneSettings::mainScene)
        KelvaneSettings::mainScene->clearUnusedProxys();
}

QVector<File*> SceneHooks::shownSpriteFiles()
{
    QVector<File*> files;
    EntityInstance* instance = mainInstance();
    for (int i = 0; instance && i < instance->timelineProxyCount(); ++i) {
        ObjectGraphicsProxy* item = instance->timelineProxyFromIndex(i);
        if (!item || !item->isSprite(nullptr))
            continue;
        File* file = item->currentKey().fileInfo().file(true);
        if (file && !files.contains(file))
            files.append(file);
    }
    return files;
}

EntityInstance* SceneHooks::entityInstanceOf(const KelvaneModelItem* item, bool plainInstancesOnly)
{
    if (EntityInstance* plain = castIf<EntityInstance>(item, KelvaneModelItem::EntityInstanceItem))
        return plain;
    if (plainInstancesOnly)
        return nullptr;
    if (OnionSkinEntityInstance* onionSkin = onionSkinEntityInstanceOf(item))
        return onionSkin;
    if (SubEntityInstance* sub = subEntityInstanceOf(item))
        return sub;
    return nullptr;
}

OnionSkinEntityInstance* SceneHooks::onionSkinEntityInstanceOf(const KelvaneModelItem* item)
{
    return castIf<OnionSkinEntityInstance>(item, KelvaneModelItem::OnionSkinEntityInstanceItem);
}

SubEntityInstance* SceneHooks::subEntityInstanceOf(const KelvaneModelItem* item)
{
    return castIf<SubEntityInstance>(item, KelvaneModelItem::SubEntityInstanceItem);
}

ObjectGraphicsProxy* SceneHooks::graphicsProxyOf(const KelvaneModelItem* item)
{
    return castIf<ObjectGraphicsProxy>(item, KelvaneModelItem::ObjectGraphicsProxyItem);
}

KelvaneModelItem* SceneHooks::modelItemOf(EntityInstance* instance)
{
    return instance;
}

ObjectGraphicsProxy* SceneHooks::proxyFromObjectId(EntityInstance* instance, int objectId)
{
    return instance ? instance->proxyFromObjectId(objectId) : nullptr;
}

void SceneHooks::refreshItem(ObjectGraphicsProxy* item)
{
    if (item)
        item->refresh(nullptr, nullptr, false, true, false, nullptr, 0.0, false, nullptr);
}

void SceneHooks::refreshSceneAndTransformBox(KelvaneCanvasScene* scene)
{
    if (!scene)
        return;
    scene->refresh(false, false, false, false);
    TransformControlItemGroup* box = scene->transformBox();
    if (box) {
        box->setIdentityState(box->currentItem(), true);
        box->setBoxToChildren(true);
    }
}

void SceneHooks::emitRefreshAll(KelvaneCanvasScene* scene)
{
    if (scene)
        scene->emitRefreshAll();
}

ObjectGraphicsProxy* SceneHooks::objectIdProxy(int objectId)
{
    KelvaneCanvasScene* scene = KelvaneSettings::mainScene;
    return scene ? scene->objectIdProxy(objectId, nullptr) : nullptr;
}

bool SceneHooks::isRefSelected(const ObjectRef* ref)
{
    KelvaneCanvasScene* scene = KelvaneSettings::mainScene;
    ObjectGraphicsProxy* item = scene ? scene->refProxy(const_cast<ObjectRef*>(ref), nullptr) : nullptr;
    return item && item->isSelected();
}

bool SceneHooks::isTimelineSelected(Timeline* timeline)
{
    KelxData* document = timeline ? timeline->model() : nullptr;
    KelvaneCanvasScene* scene = document ? document->scene() : nullptr;
    ObjectGraphicsProxy* item = scene ? scene->timelineProxy(timeline, nullptr) : nullptr;
    return item && item->isSelected();
}

bool SceneHooks::parentOverride(const ObjectRef* ref, ObjectRef** bone)
{
    KelvaneCanvasScene* scene = KelvaneSettings::mainScene;
    if (!scene || scene->parentOverrideRef != ref)
        return false;
    *bone = scene->parentOverrideBone;
    return true;
}

bool SceneHooks::shownInfo(const ObjectRef* ref, DisplayInfo* info)
{
    const ObjectGraphicsProxy* item = ref ? ref->sceneProxy() : nullptr;
    if (!item)
        return false;
    *info = item->currentInfo;
    return true;
}

QPolygonF SceneHooks::cornersInParentBone(ObjectGraphicsProxy* item)
{
    QPolygonF corners = item->mapToScene(item->boundingRect());
    if (ObjectGraphicsProxy* bone = item->parentProxy(nullptr, true))
        corners = bone->mapFromScene(corners);
    return corners;
}

QGraphicsItem* SceneHooks::graphicsItem(ObjectGraphicsProxy* item)
{
    return item;
}

double SceneHooks::itemAlpha(const QGraphicsItem* item)
{
    if (const ObjectGraphicsProxy* proxy = qgraphicsitem_cast<const ObjectGraphicsProxy*>(item))
        return proxy->spriteAlpha();
    return EditorHooks::itemAlpha(item);
}

void SceneHooks::applyToItem(const DisplayInfo& info, ObjectGraphicsProxy& item, double alphaFactor)
{
    item.setPos(info.x(), info.y());
    QTransform transform;
    transform.rotate(info.angle());
    transform.scale(info.scaleX(), info.scaleY());
    item.setTransform(transform);
    item.setSpriteAlpha(alphaFactor * info.alpha());
    const QPixmap pixmap = item.pixmap();
    const QPointF pivot = info.pivot(true);
    item.setOffset(-pixmap.width() * pivot.x(), -pixmap.height() * pivot.y());
}

void SceneHooks::appendSceneAsMainlineKey(Copy* copy, int mode)
{
    SceneCopy::appendSceneAsMainlineKey(copy, mode);
}

void SceneHooks::copySceneKeys(Copy* copy, const QVector<MainlineKey*>& mainlineKeys,
                               const QVector<TimelineKey*>& timelineKeys)
{
    SceneCopy::copyKeys(copy, mainlineKeys, timelineKeys);
}

Animation* SceneHooks::mainInstanceAnimation()
{
    EntityInstance* instance = mainInstance();
    return instance ? instance->animation() : nullptr;
}

void SceneHooks::setMainInstanceAnimation(Animation* animation)
{
    if (EntityInstance* instance = mainInstance())
        instance->setCurrentAnimation(animation, KelvaneSettings::updateStamp());
}

void SceneHooks::writeBakedFrames(QXmlStreamWriter* writer, QVector<int>* objectIds, TwoLevelProgress* progress,
                                  int depth)
{
    if (KelvaneCanvasScene* scene = KelvaneSettings::mainScene)
        scene->writeSceneAsBakedZOrder(writer, objectIds, progress, depth);
}

void SceneHooks::writeBakedJsonFrames(QMap<QString, QVariant>* animation, QVector<int>* objectIds,
                                      TwoLevelProgress* progress)
{
    if (KelvaneCanvasScene* scene = KelvaneSettings::mainScene)
        scene->writeSceneAsBakedJsonZOrder(animation, objectIds, progress);
}
