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
    ObjectGraphicsProxy* objectIdProxy(int objectId) override;
    bool isRefSelected(const ObjectRef* ref) override;
    bool isTimelineSelected(Timeline* timeline) override;
    bool parentOverride(const ObjectRef* ref, ObjectRef** bone) override;
    bool shownInfo(const ObjectRef* ref, DisplayInfo* info) override;
    QPolygonF cornersInParentBone(ObjectGraphicsProxy* item) override;
    QGraphicsItem* graphicsItem(ObjectGraphicsProxy* item) override;
    double itemAlpha(const QGraphicsItem* item) override;
    void applyToItem(const DisplayInfo& info, ObjectGraphicsProxy& item, double alphaFactor) override;
    void appendSceneAsMainlineKey(Copy* copy, int mode) override;
    void copySceneKeys(Copy* copy, const QVector<MainlineKey*>& mainlineKeys,
                       const QVector<TimelineKey*>& timelineKeys) override;
    Animation* mainInstanceAnimation() override;
    void setMainInstanceAnimation(Animation* animation) override;
    void writeBakedFrames(QXmlStreamWriter* writer, QVector<int>* objectIds, TwoLevelProgress* progress,
                          int depth) override;
    void writeBakedJsonFrames(QMap<QString, QVariant>* animation, QVector<int>* objectIds,
                              TwoLevelProgress* progress) override;
};

#endif
