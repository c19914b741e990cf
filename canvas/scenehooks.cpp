/*
 * Answers questions about the canvas and the palette from EditorContext as it stands at the moment
 * of the call. Nothing is cached here, so an answer can change as soon as the scene, palette or
 * main instance does. Queries that find no palette, scene or instance give false, null, 0 or an
 * empty list, while the two bake writers report true without a scene. Installing the answers also
 * starts SceneListener, which carries changes the other way, from the documents to the scene.
 */
#include "canvas/scenehooks.h"

#include "canvas/canvasitems.h"
#include "canvas/editorcontext.h"
#include "canvas/entityinstance.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/objectgraphicsproxy.h"
#include "canvas/scenelistener.h"
#include "document/kelxdata.h"
#include "model/kelvanesettings.h"
#include "model/objectref.h"
#include "model/timeline.h"
#include "canvas/canvasposesampler.h"
#include "panels/palettedockwidget.h"

void SceneHooks::installUnlessPresent()
{
    // Never destroyed, so a call during shutdown still finds it.
    static SceneHooks* const hooks = new SceneHooks;
    // Answers installed earlier stay in force, and the object made above then goes unused.
    // Listening starts in both cases.
    if (!EditorQueries::isInstalled())
        EditorQueries::install(hooks);
    SceneListener::listen();
}

bool SceneHooks::boneEquipped()
{
    return EditorContext::palette ? EditorContext::palette->boneEquipped() : false;
}

bool SceneHooks::boxEquipped()
{
    return EditorContext::palette ? EditorContext::palette->boxEquipped() : false;
}

bool SceneHooks::pointEquipped()
{
    return EditorContext::palette ? EditorContext::palette->pointEquipped() : false;
}

QObject* SceneHooks::canvas()
{
    return EditorContext::mainScene;
}

bool SceneHooks::hasMainInstance()
{
    return CanvasPoseSampler().hasInstance();
}

Entity* SceneHooks::currentMainEntity()
{
    EntityInstance* instance = EditorContext::mainInstance();
    return instance ? instance->entity() : nullptr;
}

Animation* SceneHooks::mainInstanceAnimation()
{
    EntityInstance* instance = EditorContext::mainInstance();
    return instance ? instance->animation() : nullptr;
}

void SceneHooks::setMainInstanceAnimation(Animation* animation)
{
    CanvasPoseSampler().setCurrentAnimation(animation);
}

int SceneHooks::mainCurrentTime()
{
    // A result of 0 can mean an instance standing at time 0 or no main instance.
    EntityInstance* instance = EditorContext::mainInstance();
    return instance ? instance->currentTime(false) : 0;
}

void SceneHooks::setCurrentTime(int time, bool refreshTimelines)
{
    EntityInstance* instance = EditorContext::mainInstance();
    if (!instance)
        return;
    // The instance moves before the refresh is announced, so whatever redraws the timelines reads
    // the new time.
    instance->setCurrentTime(time);
    KelxData* document = KelvaneSettings::mainKelx();
    if (refreshTimelines && document)
        document->emitRefreshTimelines();
}

QVector<File*> SceneHooks::shownSpriteFiles()
{
    QVector<File*> files;
    EntityInstance* instance = EditorContext::mainInstance();
    // The null test sits in the loop condition, so without an instance the list comes back empty.
    for (int i = 0; instance && i < instance->timelineProxyCount(); ++i) {
        ObjectGraphicsProxy* item = instance->timelineProxyFromIndex(i);
        if (!item || !item->isSprite(nullptr))
            continue;
        File* file = item->currentKey().fileInfo().file(true);
        // Two sprites showing the same file give one entry, at the place of the first.
        if (file && !files.contains(file))
            files.append(file);
    }
    return files;
}

bool SceneHooks::isRefSelected(const ObjectRef* ref)
{
    KelvaneCanvasScene* scene = EditorContext::mainScene;
    ObjectGraphicsProxy* item = scene ? scene->refProxy(const_cast<ObjectRef*>(ref), nullptr) : nullptr;
    return item && item->isSelected();
}

bool SceneHooks::isTimelineSelected(Timeline* timeline)
{
    // A timeline outside a document counts as not selected. The search runs in the main scene,
    // whereas Timeline::isSelectedInScene asks the document's own scene.
    KelxData* document = timeline ? timeline->model() : nullptr;
    KelvaneCanvasScene* scene = document ? EditorContext::mainScene : nullptr;
    ObjectGraphicsProxy* item = scene ? scene->timelineProxy(timeline, nullptr) : nullptr;
    return item && item->isSelected();
}

bool SceneHooks::parentOverride(const ObjectRef* ref, ObjectRef** bone)
{
    KelvaneCanvasScene* scene = EditorContext::mainScene;
    // The result says whether an override applies to this reference. On false, *bone is left
    // untouched.
    if (!scene || scene->parentOverrideRef != ref)
        return false;
    *bone = scene->parentOverrideBone;
    return true;
}

bool SceneHooks::shownInfo(const ObjectRef* ref, DisplayInfo* info)
{
    const ObjectGraphicsProxy* item = CanvasItems::refItem(ref);
    // On false, *info keeps what the caller put there.
    if (!item)
        return false;
    *info = item->currentInfo;
    return true;
}

bool SceneHooks::writeBakedFrames(QXmlStreamWriter* writer, QVector<int>* objectIds, BakeTurns* turns, int depth)
{
    KelvaneCanvasScene* scene = EditorContext::mainScene;
    // Having no scene counts as success with nothing written, so false is left to mean that the
    // scene's writer failed.
    return !scene || scene->writeSceneAsBakedZOrder(writer, objectIds, turns, depth);
}

bool SceneHooks::writeBakedJsonFrames(JsonStreamWriter* out, QVector<int>* objectIds, BakeTurns* turns)
{
    KelvaneCanvasScene* scene = EditorContext::mainScene;
    return !scene || scene->writeSceneAsBakedJsonZOrder(out, objectIds, turns);
}
