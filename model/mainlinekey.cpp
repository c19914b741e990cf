/*
 * Represents one key on an animation's mainline: a time and a curve, the bone and z references it
 * owns, and links to timeline keys it does not own. References enter through appendBoneRef() and
 * appendZRef(), whether read, copied or newly made, and leave by being removed, which hands them
 * back, or deleted. Look-ups by object id and by sort id go through tables built on first use, so
 * a change to either list must patch these tables or mark them invalid. Reading older inline
 * entries needs the key to be in an animation of an entity already.
 */
#include "model/mainlinekey.h"

#include <QJsonObject>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <QStandardItemModel>

#include "model/animation.h"
#include "model/boneref.h"
#include "model/entity.h"
#include "document/sharedfunctions.h"
#include "document/xmlchildren.h"
#include "model/modellists.h"
#include "model/object.h"
#include "model/objecttype.h"
#include "model/readnumbers.h"
#include "model/objectref.h"
#include "model/timeline.h"
#include "model/timelinekey.h"
#include "model/zorderref.h"

MainlineKey::MainlineKey() = default;

// The base is default-constructed, so the copy starts without a parent and without registered
// addresses. It gets no links either, since copyFrom() leaves them out.
MainlineKey::MainlineKey(const MainlineKey& other) : KelvaneModelItem()
{
    copyFrom(other);
}

MainlineKey& MainlineKey::operator=(const MainlineKey& other)
{
    // Without this check, clearing would delete the very references that are to be copied.
    if (this == &other)
        return *this;
    appended = false;
    clearAllLinksAndChildren();
    copyFrom(other);
    return *this;
}

void MainlineKey::copyFrom(const MainlineKey& other)
{
    curve = other.curve;
    keyId = other.keyId;
    keyTime = other.keyTime;
    TimelineKey::timesChanged();
    // The references are cloned, because each key deletes its own. Appending at -1 keeps their
    // order, which decides the look-ups and the z order.
    for (BoneRef* ref : other.boneRefs) {
        if (ref)
            appendBoneRef(new BoneRef(*ref), -1);
    }
    for (ZRef* ref : other.zRefs) {
        if (ref)
            appendZRef(new ZRef(*ref), -1);
    }
}

MainlineKey::~MainlineKey()
{
    // References and links go while this is still a whole MainlineKey, as their owners may call
    // back into it. Leaving the animation's list afterwards means a caller can simply delete the
    // key.
    clearAllLinksAndChildren();
    if (Animation* animation = parentAnimation())
        animation->removeMainlineKey(this);
}

void MainlineKey::clearAllLinksAndChildren()
{
    // Taken out first, all at once: each reference's destructor then finds no
    // row to leave, instead of a scan of what is left per reference.
    QVector<BoneRef*> bones;
    bones.swap(boneRefs);
    QVector<ZRef*> zs;
    zs.swap(zRefs);
    // The tables hold plain pointers to the references about to be deleted, so they are given up
    // before the deletion starts.
    indexValid = false;
    sortIndexValid = false;
    qDeleteAll(bones);
    qDeleteAll(zs);
    // Taken out whole: removing links one by one from the front moves every
    // link behind them each time.
    const QVector<TimelineKey*> linked = std::move(links);
    // The list must be empty before the loop: a dropLink() call coming back from a timeline key
    // then returns at once and does not search.
    links.clear();
    for (TimelineKey* key : linked)
        key->removeLink(this);
    indexValid = false;
}

// Takes the child out of its list without deleting it. An item that is not in the list is ignored,
// which also ends the second call that setNewParentItem() makes during a removal.
void MainlineKey::removeChildItem(KelvaneModelItem* item)
{
    if (!item)
        return;
    if (BoneRef* bone = item->toBoneRef()) {
        const int index = boneRefs.indexOf(bone);
        if (index >= 0)
            removeBoneRef(index);
    } else if (ZRef* z = item->toZRef()) {
        const int index = zRefs.indexOf(z);
        if (index >= 0)
            removeZRef(index);
    }
}

