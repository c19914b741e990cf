#ifndef SCENEHOOKS_H
#define SCENEHOOKS_H

#include "model/editorhooks.h"

// The editor's answers to the data floors about the canvas scene
// (KelvaneSettings::mainScene) and the palette (KelvaneSettings::palette).
class SceneHooks : public EditorHooks
{
public:
    // Installs the scene's answers unless hooks are installed already.
    static void installUnlessPresent();

    bool boneEquipped() override;
    bool boxEquipped() override;
    bool pointEquipped() override;

    EntityInstance* mainInstance() override;
    Entity* currentMainEntity() override;
    int mainCurrentTime() override;
    void setCurrentTime(int time, bool refreshTimelines) override;
    void refreshScene(bool refreshTransformBox, bool chooseAnimation, bool reloadImages, bool quiet) override;
    void refreshObjectForm() override;
    void refreshTimelineItem(Timeline* timeline) override;
    void resetMainInstanceAnimation() override;
    void clearEntityInstances(KelxData* document) override;
    void reindexTimelineItems() override;
    void addLastTimelineItem(Animation* animation) override;
    void removeTimelineItem(Animation* animation, Timeline* timeline) override;
    void sweepUnusedItems() override;
    QVector<File*> shownSpriteFiles() override;

    EntityInstance* entityInstanceOf(const KelvaneModelItem* item, bool plainInstancesOnly) override;
    OnionSkinEntityInstance* onionSkinEntityInstanceOf(const KelvaneModelItem* item) override;
    SubEntityInstance* subEntityInstanceOf(const KelvaneModelItem* item) override;
    ObjectGraphicsProxy* graphicsProxyOf(const KelvaneModelItem* item) override;
    KelvaneModelItem* modelItemOf(EntityInstance* instance) override;
    ObjectGraphicsProxy* proxyFromObjectId(EntityInstance* instance, int objectId) override;
    void refreshItem(ObjectGraphicsProxy* item) override;
    void refreshSceneAndTransformBox(KelvaneCanvasScene* scene) override;
    void emitRefreshAll(KelvaneCanvasScene* scene) override;
};

#endif
