#ifndef SCENECANVAS_H
#define SCENECANVAS_H

#include <QByteArray>
#include <QStringList>
#include <QUndoStack>

#include "canvas/kelvanecanvasscene.h"
#include "support/modelfixture.h"

class EntityInstance;
class ObjectGraphicsProxy;

// A fixture document on the main canvas scene, with one undo stack for both;
// restores the main scene when it ends.
struct SceneCanvas
{
    explicit SceneCanvas(int length = 1000, bool looping = false);
    ~SceneCanvas();
    SceneCanvas(const SceneCanvas&) = delete;
    SceneCanvas& operator=(const SceneCanvas&) = delete;

    // A new current instance of the animation, not posed yet.
    EntityInstance* addInstance();
    // A new current instance of the animation, posed at the time.
    EntityInstance* show(int time = 0);
    // Poses the current instance at the time, with a request newer than the last.
    void setTime(int time);
    // The same as the canvas's newest request (KelvaneSettings::lastUpdateTime), onion skins too if asked.
    void poseAt(int time, bool updateOnions = false);
    ObjectGraphicsProxy* item(Object* object) const;
    QByteArray saved() { return fixture.saved(); }
    QStringList undoTexts() const { return ::undoTexts(stack); }

    QUndoStack stack;
    ModelFixture fixture;
    KelvaneCanvasScene scene;
    EntityInstance* instance = nullptr;
    int stamp = 0;
};

#endif