// Bones and z references are numbered separately, so a bone and a z reference can both be row 0.
int MainlineKey::indexOfChild(const KelvaneModelItem* item) const
{
    if (!item)
        return -1;
    if (BoneRef* bone = item->toBoneRef()) {
        // A reader asks for the row of each parent it finds by number.
        if (sortIndexValid) {
            // The table keeps the first row for a sort id, so of two bones sharing an id the
            // second finds the other's row. The pointer comparison catches this and the plain
            // search below takes over.
            const int row = boneRowsBySortId.value(bone->sortId(), -1);
            if (row >= 0 && row < boneRefs.size() && boneRefs.at(row) == bone)
                return row;
        }
        return boneRefs.indexOf(bone);
    }
    if (ZRef* z = item->toZRef())
        return zRefs.indexOf(z);
    return -1;
}

// A timeline key is linked here exactly when its mainKey() is this key: the
// timeline key makes and breaks both sides.
void MainlineKey::addLink(KelvaneModelItem* item)
{
    TimelineKey* key = item ? item->toTimelineKey() : nullptr;
    if (key && key->mainKey() != this)
        key->addLink(this);
}

void MainlineKey::removeLink(KelvaneModelItem* item)
{
    TimelineKey* key = item ? item->toTimelineKey() : nullptr;
    if (key && key->mainKey() == this)
        key->removeLink(this);
}

void MainlineKey::keepLink(TimelineKey* key)
{
    // Changes this side alone and does not look for duplicates; the timeline key has to record
    // this key as its main key as well.
    links.append(key);
}

void MainlineKey::dropLink(TimelineKey* key)
{
    // Keys leave mostly in the order they came (a timeline deleted whole) or
    // from the end: both are found at once.
    const int count = links.size();
    if (count == 0)
        return;
    if (links.at(0) == key) {
        links.removeFirst();
        return;
    }
    // Stops before index 0, which has been tested above. A key that is not linked leaves the list
    // unchanged.
    for (int i = count - 1; i > 0; --i) {
        if (links.at(i) == key) {
            links.remove(i);
            return;
        }
    }
}

Animation* MainlineKey::parentAnimation() const
{
    return parent() ? parent()->toAnimation() : nullptr;
}

Entity* MainlineKey::parentEntity() const
{
    Animation* animation = parentAnimation();
    return animation ? animation->parentEntity() : nullptr;
}

Timeline* MainlineKey::timelineFromId(int objectId) const
{
    Animation* animation = parentAnimation();
    return animation ? animation->timelineFromObjectId(objectId) : nullptr;
}

Address MainlineKey::address()
{
    Animation* animation = parentAnimation();
    Entity* entity = animation ? animation->parentEntity() : nullptr;
    // The ids are given in the order entity, animation, key. Outside an entity there is no such
    // path, so the address gets an empty list and just the pointer to this key.
    if (!entity)
        return Address(model(), QVector<int>(), this);
    return Address(model(), {entity->id(), animation->id(), keyId}, this);
}

BoneRef* MainlineKey::boneRef(int index) const
{
    return itemAt(boneRefs, index);
}

ZRef* MainlineKey::zRef(int index) const
{
    return itemAt(zRefs, index);
}

// Numbers both lists as one, bones first. With 2 bones and 3 z references, index 3 becomes z
// reference 3 - 2 = 1, and index 5 gives null.
ObjectRef* MainlineKey::ref(int index) const
{
    if (index < boneRefs.size())
        return boneRef(index);
    if (index < refCount())
        return zRef(index - boneRefs.size());
    return nullptr;
}

ObjectRef* MainlineKey::refFromTypeAndIndex(int kind, int index) const
{
    // Kind 0 is the bone list and kind 1 the z list, the same numbers appendRef() takes.
    if (kind == 0)
        return boneRef(index);
    if (kind == 1)
        return zRef(index);
    return nullptr;
}

int MainlineKey::zOrderFromRef(ZRef* ref) const
{
    // The z order is simply the position in the list, or -1 for a reference that is not in it.
    return zRefs.indexOf(ref);
}

// Builds two tables: one by object id and segment over both lists, one by object id alone over the
// bones. The first entry wins in both, and bones are taken before z references. The appending
// methods patch the tables by these same rules, so a change here must be made there too.
void MainlineKey::rebuildIndex() const
{
    refsById.clear();
    bonesById.clear();
    for (BoneRef* bone : boneRefs) {
        if (!bone)
            continue;
        const qint64 key = refKey(bone->objectId(), bone->segmentIndex());
        if (!refsById.contains(key))
            refsById.insert(key, bone);
        if (!bonesById.contains(bone->objectId()))
            bonesById.insert(bone->objectId(), bone);
    }
    for (ZRef* z : zRefs) {
        if (!z)
            continue;
        const qint64 key = refKey(z->objectId(), z->segmentIndex());
        if (!refsById.contains(key))
            refsById.insert(key, z);
    }
    indexValid = true;
}

