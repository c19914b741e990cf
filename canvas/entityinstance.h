#ifndef ENTITYINSTANCE_H
#define ENTITYINSTANCE_H

#include <QColor>
#include <QTime>
#include <QVector>

#include "canvas/instancerefresher.h"
#include "canvas/objectrowindex.h"
#include "model/address.h"
#include "model/displayinfo.h"
#include "model/kelvanemodelitem.h"
#include "model/kelvanesettings.h"

class Animation;
class Entity;
class KelvaneCanvasScene;
class KelxData;
class MainlineKey;
class Object;
class ObjectGraphicsProxy;
class ObjectRef;
class OnionSkinEntityInstance;
class SkinSatellite;
class SubEntityInstance;
class Timeline;
class QGraphicsItem;

// One entity's animation posed at a time: one canvas item per timeline, with
// onion skins and the instances its sub-entity objects play.
class EntityInstance : public KelvaneModelItem
{
public:
    explicit EntityInstance(Entity* entity = nullptr, Animation* animation = nullptr,
                            EntityInstance* onionParent = nullptr);
    ~EntityInstance() override;

    int kelvaneItemType() const override { return EntityInstanceItem; }
    void clearAllLinksAndChildren() override;
    void removeChildItem(KelvaneModelItem* item) override;
    int indexOfChild(const KelvaneModelItem* item) const override;
    void removeLink(KelvaneModelItem*) override {}
    void addLink(KelvaneModelItem*) override {}

    // The top-level transform: position 0, 0, no turn, scale 1, white, 200 by 200.
    static DisplayInfo identityInfo();
    // The outermost pose running now, counted from 1; 0 while none runs.
    static unsigned int currentPoseRound() { return runningPoseRound; }
    // How many instance poses have run, each nested instance's counted on its own.
    static quint64 posesRun() { return poseTotal; }

    void setup(Entity* entity, Animation* animation, EntityInstance* onionParent);
    Entity* entity();
    Animation* animation();
    Entity* entityIndex() const;
    Animation* currentAnimationIndex() const;
    KelvaneCanvasScene* scene() const;
    KelxData* kelxData() const;
    EntityInstance* onionParent() const { return onionParentInstance; }
    bool isOnionSkin() const { return kelvaneItemType() == OnionSkinEntityInstanceItem; }
    bool playsSubEntity() const { return !subEntityObjectAddress.isEmpty(); }
    Object* subEntityObject() const;
    void setSubEntityObject(Object* object);

    MainlineKey* mainlineKey(bool exact);
    // The eased time's key of line, into out, as Timeline::keyFromTime gives it; within a
    // pose the mainline keys around that time are the ones the pose found.
    void keyAtCurvedTime(Timeline* line, TimelineKey* out, bool flag, int* fromIndex);
    int currentTime(bool curved);
    QString currentAnimationName();
    void stopSounds();

    void setCurrentAnimation(Animation* animation, QTime stamp);
    void setCurrentAnimation(const QString& name);
    void setCurrentTime(int time, bool newAnimation = false, bool quiet = false, bool updateOnions = false,
                        bool anchorIk = false, QTime stamp = KelvaneSettings::updateStamp(),
                        DisplayInfo parentInfo = identityInfo(), Animation* blendFrom = nullptr,
                        double blendRatio = 0.0);
    void refresh(bool noRefreshedSignal, bool newAnimation, bool quiet, bool updateOnions, QTime stamp,
                 bool proxyFlag, DisplayInfo parentInfo, Animation* blendFrom, double blendRatio,
                 bool ignoredFlag, MainlineKey* key);
    void incCurrentKey();
    void decCurrentKey();
    void refreshIkAnchors();

    // Items.
    // made: an unbound item of this instance to bind rather than a new one (taken over either way).
    ObjectGraphicsProxy* addTimelineSprite(Timeline* timeline, int z, ObjectGraphicsProxy* made = nullptr);
    ObjectGraphicsProxy* timelineProxy(Timeline* timeline) const;
    ObjectGraphicsProxy* timelineProxy(ObjectRef* ref) const;
    ObjectGraphicsProxy* timelineProxy(Object* object) const;
    ObjectGraphicsProxy* timelineProxy(const QString& name) const;
    ObjectGraphicsProxy* proxyFromObjectId(int objectId) const;
    int timelineProxyCount() const { return proxies.size(); }
    ObjectGraphicsProxy* timelineProxyFromIndex(int index) const;
    int findTimelineProxyIndex(Timeline* timeline) const;
    int findTimelineProxyIndex(ObjectGraphicsProxy* item) const;
    SkinSatellite* skinSatellite(Timeline* timeline, int segment) const;
    int removeTimelineSprite(Timeline* timeline);
    void removeProxy(ObjectGraphicsProxy* item);
    int deleteTimelineSprite(ObjectGraphicsProxy* item);
    void deleteSprite(ObjectGraphicsProxy* item, int index);
    void deleteAllProxys();
    void clearUnusedProxys();

