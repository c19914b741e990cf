#ifndef OBJECTREF_H
#define OBJECTREF_H

#include <QList>
#include <QMap>
#include <QPair>
#include <QVariant>
#include <QPixmap>
#include <QString>
#include <QVector>

#include "model/address.h"
#include "model/displayinfo.h"
#include "model/kelvanemodelitem.h"

class Animation;
class Entity;
class QStandardItem;
class MainlineKey;
class Object;
class QJsonObject;
class Timeline;
class TimelineKey;
class QXmlStreamReader;
class QXmlStreamWriter;

// A reference inside a mainline key to one object's timeline: the object,
// its parent bone and bone children (by object id and segment), and the
// object's world transform as last computed. Identified in its key by
// (object id, segment index).
class ObjectRef : public KelvaneModelItem
{
public:
    using ChildId = QPair<int, int>;

    ~ObjectRef() override;

    void clearAllLinksAndChildren() override {}
    void removeChildItem(KelvaneModelItem*) override {}
    int indexOfChild(const KelvaneModelItem*) const override { return -1; }
    void removeLink(KelvaneModelItem*) override {}
    void addLink(KelvaneModelItem*) override {}

    virtual ObjectRef* clone() const = 0;

    // Copies identity, hierarchy and the cached transform; the sort id starts over.
    void setTo(const ObjectRef& other);
    ObjectRef& operator=(const ObjectRef& other);

    const DisplayInfo& currentInfo() const { return current; }
    void setCurrentInfo(const DisplayInfo& info) { current = info; }
    bool includeInPaste() const { return pasteIncluded; }
    void setIncludeInPaste(bool include) { pasteIncluded = include; }
    int objectId() const { return objectIdentifier; }
    void setObjectId(int id);
    int loadTimelineIndex() const { return loadTimeline; }
    void setLoadTimelineIndex(int index) { loadTimeline = index; }
    int parentId() const { return parentIdentifier; }
    void setParentIdValue(int id) { parentIdentifier = id; }
    int segmentIndex() const { return segment; }
    void setSegmentIndex(int index);
    int sortId() const { return saveSortId; }
    void setSortId(int id);
    int loadZIndex() const { return loadZ; }
    void setLoadZIndex(int index) { loadZ = index; }
    const QVector<ChildId>& boneChildren() const { return children; }
    void appendBoneChild(int objectId, int segmentIndex) { children.append(ChildId(objectId, segmentIndex)); }
    QVector<ChildId>& segmentParents() { return segmentParentIds; }

    MainlineKey* parentMainlineKey() const;
    Animation* parentAnimation() const;
    Entity* parentEntity() const;
    Timeline* timeline() const;
    Object* object() const;
    QString name() const;
    int objectType() const;
    bool isBone() const;
    bool isSprite() const;
    bool isBox() const;
    bool isPoint() const;
    bool isSubEntity() const;
    bool isSkinFragment() const;
    bool isSkin() const;
    int refType() const;
    int time() const;
    Address address();
    bool isSelected() const;

    TimelineKey* timelineKey(bool exactOnly, bool byName, bool storedTimes) const;
    void tweenedKey(TimelineKey* out) const;

    ObjectRef* parentBoneRef();
    Object* parentBoneObj() const;
    Timeline* parentBoneTimeline(bool) const;
    void setInitParent(ObjectRef* parentRef);

    int boneChildCount() const { return children.size(); }
    ObjectRef* boneChild(int index) const;
    void removeBoneChild(int objectId, int segmentIndex);
    void renameBoneChild(int oldObjectId, int newObjectId);
    int segmentParentBoneId(int segment) const;
    ObjectRef* fragSegRef(int segment) const;

    ObjectRef* anscestor(int generations);
    int stepsToAnscestor(ObjectRef* ancestor);
    bool isBoneAncestorOf(ObjectRef* other);
    ObjectRef* nextOfKin(MainlineKey* key);
    bool lineageEqual(ObjectRef* other, ObjectRef* excluded, bool skipSelected);

    // Transforms at the key: local (parent-relative), world, and the parent's.
    DisplayInfo tweenedDisplayInfo() const;
    DisplayInfo displayInfo() const { return tweenedDisplayInfo(); }
    DisplayInfo unmappedInfo();
    TimelineKey* parentBoneTimelineKey();
    DisplayInfo* parentBoneDisplayInfo();
    DisplayInfo parentBoneCurrentInfo(bool);
    void updateCurrentInfo(const DisplayInfo* parentWorld, bool, bool recurse, bool);
    QPixmap pixmap(bool throughCharacterMap) const;

    // Moves the reference under another bone of its key (-1: the root); with
    // keepWorld its exact key is rewritten so the object stays where it is.
    void setParentId(int newParentId, const DisplayInfo& oldParentWorld, const DisplayInfo& newParentWorld,
                     bool byName, bool keepWorld, ObjectRef*);
    // The transform of other (the same object in another key) in this key's parent space.
    DisplayInfo dynamicBInfo(ObjectRef* other, bool save, MainlineKey* nextKey, bool throughCharMaps);