ObjectRef* MainlineKey::refFromId(int objectId, int segmentIndex) const
{
    // An id of -1 stands for no object. A root's parent id of -1 therefore yields null without a
    // check in the caller.
    if (objectId == -1)
        return nullptr;
    if (!indexValid)
        rebuildIndex();
    return refsById.value(refKey(objectId, segmentIndex), nullptr);
}

ObjectRef* MainlineKey::refFromTimeline(const Timeline* timeline, int segmentIndex) const
{
    return timeline ? refFromId(timeline->objectId(), segmentIndex) : nullptr;
}

ObjectRef* MainlineKey::refFromObjectName(const QString& name) const
{
    Animation* animation = parentAnimation();
    // Goes from name to timeline to object id. Segment -1 asks for the reference that is not tied
    // to a segment.
    return animation ? refFromTimeline(animation->timelineFromObjectName(name), -1) : nullptr;
}

ObjectRef* MainlineKey::parentRefFromTimeline(const Timeline* timeline) const
{
    // Takes two look-ups in this same key: the timeline's own reference, then the one whose id it
    // names as its parent. If either is missing the result is null.
    ObjectRef* own = refFromTimeline(timeline, -1);
    return own ? refFromId(own->parentId(), -1) : nullptr;
}

Timeline* MainlineKey::parentTimelineFromTimeline(const Timeline* timeline) const
{
    ObjectRef* parentRef = parentRefFromTimeline(timeline);
    return parentRef ? timelineFromId(parentRef->objectId()) : nullptr;
}

// Ignores the segment: of several bone-list references with one object id, the first in the list
// is returned.
BoneRef* MainlineKey::boneRefFromId(int objectId) const
{
    if (objectId < 0)
        return nullptr;
    if (!indexValid)
        rebuildIndex();
    return bonesById.value(objectId, nullptr);
}

ZRef* MainlineKey::zRefFromId(int objectId) const
{
    // Searches the z list itself, because in the shared table a bone with the same id and segment
    // would hide the z reference.
    for (ZRef* z : zRefs) {
        if (z && z->objectId() == objectId)
            return z;
    }
    return nullptr;
}

void MainlineKey::rebuildSortIndex() const
{
    boneRowsBySortId.clear();
    for (int row = 0; row < boneRefs.size(); ++row) {
        const BoneRef* bone = boneRefs.at(row);
        // The first row keeps a shared sort id: ids 4, 7, 4 give 4 for row 0 and 7 for row 1, and
        // row 2 is not entered.
        if (bone && !boneRowsBySortId.contains(bone->sortId()))
            boneRowsBySortId.insert(bone->sortId(), row);
    }
    sortIndexValid = true;
}

BoneRef* MainlineKey::boneRefFromSortId(int sortId) const
{
    if (!sortIndexValid)
        rebuildSortIndex();
    // An unknown sort id gives row -1 and so null.
    const int row = boneRowsBySortId.value(sortId, -1);
    return row >= 0 && row < boneRefs.size() ? boneRefs.at(row) : nullptr;
}

// Must be called after the reference has taken its new id: the old one is passed in and the new
// one is read from the bone.
void MainlineKey::refSortIdChanged(ObjectRef* ref, int oldId)
{
    BoneRef* bone = ref ? ref->toBoneRef() : nullptr;
    // Z references have no entry in this table, and a table that is not valid will be rebuilt from
    // the new ids anyway.
    if (!sortIndexValid || !bone)
        return;
    // The last bone, as a reader numbers each bone it appends: no later bone takes
    // its old number, nor loses the new one to it.
    if (boneRefs.isEmpty() || boneRefs.last() != bone) {
        sortIndexValid = false;
        return;
    }
    const int row = boneRefs.size() - 1;
    // The old number is removed just when it belongs to this row. With ids 0, 1, 0, changing the
    // last to 2 leaves 0 pointing at row 0 and adds 2 for row 2.
    if (boneRowsBySortId.value(oldId, -1) == row)
        boneRowsBySortId.remove(oldId);
    if (!boneRowsBySortId.contains(bone->sortId()))
        boneRowsBySortId.insert(bone->sortId(), row);
}