    // Z order and appearance.
    double band() const;
    // The z of a sub-entity's items: the band of the instance showing its carrier, plus the
    // carrier's drawing row there.
    static double carrierZ(ObjectGraphicsProxy* carrier, ObjectRef* carrierRef, bool onion);
    void refreshZToMainlineKey(MainlineKey* key, bool leaveVisibility, bool keepParentZ);
    void previewZ(const QString& name, int row);
    void setColorEffect(const QColor& color);
    void refreshOpacity(double opacity);
    void setInteractive(bool interactive);
    void hideBones(bool hide);
    void reindexSavedLines();
    QList<QGraphicsItem*> recursiveKelvaneItemList(bool framedSpritesOnly);

    // Onion skins.
    int onionBefore = 0;
    int onionAfter = 0;
    int onionSkinCount() const { return onionSkins.size(); }
    OnionSkinEntityInstance* onionSkin(int index) const;
    OnionSkinEntityInstance* appendOnion(int time, int index);
    void deleteOnion(int index);
    void removeOnion(OnionSkinEntityInstance* onion);
    int setOnionSkinToAnimation(QTime stamp, bool force);
    InstanceRefresher* refresher() { return &instanceRefresher; }

    // Sub-entities.
    int subEntityCount() const { return subEntities.size(); }
    SubEntityInstance* subEntity(int index) const;
    SubEntityInstance* subEntity(ObjectGraphicsProxy* item, bool create);
    SubEntityInstance* appendSubEntity(Object* object, Entity* entity, Animation* animation);
    void deleteSubEnt(int index);
    void removeSubProx(SubEntityInstance* instance);
    ObjectGraphicsProxy* subEntityProx();
    void refreshSubEntities(bool speedOnly);
    void advanceTime(int ms);
    // True when this instance, or an instance it is nested in, plays the animation.
    bool hasAncestorPlaying(Animation* animation) const;

    bool busy = true;
    int previousTime = 0;
    // While set, the items' shows of the running pose wait for the instance to give them.
    bool holdingShows = false;

protected:
    // Time wrapped into 0 .. length, or 0 for an animation without length.
    void stepTime(double step);

private:
    void playSoundKeys(bool quiet);
    // Poses every item in row order, each from its parent's pose, and holds the shows. False
    // when the rows do not give each item after its parent as the trees from the roots would
    // (the trees then pose it); items posed by then are posed again there.
    bool poseTreesInRowOrder(DisplayInfo& parentInfo, bool quiet, bool reloadImage, MainlineKey* key);
    // Takes the item at index off both lists: they only change together.
    ObjectGraphicsProxy* takeProxyAt(int index);
    // addTimelineSprite for a timeline whose object has no item yet.
    ObjectGraphicsProxy* bindNewTimelineSprite(Timeline* timeline, int z, ObjectGraphicsProxy* made);

    InstanceRefresher instanceRefresher;
    AddressWrapper subEntityObjectAddress;
    EntityInstance* onionParentInstance = nullptr;
    int time = 0;
    // What currentPoseRound() answers, asked many times per item in a pose.
    static inline unsigned int runningPoseRound = 0;
    static inline quint64 poseTotal = 0;
    // While a pose runs every item asks for the eased time: it is worked out
    // once per pose, for the time it was worked out at.
    int posedCurvedTime = 0;
    int posedCurvedTimeFor = -1;
    bool posedCurvedTimeValid = false;
    // The shown animation's mainline keys around that eased time, found once per pose.
    Animation* posedKeysOf = nullptr;
    MainlineKey* posedKeyInForce = nullptr;
    MainlineKey* posedKeyAfter = nullptr;
    // The pose round this instance was last posed in: a sub-entity posed by its
    // item during the round is not posed again by its owner.
    unsigned int posedRound = 0;
    // The mainline key whose rows last failed to give every parent before its children:
    // compared, never followed.
    const MainlineKey* treeOrderKey = nullptr;
    // Counts the row-order passes, so an item knows whether this pass reached it.
    static inline unsigned int rowPasses = 0;
    AddressWrapper entityAddress;
    AddressWrapper animationAddress;
    QVector<unsigned int> proxyIds;
    QVector<ObjectGraphicsProxy*> proxies;
    // Object id -> the row of proxies it was last found at; checked before use.
    mutable ObjectRowIndex proxyRowHints;
    // Rows below this were filed in the hints; later rows are filed on a miss.
    mutable int hintedRows = 0;
    // The item removeProxy is letting go of as a child, already off the lists.
    ObjectGraphicsProxy* leavingProxy = nullptr;
    QVector<OnionSkinEntityInstance*> onionSkins;
    QVector<SubEntityInstance*> subEntities;
};

#endif
