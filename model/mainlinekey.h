#ifndef MAINLINEKEY_H
#define MAINLINEKEY_H

#include <QHash>
#include <QList>
#include <QMap>
#include <QPair>
#include <QVariant>
#include <QString>
#include <QVector>

#include "model/address.h"
#include "model/kelvanemodelitem.h"
#include "model/tweeninfo.h"

class Animation;
class BoneRef;
class Entity;
class ObjectRef;
class QJsonObject;
class QStandardItemModel;
class Timeline;
class TimelineKey;
class ZRef;
class QXmlStreamReader;
class QXmlStreamWriter;

// A key of an animation's mainline: from its time on, which objects take part,
// their bone hierarchy (bone list) and drawing order (z list, first painted
// first), the curve that warps time up to the next key, and the timeline keys
// that belong to it.
class MainlineKey : public KelvaneModelItem
{
public:
    static constexpr int NO_ID = -26;

    MainlineKey();
    MainlineKey(const MainlineKey& other);
    MainlineKey& operator=(const MainlineKey& other);
    ~MainlineKey() override;

    int kelvaneItemType() const override { return MainlineKeyItem; }
    void clearAllLinksAndChildren() override;
    void removeChildItem(KelvaneModelItem* item) override;
    int indexOfChild(const KelvaneModelItem* item) const override;
    void removeLink(KelvaneModelItem* item) override;
    void addLink(KelvaneModelItem* item) override;

    int id() const { return keyId; }
    void setId(int id) { keyId = id; }
    bool appendFlag() const { return appended; }
    void setAppendFlag(bool flag) { appended = flag; }
    TweenInfo& tweenInfo() { return curve; }
    const TweenInfo& tweenInfo() const { return curve; }
    bool isInstant() const { return curve.isInstant(); }
    bool isLinear() const { return curve.isLinear(); }
    bool isEased() const { return curve.is1D() || curve.isBezier(); }

    Animation* parentAnimation() const;
    Entity* parentEntity() const;
    Timeline* timelineFromId(int objectId) const;
    Address address();
    int currentTime() const { return keyTime; }

    int boneRefCount() const { return boneRefs.size(); }
    int zRefCount() const { return zRefs.size(); }
    int refCount() const { return boneRefs.size() + zRefs.size(); }
    BoneRef* boneRef(int index) const;
    ZRef* zRef(int index) const;
    ObjectRef* ref(int index) const;
    ObjectRef* refFromTypeAndIndex(int kind, int index) const;
    int zOrderFromRef(ZRef* ref) const;

    ObjectRef* refFromId(int objectId, int segmentIndex) const;
    ObjectRef* refFromTimeline(const Timeline* timeline, int segmentIndex) const;
    ObjectRef* refFromObjectName(const QString& name) const;
    ObjectRef* parentRefFromTimeline(const Timeline* timeline) const;
    Timeline* parentTimelineFromTimeline(const Timeline* timeline) const;
    BoneRef* boneRefFromId(int objectId) const;
    ZRef* zRefFromId(int objectId) const;
    BoneRef* boneRefFromSortId(int sortId) const;

    int setCurrentTime(int time, bool force, bool moveLinked);
    double curvedTime(double time) const;
    int childTimeKeyCount() const { return links.size(); }
    TimelineKey* childTimeKey(int index) const;
    void addChildTimelineKey(TimelineKey* key);
    void removeChildKey(TimelineKey* key);
    // addChildTimelineKey for the readers: the key is linked nowhere yet and
    // its address is given, so linking a long timeline stays linear.
    void linkReadTimelineKey(TimelineKey* key);

    // Recomputes the world transform of every reference, parents first.
    void updateCurrentInfo(bool flag);

    BoneRef* appendBoneRef(BoneRef* ref, int index);
    ZRef* appendZRef(ZRef* ref, int index);
    ObjectRef* appendRef(ObjectRef* ref, int index, int kind);
    ObjectRef* appendRef(Timeline* timeline, int index);
    BoneRef* removeBoneRef(int index);
    BoneRef* removeBoneRef(BoneRef* ref);
    ZRef* removeZRef(int index);
    ZRef* removeZRef(ZRef* ref);
    void deleteRef(ObjectRef* ref, bool reparentChildren, bool anyKind);

    // Every reference, parent and child entry naming oldId names newId instead.
    void renameObjectId(int oldId, int newId);

    // Project formats. mainlineCount: timelines that older entries appended so far.
    void loadFromStream(QXmlStreamReader* reader, int& mainlineCount,
                        QMap<QPair<int, int>, QPair<int, int> >& fileMap);
    void loadFromJson(const QJsonObject& key, int& mainlineCount, QMap<QPair<int, int>, QPair<int, int> >& fileMap);
    void readObject(QXmlStreamReader* reader, int& mainlineCount, QMap<QPair<int, int>, QPair<int, int> >& fileMap);
    void readObjectFromJson(const QJsonObject& entry, bool boneEntry, int& mainlineCount,
                            QMap<QPair<int, int>, QPair<int, int> >& fileMap);
    // Stable: references with a z index first, ascending; the others after, in read order.
    void sortRefsByLoadZIndex(bool);
    void applyBoneSaveSortIds();
    void writeBones(QXmlStreamWriter* writer);
    void writeBones(QList<QVariant>* list);

    // Called by references whose object id or segment changed.
    void refIdentityChanged() { indexValid = false; }
    // Called by a reference whose save number changed from oldId.
    void refSortIdChanged(ObjectRef* ref, int oldId);

    // Pushes a curve change when the key is in a document with an undo stack and the curve differs.
    void changeTweenInfoCommand(TweenInfo curve);

    // The references whose timeline keys at this key are mandatory, walked from every root reference.
    QVector<ObjectRef*> mandatoryRefs(bool, ObjectRef* excluded, bool skipSelected);

    // Shows the z list in the model, front-most reference in row 0.
    void setModelToZOrderedRefs(QStandardItemModel* model);
    void setModelToZOrderedRefsThread(QStandardItemModel* model);

private:
    // An older entry as a new object, timeline, key and z reference; null when nothing could be made.
    TimelineKey* convertOlderEntry(bool isBone, int& mainlineCount);
    void finishOlderEntry(TimelineKey* key);
    QVector<ObjectRef*> rootRefs(bool skins) const;
    void copyFrom(const MainlineKey& other);
    // This side of a link, kept and dropped by the timeline key, which holds the other side.
    void keepLink(TimelineKey* key);
    void dropLink(TimelineKey* key);
    void rebuildIndex() const;
    void rebuildSortIndex() const;
    static qint64 refKey(int objectId, int segmentIndex)
    {
        return qint64((quint64(quint32(objectId)) << 32) | quint32(segmentIndex));
    }

    TweenInfo curve;
    int keyId = NO_ID;
    bool appended = false;
    QVector<BoneRef*> boneRefs;
    QVector<ZRef*> zRefs;
    int keyTime = -1;
    // The linked timeline keys: each unlinks itself before it goes.
    QVector<TimelineKey*> links;

    // Look-up of references by (object id, segment) and bones by object id; rebuilt on demand.
    mutable QHash<qint64, ObjectRef*> refsById;
    mutable QHash<int, BoneRef*> bonesById;
    mutable bool indexValid = false;
    // Rows of the bones by save number, the first in list order where numbers repeat;
    // rebuilt on demand.
    mutable QHash<int, int> boneRowsBySortId;
    mutable bool sortIndexValid = false;

    friend class TimelineKey;
};

#endif