int MainlineKey::setCurrentTime(int time, bool force, bool moveLinked)
{
    Animation* animation = parentAnimation();
    // Unless forced, the key does not move to a time for which the animation already has a key.
    // The old time is returned, so a caller learns from the result whether the move took place.
    if (animation && !force && animation->mainlineKeyFromTime(time, true))
        return keyTime;
    if (moveLinked) {
        // Linked timeline keys share this key's time. With moveLinked off they stay where they
        // are, and bringing them along is up to the caller.
        for (TimelineKey* key : qAsConst(links))
            key->setStoredTime(time);
    }
    keyTime = time;
    TimelineKey::timesChanged();
    return keyTime;
}

// Maps a time through this key's curve within the span that runs to the next key. Without an
// animation there is no such span and the time comes back unchanged.
double MainlineKey::curvedTime(double time) const
{
    Animation* animation = parentAnimation();
    if (!animation)
        return time;
    const int start = keyTime;
    int end = start;
    const int index = animation->indexOfMainlineKey(const_cast<MainlineKey*>(this));
    const int count = animation->mainlineKeyCount();
    if (index >= 0 && index < count - 1) {
        end = animation->mainlineKey(index + 1)->currentTime();
    } else if (index > 0 && index == count - 1) {
        // The last key runs on to the first key of the next loop. With keys at 0 and 600 and a
        // length of 1000, the end is 1000 and the span 400; time 700 is the fraction 0.25, and if
        // the curve turns that into 0.5 the result is 0.5 * 400 + 600 = 800.
        end = animation->mainlineKey(0)->currentTime() + animation->length();
    }
    const int span = end - start;
    // A lone key has no span. The fraction is then 0, which avoids a division by zero, and the
    // result is the key's own time.
    const double fraction = span != 0 ? (time - start) / double(span) : 0.0;
    return curve.trueT(fraction) * span + start;
}

TimelineKey* MainlineKey::childTimeKey(int index) const
{
    if (index < 0 || index >= links.size())
        return nullptr;
    return links.at(index);
}

void MainlineKey::addChildTimelineKey(TimelineKey* key)
{
    if (!key)
        return;
    MainlineKey* current = key->mainKey();
    // A timeline key has one main key, so it is released from the present one before it is linked
    // here. Its time is overwritten last, also when it was linked here all along.
    if (current && current != this)
        current->removeChildKey(key);
    addLink(key);
    key->setStoredTime(keyTime);
}

void MainlineKey::linkReadTimelineKey(TimelineKey* key)
{
    if (!key)
        return;
    // A key that already has a main key must be released there first, so it takes the longer way.
    if (key->mainKey()) {
        addChildTimelineKey(key);
        return;
    }
    // A freshly read key has nothing to undo, so both sides are written directly. Writing just one
    // would break the rule that a key is in links exactly when its mainKey() is this key.
    links.append(key);
    key->linkedKey = this;
    TimelineKey::timesChanged();
    key->setStoredTime(keyTime);
}

void MainlineKey::removeChildKey(TimelineKey* key)
{
    removeLink(key);
}

void MainlineKey::updateCurrentInfo(bool flag)
{
    const int count = refCount();
    for (int i = 0; i < count; ++i) {
        ObjectRef* reference = ref(i);
        // Starts from the references without a parent bone, in both lists, so that a child is not
        // updated from here ahead of its parent.
        if (reference && !reference->parentBoneRef())
            reference->updateCurrentInfo(nullptr, false, true, flag);
    }
}

// Takes ownership of the reference. One that already belongs to this key stays in its place,
// whatever the index; an index outside the list, such as -1, appends.
BoneRef* MainlineKey::appendBoneRef(BoneRef* ref, int index)
{
    if (!ref)
        return nullptr;
    if (ref->parent() == this)
        return ref;
    if (index >= 0 && index < boneRefs.size()) {
        // Rows behind the insertion shift, and the new bone may now come before another of the
        // same identity, so both tables are given up.
        boneRefs.insert(index, ref);
        indexValid = false;
        sortIndexValid = false;
    } else {
        boneRefs.append(ref);
        // Still ahead of every z reference, so it wins over one of the same identity.
        if (indexValid) {
            const qint64 key = refKey(ref->objectId(), ref->segmentIndex());
            ObjectRef* existing = refsById.value(key, nullptr);
            // The new bone replaces a z reference in the table but not an earlier bone, the same
            // outcome as in rebuildIndex().
            if (!existing || existing->refType() == 1)
                refsById.insert(key, ref);
            if (!bonesById.contains(ref->objectId()))
                bonesById.insert(ref->objectId(), ref);
        }
        if (sortIndexValid && !boneRowsBySortId.contains(ref->sortId()))
            boneRowsBySortId.insert(ref->sortId(), boneRefs.size() - 1);
    }
    // A reference coming from another key is removed there by this call.
    ref->setNewParentItem(this);
    return ref;
}

