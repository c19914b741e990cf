/*
 * Turns document signals into updates of the main scene. SceneListener::listen makes one listener,
 * which follows the registered documents and then each one added later. SceneListener::follow ties
 * a document's signals to the small functions of this file. Apart from forget, these are not told
 * which document spoke: they act on EditorContext::mainScene or its main instance as found when
 * the signal arrives, and do nothing if it is missing.
 */
#include "canvas/scenelistener.h"

#include "canvas/editorcontext.h"
#include "canvas/entityinstance.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/objectgraphicsproxy.h"
#include "canvas/transformcontrolitemgroup.h"
#include "canvas/windowaccess.h"
#include "document/documentregistry.h"
#include "document/kelxdata.h"
#include "model/animation.h"
#include "model/kelvanesettings.h"
#include "model/object.h"
#include "model/timeline.h"

namespace {

// Poses an item again from its keys.
void refreshItem(ObjectGraphicsProxy* item)
{
    if (item)
        item->refresh(nullptr, nullptr, false, true, false, nullptr, 0.0, false, nullptr);
}

void refreshScene(bool refreshTransformBox, bool chooseAnimation, bool reloadImages, bool quiet)
{
    if (KelvaneCanvasScene* scene = EditorContext::mainScene)
        scene->refresh(refreshTransformBox, chooseAnimation, reloadImages, quiet);
}

void refreshSceneAndTransformBox()
{
    KelvaneCanvasScene* scene = EditorContext::mainScene;
    if (!scene)
        return;
    // The items are posed first, because the transform box is then fitted around their new places.
    scene->refresh(false, false, false, false);
    if (TransformControlItemGroup* box = scene->transformBox()) {
        box->setIdentityState(box->currentItem(), true);
        box->setBoxToChildren(true);
    }
}

void refreshAll()
{
    if (KelvaneCanvasScene* scene = EditorContext::mainScene)
        scene->emitRefreshAll();
}

void refreshObjectForm()
{
    KelvaneCanvasScene* scene = EditorContext::mainScene;
    if (scene && scene->transformBox())
        scene->transformBox()->refreshObjectForm();
}

void refreshTimelineItem(Timeline* timeline)
{
    // A main instance is taken to imply a main scene, so mainScene is not tested here, nor in
    // sweepUnusedItems.
    EntityInstance* instance = EditorContext::mainInstance();
    if (timeline && instance)
        refreshItem(EditorContext::mainScene->timelineProxy(timeline, instance));
}

void refreshObjectItem(int objectId)
{
    if (EntityInstance* instance = EditorContext::mainInstance())
        refreshItem(instance->proxyFromObjectId(objectId));
}

void resetMainInstanceAnimation()
{
    // Sets the animation the instance already has, so that it takes in the changed structure.
    if (EntityInstance* instance = EditorContext::mainInstance())
        instance->setCurrentAnimation(instance->animation(), KelvaneSettings::updateStamp());
}

void reindexTimelineItems()
{
    if (KelvaneCanvasScene* scene = EditorContext::mainScene)
        scene->reindexTimelinesForProxys();
}

void addLastTimelineItem(Animation* animation)
{
    EntityInstance* instance = EditorContext::mainInstance();
    // A timeline added to an animation that is not on show needs no item.
    if (!animation || !instance || instance->animation() != animation)
        return;
    // Index -1 asks for the last timeline, so this relies on the signal coming after the timeline
    // was appended at the end.
    Timeline* last = animation->timeline(-1);
    Object* object = last ? last->object() : nullptr;
    // A sound has nothing to draw and gets no item. A timeline without an object still gets one.
    if (!last || (object && object->isSound()))
        return;
    instance->addTimelineSprite(last, -1);
    // The new item is posed from its keys at once instead of waiting for the next scene refresh.
    refreshItem(instance->timelineProxy(last));
}

void removeTimelineItem(Animation* animation, Timeline* timeline)
{
    // Runs while the timeline still exists, as the pointer is needed to find its item.
    // sweepUnusedItems follows once the timeline is gone.
    EntityInstance* instance = EditorContext::mainInstance();
    if (instance && instance->animation() == animation)
        instance->removeTimelineSprite(timeline);
}

void sweepUnusedItems()
{
    if (EditorContext::mainInstance())
        EditorContext::mainScene->clearUnusedProxys();
}

void forget(KelxData* document)
{
    // The canvas lets go of its instances before the entities they show go.
    KelvaneCanvasScene* scene = EditorContext::mainScene;
    // Another document's instances stay on the canvas, but the timeline rows are reset for
    // whichever document is cleared.
    if (scene && scene->model() == document)
        scene->clearEntityInstances();
    if (EditorContext::windowAccess)
        EditorContext::windowAccess->resetTimelineRows(document);
}

}


void SceneListener::listen()
{
    // Never destroyed, so a document announcing itself during shutdown still finds it.
    static SceneListener* listener = nullptr;
    // A second listener would run each update twice.
    if (listener)
        return;
    listener = new SceneListener;
    DocumentRegistry& registry = DocumentRegistry::instance();
    // documentAdded tells only of later documents, so those already registered are followed here.
    for (KelxData* document : registry.documents())
        listener->follow(document);
    connect(&registry, &DocumentRegistry::documentAdded, listener, &SceneListener::follow);
}

void SceneListener::follow(KelxData* document)
{
    if (!document)
        return;
    // Passing this as the context ends a connection when either the document or the listener goes.
    // Following the same document twice would double the calls.
    connect(document, &KelxData::sceneChanged, this, &refreshScene);
    connect(document, &KelxData::sceneAndSelectionChanged, this, &refreshSceneAndTransformBox);
    connect(document, &KelxData::allViewsChanged, this, &refreshAll);
    connect(document, &KelxData::objectPropertiesChanged, this, &refreshObjectForm);
    connect(document, &KelxData::timelineItemChanged, this, &refreshTimelineItem);
    connect(document, &KelxData::objectItemChanged, this, &refreshObjectItem);
    connect(document, &KelxData::instanceStructureChanged, this, &resetMainInstanceAnimation);
    connect(document, &KelxData::timelinesReindexed, this, &reindexTimelineItems);
    connect(document, &KelxData::timelineAppended, this, &addLastTimelineItem);
    connect(document, &KelxData::timelineAboutToBeRemoved, this, &removeTimelineItem);
    connect(document, &KelxData::timelineRemoved, this, &sweepUnusedItems);
    // The lambda hands forget the document, which it compares with the scene's model. The captured
    // pointer cannot outlive its use, as the connection ends with the document.
    connect(document, &KelxData::aboutToClear, this, [document]() { forget(document); });
}