    // Project formats: "bone_ref" and "object_ref" entries. The readers need
    // the reference in a mainline key of an animation already.
    void applyBoneSaveSortIds(int& counter);
    void writeBoneToStream(QXmlStreamWriter* writer, ObjectRef* parent);
    void writeBoneToStream(QList<QVariant>* list, ObjectRef* parent);
    void writeSkinToStream(QXmlStreamWriter* writer, ObjectRef* parent);
    void writeSkinToStream(QList<QVariant>* list, ObjectRef* parent);
    void loadFromStream(QXmlStreamReader* reader, int timelineBase);
    void loadFromJson(const QJsonObject& entry, int timelineBase);
    // The same object's reference one mainline key before and after this one
    // (wrapping round in a looping animation); null when there is none.
    ObjectRef* previousCounterpart() const;
    ObjectRef* nextCounterpart() const;
    // Whether the key at this reference's mainline key must exist: the object
    // stands under another chain of bones, or is missing, in a neighbouring key.
    bool timelineKeyIsMandatory(bool, ObjectRef* excluded, bool skipSelected);
    // The next counterpart when its bone lineage differs from this one's; else null.
    ObjectRef* nextTimelineKeyIsMandatory(ObjectRef* excluded, bool skipSelected);
    QVector<ObjectRef*> refsForSelfAndDescendants(ObjectRef* stopAt, ObjectRef* excluded, bool skipSelected);
    QVector<ObjectRef*> mandatoryRefsForSelfAndDescendants(bool, ObjectRef* stopAt, ObjectRef* excluded,
                                                           bool skipSelected);
    // Writes the current world transform, relative to the parent bone, back as an undoable
    // key at time (-1: this mainline key's time).
    void createUndo(int time);
    void createUndosForSelfAndDescendants();

    // Fills item (or a new one when null) for the hierarchy tree with this
    // reference and its subtree, reusing the child items it already has;
    // null when the reference is not shown there.
    QStandardItem* boneViewProxy(bool showDrawables, QStandardItem* item);
    // A new item for the objects-in-frame list; the caller owns it.
    QStandardItem* getZListProxy();
    static QPixmap boneIcon();

protected:
    ObjectRef() = default;
    ObjectRef(Timeline* timeline, int segmentIndex);
    ObjectRef(const ObjectRef& other);
    // Called by the concrete destructors, while the item's type is still known.
    void leaveParent();

private:
    struct SaveStep
    {
        ObjectRef* ref;
        ObjectRef* parent;
    };
    // This reference and the bones and skins below it, in the order they are numbered and written.
    void saveOrder(QVector<SaveStep>* steps);
    // The bones to write from this reference down, each with its parent; skins below a bone are
    // handed to writeSkin, other kinds are left out.
    template <typename WriteBone, typename WriteSkin>
    void forEachSavedBone(ObjectRef* parent, WriteBone writeBone, WriteSkin writeSkin);
    void writeTimelineAndKey(QXmlStreamWriter* writer, QMap<QString, QVariant>* entry) const;
    // (segment, parent bone's sort id) where a skin's segment parent changes.
    QVector<QPair<int, int> > segmentParentChanges() const;
    void readIdentity(const QString& timelineText, bool isFragment, const QString& skinText,
                      const QString& segmentText, const QString& idText, int timelineBase);
    bool changePivotOfOther(DisplayInfo& target, const DisplayInfo& own, ObjectRef* other, bool throughCharMaps);
    void storeSnapshot(TimelineKey* key, const DisplayInfo& info, int time, bool withMesh);
    void keepParent(ObjectRef* bone)
    {
        parentFound = bone;
        parentFoundGeneration = refsDestroyed;
    }
    // Depth guard for walks up and down the hierarchy.
    int hierarchyLimit() const;

    // The identity and look-ups a pose reads come first, beside the parent the item starts with.
    // The small fields packed together: a project holds one reference per
    // object per mainline key.
    bool pasteIncluded = false;
    int objectIdentifier = -1;
    int loadTimeline = -1;
    int parentIdentifier = -1;
    int segment = -1;
    int saveSortId = -1;
    int loadZ = -1;
    // The last timeline look-up, for the animation, object id and timeline rows it was made with.
    mutable int timelineFoundFor = -1;
    mutable Timeline* timelineFound = nullptr;
    mutable const Animation* timelineFoundIn = nullptr;
    mutable quint64 timelineFoundGeneration = 0;
    // The last parent bone found, good while no reference has died since.
    ObjectRef* parentFound = nullptr;
    quint64 parentFoundGeneration = 0;
    static quint64 refsDestroyed;
    DisplayInfo current;
    QVector<ChildId> children;
    QVector<ChildId> segmentParentIds;
};

#endif