ZRef* MainlineKey::appendZRef(ZRef* ref, int index)
{
    if (!ref)
        return nullptr;
    if (ref->parent() == this)
        return ref;
    if (index >= 0 && index < zRefs.size()) {
        zRefs.insert(index, ref);
        indexValid = false;
    } else {
        zRefs.append(ref);
        if (indexValid) {
            const qint64 key = refKey(ref->objectId(), ref->segmentIndex());
            // Bones and earlier z references keep their entry, so a last z reference is entered
            // just when its identity is new. The sort table covers bones alone and is not touched.
            if (!refsById.contains(key))
                refsById.insert(key, ref);
        }
    }
    ref->setNewParentItem(this);
    return ref;
}

ObjectRef* MainlineKey::appendRef(ObjectRef* ref, int index, int kind)
{
    if (!ref)
        return nullptr;
    // The reference's own type or the kind passed in can choose the list. If the cast then does
    // not fit, null goes in and null comes back: nothing was appended and the reference is still
    // the caller's.
    if (ref->isBone() || kind == 0)
        return appendBoneRef(ref->toBoneRef(), index);
    if (ref->isSprite() || ref->isPoint() || ref->isBox() || ref->isSubEntity() || kind == 1)
        return appendZRef(ref->toZRef(), index);
    return nullptr;
}

ObjectRef* MainlineKey::appendRef(Timeline* timeline, int index)
{
    if (!timeline)
        return nullptr;
    // Makes the reference that suits the timeline's type. The new reference belongs to this key;
    // for other types nothing is created.
    if (timeline->isBone())
        return appendBoneRef(new BoneRef(timeline), index);
    if (timeline->isSprite() || timeline->isBox() || timeline->isPoint() || timeline->isSubEntity())
        return appendZRef(new ZRef(timeline), index);
    return nullptr;
}

// Hands the bone back without deleting it, so the caller owns it from here on. An index of -1 is
// turned into the last row.
BoneRef* MainlineKey::removeBoneRef(int index)
{
    BoneRef* bone = itemAt(boneRefs, index);
    if (!bone)
        return nullptr;
    // The row has to go before setNewParentItem(nullptr), which calls removeChildItem() on this
    // key again: with the row still there, the two would call each other without end.
    boneRefs.removeAt(index == -1 ? boneRefs.size() - 1 : index);
    indexValid = false;
    sortIndexValid = false;
    bone->setNewParentItem(nullptr);
    return bone;
}

BoneRef* MainlineKey::removeBoneRef(BoneRef* ref)
{
    if (!ref)
        return nullptr;
    const int index = boneRefs.indexOf(ref);
    // A reference that is not in the list is returned as well, so a result that is not null does
    // not prove that something was removed.
    return index < 0 ? ref : removeBoneRef(index);
}

ZRef* MainlineKey::removeZRef(int index)
{
    ZRef* z = itemAt(zRefs, index);
    if (!z)
        return nullptr;
    // The same order as for a bone: out of the list first, then away from the parent.
    zRefs.removeAt(index == -1 ? zRefs.size() - 1 : index);
    indexValid = false;
    z->setNewParentItem(nullptr);
    return z;
}

ZRef* MainlineKey::removeZRef(ZRef* ref)
{
    if (!ref)
        return nullptr;
    const int index = zRefs.indexOf(ref);
    return index < 0 ? ref : removeZRef(index);
}

