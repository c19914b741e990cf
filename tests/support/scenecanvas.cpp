/*
 * Puts a fixture document on a scene installed as the main one, sharing one undo stack, and poses
 * an instance of its animation. An instance must be added before setTime or poseAt, which
 * dereference it.
 */
#include "support/scenecanvas.h"

#include <QTime>

#include "canvas/editorcontext.h"
#include "canvas/entityinstance.h"
#include "model/kelvanesettings.h"

SceneCanvas::SceneCanvas(int length, bool looping) : fixture(&stack, length, looping)
{
    EditorContext::mainScene = &scene;
    scene.setModel(&fixture.document);
    scene.setUndoStack(&stack);
}

SceneCanvas::~SceneCanvas()
{
    // Empties the stack while the main scene is still set.
    stack.clear();
    EditorContext::mainScene = nullptr;
}

EntityInstance* SceneCanvas::addInstance()
{
    // After a second call, times and lookups go to the newer instance.
    instance = scene.appendEntityInstance(new EntityInstance);
    instance->setup(fixture.entity, fixture.animation, nullptr);
    return instance;
}

EntityInstance* SceneCanvas::show(int time)
{
    addInstance();
    setTime(time);
    return instance;
}

void SceneCanvas::setTime(int time)
{
    instance->setCurrentTime(time, false, false, false, false, KelvaneSettings::updateStamp().addMSecs(++stamp));
}

void SceneCanvas::poseAt(int time, bool updateOnions)
{
    // Unlike setTime, also records the stamp globally, so the request and lastUpdateTime match
    // exactly.
    KelvaneSettings::lastUpdateTime = KelvaneSettings::updateStamp().addMSecs(++stamp);
    instance->setCurrentTime(time, false, false, updateOnions, false, KelvaneSettings::lastUpdateTime);
}

ObjectGraphicsProxy* SceneCanvas::item(Object* object) const
{
    return instance ? instance->timelineProxy(object) : nullptr;
}
