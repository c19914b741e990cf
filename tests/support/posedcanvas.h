#ifndef POSEDCANVAS_H
#define POSEDCANVAS_H

#include "canvas/entityinstance.h"
#include "canvas/kelvanecanvasscene.h"
#include "model/kelvanesettings.h"
#include "support/modelfixture.h"

// A fixture document on the main canvas with its one animation posed by the
// current instance; the main scene is cleared when it ends.
struct PosedCanvas
{
    PosedCanvas()
    {
        KelvaneSettings::mainScene = &scene;
        scene.setModel(&fixture.document);
    }
    ~PosedCanvas() { KelvaneSettings::mainScene = nullptr; }

    EntityInstance* show()
    {
        instance = scene.appendEntityInstance(new EntityInstance);
        instance->setup(fixture.entity, fixture.animation, nullptr);
        return instance;
    }
    // Each pose is the newest request.
    void poseAt(int time, bool updateOnions = false)
    {
        KelvaneSettings::lastUpdateTime = KelvaneSettings::updateStamp().addMSecs(++stampOffset);
        instance->setCurrentTime(time, false, false, updateOnions, false, KelvaneSettings::lastUpdateTime);
    }
    ObjectGraphicsProxy* item(Object* object) const { return instance->timelineProxy(object); }

    ModelFixture fixture;
    KelvaneCanvasScene scene;
    EntityInstance* instance = nullptr;
    int stampOffset = 0;
};

#endif