void MainlineKey::renameObjectId(int oldId, int newId)
{
    // An object id occurs in three places: as a reference's own id, as the parent id in its
    // children, and in a bone's list of children. All three are changed in one pass, or the bone
    // tree would come apart.
    const int count = refCount();
    for (int i = 0; i < count; ++i) {
        ObjectRef* reference = ref(i);
        if (!reference)
            continue;
        if (reference->objectId() == oldId)
            reference->setObjectId(newId);
        if (reference->parentId() == oldId)
            reference->setParentIdValue(newId);
        reference->renameBoneChild(oldId, newId);
    }
}

void MainlineKey::deleteRef(ObjectRef* ref, bool reparentChildren, bool anyKind)
{
    if (!ref)
        return;
    // Skins live in the bone list and skin fragments in the z list. A kind that fits neither is
    // left alone unless anyKind is set, and then both lists are searched.
    const bool inBoneList = ref->isBone() || ref->isSkin();
    const bool inZList = ref->isSprite() || ref->isSkinFragment() || ref->isBox() || ref->isPoint()
        || ref->isSubEntity();
    if (!inBoneList && !inZList && !anyKind)
        return;
    const bool reparent = reparentChildren && (inBoneList || inZList);

    // A reference belonging to another key is not taken apart: neither its parent nor its children
    // are changed.
    if (reparent && ref->parent() == this) {
        if (ObjectRef* parentBone = ref->parentBoneRef())
            parentBone->removeBoneChild(ref->objectId(), ref->segmentIndex());
        const DisplayInfo oldParentWorld = ref->currentInfo();
        // The children are collected first, because giving a child a new parent can change the
        // list being walked.
        QVector<ObjectRef*> children;
        for (int i = 0; i < ref->boneChildCount(); ++i) {
            if (ObjectRef* child = ref->boneChild(i))
                children.append(child);
        }
        // With parent id -1 the children become roots. They are handed the pose of the bone they
        // leave, which has to be read while that bone still exists.
        for (ObjectRef* child : children)
            child->setParentId(-1, oldParentWorld, DisplayInfo(), false, true, nullptr);
    }
    // Only the list its kind belongs to is searched, or both for any kind.
    if (inBoneList || (!inZList && anyKind)) {
        if (BoneRef* bone = ref->toBoneRef()) {
            // Membership is checked so that a reference owned by another key is not deleted here.
            if (boneRefs.contains(bone)) {
                delete bone;
                // The reference is gone now, and the search of the z list below would still use
                // the pointer.
                return;
            }
        }
    }
    if (inZList || (!inBoneList && anyKind)) {
        if (ZRef* z = ref->toZRef()) {
            if (zRefs.contains(z))
                delete z;
        }
    }
}

void MainlineKey::loadFromStream(QXmlStreamReader* reader, int& mainlineCount,
                                 QMap<QPair<int, int>, QPair<int, int> >& fileMap)
{
    if (!reader)
        return;
    keyTime = 0;
    TimelineKey::timesChanged();
    const QXmlStreamAttributes attributes = reader->attributes();
    if (hasText(attributes, QStringLiteral("time")))
        keyTime = attributeText(attributes, QStringLiteral("time")).toInt();
    // The curve type is set first, because it is what cCount() is asked for afterwards. Attributes
    // are numbered from 1 and the curve from 0, so c1 goes to setC(0).
    if (hasText(attributes, QStringLiteral("curve_type"))) {
        curve.setCurveType(attributeText(attributes, QStringLiteral("curve_type")));
        for (int n = 1; n <= curve.cCount(); ++n) {
            const QString name = QStringLiteral("c") + QString::number(n);
            if (hasText(attributes, name))
                curve.setC(n - 1, attributeText(attributes, name).toDouble());
        }
    }

    // References are appended before they are read, so that they already have their parent while
    // loading. Inline object and bone elements are turned into timeline keys by readObject().
    readChildElements(reader, [&](const QStringRef& name) {
        if (name == QLatin1String("bone_ref"))
            appendBoneRef(new BoneRef, -1)->loadFromStream(reader, mainlineCount);
        else if (name == QLatin1String("object_ref"))
            appendZRef(new ZRef, -1)->loadFromStream(reader, mainlineCount);
        else if (name == QLatin1String("object") || name == QLatin1String("bone"))
            readObject(reader, mainlineCount, fileMap);
        else
            return XmlChild::Skip;
        return XmlChild::Read;
    });
}

void MainlineKey::loadFromJson(const QJsonObject& key, int& mainlineCount,
                               QMap<QPair<int, int>, QPair<int, int> >& fileMap)
{
    keyTime = 0;
    TimelineKey::timesChanged();
    const QVariant time = jsonMember(key, QLatin1String("time"));
    if (time.isValid())
        keyTime = intFromVariant(time);
    const QVariant curveType = jsonMember(key, QLatin1String("curve_type"));
    if (curveType.isValid()) {
        curve.setCurveType(curveType.toString());
        for (int n = 1; n <= curve.cCount(); ++n) {
            const QVariant c = jsonMember(key, QStringLiteral("c") + QString::number(n));
            if (c.isValid())
                curve.setC(n - 1, c.toDouble());
        }
    }
    // Entries are taken group by group, not in the order of the text as in the XML reader: inline
    // objects come first, then inline bones, then the two kinds of reference.
    forEachJsonObject(key, QLatin1String("object"), [&](const QJsonObject& entry) {
        readObjectFromJson(entry, false, mainlineCount, fileMap);
    });
    forEachJsonObject(key, QLatin1String("bone"), [&](const QJsonObject& entry) {
        readObjectFromJson(entry, true, mainlineCount, fileMap);
    });
    forEachJsonObject(key, QLatin1String("bone_ref"), [&](const QJsonObject& entry) {
        appendBoneRef(new BoneRef, -1)->loadFromJson(entry, mainlineCount);
    });
    forEachJsonObject(key, QLatin1String("object_ref"), [&](const QJsonObject& entry) {
        appendZRef(new ZRef, -1)->loadFromJson(entry, mainlineCount);
    });
}

// Makes a place for a pose written inside the mainline key itself: an object in the entity, a
// timeline for it, and a timeline key that the caller fills. Null means that nothing was set up,
// either for want of an entity or animation or because the entity refused the object.
TimelineKey* MainlineKey::convertOlderEntry(bool isBone, int& mainlineCount)
{
    Entity* entity = parentEntity();
    Animation* animation = parentAnimation();
    if (!entity || !animation)
        return nullptr;
    const QString name = uniqueName(QStringLiteral("__object_000"), entity->objectNames(-1));
    Object* object = entity->objectFromName(name);
    Timeline* timeline = nullptr;
    if (!object) {
        object = new Object(name, isBone ? BoneObjectType : SpriteObjectType);
        // A negative result means the entity did not take the object, so it still belongs to this
        // method and is deleted.
        if (entity->appendObject(object, -1, true) < 0) {
            delete object;
            return nullptr;
        }
    } else {
        timeline = animation->timelineFromObjectName(name);
    }
    if (!timeline) {
        timeline = animation->appendTimeline(new Timeline(), -1, false);
        animation->setTimelineToObject(timeline->row(), object, false);
        // Counts the timelines added here, so that the caller's running number stays in step with
        // the animation.
        ++mainlineCount;
    }
    TimelineKey* key = new TimelineKey;
    timeline->appendTimelineKey(key, true, false);
    appendZRef(new ZRef(timeline), -1);
    return key;
}

void MainlineKey::finishOlderEntry(TimelineKey* key)
{
    // Runs after the entry has been read, so this time and the instant curve replace what reading
    // left in the key.
    key->setStoredTime(keyTime);
    key->tweenInfo().setCurveToInstant();
}

void MainlineKey::readObject(QXmlStreamReader* reader, int& mainlineCount,
                             QMap<QPair<int, int>, QPair<int, int> >& fileMap)
{
    if (!reader)
        return;
    const QXmlStreamAttributes attributes = reader->attributes();
    // A name marks a reference, not an inline pose. This holds just for a key inside an entity.
    if (parentEntity() && hasText(attributes, QStringLiteral("name"))) {
        // An older form of object reference.
        appendZRef(new ZRef, -1)->loadFromStream(reader, mainlineCount);
        return;
    }
    const bool isBone = reader->name() == QLatin1String("bone")
        || attributeText(attributes, QStringLiteral("object_type")) == QLatin1String("bone");
    TimelineKey* key = convertOlderEntry(isBone, mainlineCount);
    if (!key) {
        // The caller reports the element as read, so its content must be consumed here too, or the
        // reader would go on in the middle of it.
        skipUnknownElement(reader);
        return;
    }
    key->readObject(reader, fileMap, nullptr);
    finishOlderEntry(key);
}

void MainlineKey::readObjectFromJson(const QJsonObject& entry, bool boneEntry, int& mainlineCount,
                                     QMap<QPair<int, int>, QPair<int, int> >& fileMap)
{
    if (parentEntity() && jsonMember(entry, QLatin1String("name")).isValid()) {
        appendZRef(new ZRef, -1)->loadFromJson(entry, mainlineCount);
        return;
    }
    // A JSON entry carries no element name; boneEntry says which list it came from.
    const bool isBone =
        boneEntry || jsonMember(entry, QLatin1String("object_type")).toString() == QLatin1String("bone");
    TimelineKey* key = convertOlderEntry(isBone, mainlineCount);
    if (!key)
        return;
    key->readObjectFromJson(entry, fileMap, nullptr);
    finishOlderEntry(key);
}

void MainlineKey::sortRefsByLoadZIndex(bool)
{
    // References with a z index first, ascending; the rest after them; ties keep their order.
    std::stable_sort(zRefs.begin(), zRefs.end(), [](const ZRef* a, const ZRef* b) {
        // A null entry counts as having no z index. Indexes 2, -1, 0 come out as 0, 2, -1.
        const int za = a ? a->loadZIndex() : -1;
        const int zb = b ? b->loadZIndex() : -1;
        return za >= 0 && (zb < 0 || za < zb);
    });
    // Of several z references with one identity the first in the list wins, and sorting may have
    // changed which one that is.
    indexValid = false;
}

// Roots are the bone-list references without a parent bone reference in this
// key; numbering and writing both take them so, or a bone would be written
// with a number that was never given to it.
QVector<ObjectRef*> MainlineKey::rootRefs(bool skins) const
{
    QVector<ObjectRef*> roots;
    for (BoneRef* bone : boneRefs) {
        if (bone && (skins ? bone->isSkin() : bone->isBone()) && !bone->parentBoneRef())
            roots.append(bone);
    }
    return roots;
}

void MainlineKey::applyBoneSaveSortIds()
{
    // One counter runs through the trees of bones and then on through those of skins. writeBones()
    // walks the roots in the same order, and the two must stay alike.
    int counter = 0;
    for (ObjectRef* root : rootRefs(false))
        root->applyBoneSaveSortIds(counter);
    for (ObjectRef* root : rootRefs(true))
        root->applyBoneSaveSortIds(counter);
}

void MainlineKey::writeBones(QXmlStreamWriter* writer)
{
    for (ObjectRef* root : rootRefs(false))
        root->writeBoneToStream(writer, nullptr);
    for (ObjectRef* root : rootRefs(true))
        root->writeBoneToStream(writer, nullptr);
}

void MainlineKey::writeBones(QList<QVariant>* list)
{
    // Follows the order of the XML writer, so that both forms agree with the sort ids.
    for (ObjectRef* root : rootRefs(false))
        root->writeBoneToStream(list, nullptr);
    for (ObjectRef* root : rootRefs(true))
        root->writeBoneToStream(list, nullptr);
}
QVector<ObjectRef*> MainlineKey::mandatoryRefs(bool, ObjectRef* excluded, bool skipSelected)
{
    QVector<ObjectRef*> result;
    const int count = refCount();
    for (int i = 0; i < count; ++i) {
        ObjectRef* reference = ref(i);
        // Each reference without a parent bone adds itself and its descendants, so those below a
        // bone are skipped here or they would be listed twice. Parentless z references count as
        // roots too.
        if (reference && !reference->parentBoneRef())
            result += reference->mandatoryRefsForSelfAndDescendants(false, nullptr, excluded, skipSelected);
    }
    return result;
}

void MainlineKey::setModelToZOrderedRefs(QStandardItemModel* model)
{
    setModelToZOrderedRefsThread(model);
}

void MainlineKey::setModelToZOrderedRefsThread(QStandardItemModel* model)
{
    if (!model)
        return;
    const int size = zRefs.size();
    // Surplus rows are taken from the front until no more are left than there are z references.
    // Missing rows need no extra step, since setItem() enlarges the model.
    while (model->rowCount() > size)
        model->removeRows(0, 1);
    for (int i = 0; i < size; ++i) {
        // The list runs from back to front and the model from top to bottom, so the order is
        // turned round: of 3 references, number 0 goes to row 2 and number 2 to row 0.
        if (ZRef* entry = zRefs.at(i))
            model->setItem(size - 1 - i, 0, entry->getZListProxy());
    }
}
