/*
 * Represents one timeline's appearance in one main line key, together with its place in the bone
 * hierarchy. Parents and children are held as ids and resolved through the main line key, so a
 * reference outside a key finds no timeline, parent or child. Timeline and parent lookups are
 * cached and checked against generation counters before use. World transforms come from walking
 * the parent chain, with walks bounded by the key's bone count. On top of that sit reparenting,
 * the target state for tweening towards another key, and the choice of timeline keys that must
 * exist because the lineage changes.
 */
#include "model/objectref.h"

#include <QVarLengthArray>

#include <cmath>

#include "document/file.h"
#include "model/animation.h"
#include "model/boneref.h"
#include "model/editorqueries.h"
#include "model/entity.h"
#include "model/kelvanesettings.h"
#include "model/mainlinekey.h"
#include "model/object.h"
#include "model/objecttype.h"
#include "model/timeline.h"
#include "model/timelinekey.h"

namespace {

bool samePivot(const DisplayInfo& a, const DisplayInfo& b, bool throughCharMaps)
{
    // The tolerance absorbs rounding: 0.5 and 0.500001 count as the same pivot, 0.5 and 0.5001 do
    // not.
    return std::fabs(a.pivotX(throughCharMaps) - b.pivotX(throughCharMaps)) < 1e-5
        && std::fabs(a.pivotY(throughCharMaps) - b.pivotY(throughCharMaps)) < 1e-5;
}

}

ObjectRef::ObjectRef(Timeline* timeline, int segmentIndex)
    : pasteIncluded(true), objectIdentifier(timeline ? timeline->objectId() : -1), segment(segmentIndex)
{
}

// The base is default constructed, so the copy does not take over the other reference's place in a
// key; setTo brings the ids, the child list and the current info.
ObjectRef::ObjectRef(const ObjectRef& other)
    : KelvaneModelItem(), pasteIncluded(other.pasteIncluded), loadZ(other.loadZ)
{
    setTo(other);
}

// Generation counter for the parent pointers cached by parentBoneRef. A single destroyed reference
// makes the cached pointers of the whole program stale, which costs a new lookup but avoids having
// to know who points at whom.
quint64 ObjectRef::refsDestroyed = 1;

ObjectRef::~ObjectRef()
{
    // A parent bone kept by any reference may be this one.
    ++refsDestroyed;
}

void ObjectRef::leaveParent()
{
    if (parent())
        parent()->removeChildItem(this);
}

void ObjectRef::setTo(const ObjectRef& other)
{
    if (this == &other)
        return;
    // Compared before the members are overwritten, while the key is told at the end, so that it
    // sees the new id and segment when it reacts.
    const bool identityChanged = segment != other.segment || objectIdentifier != other.objectIdentifier;
    segment = other.segment;
    objectIdentifier = other.objectIdentifier;
    parentIdentifier = other.parentIdentifier;
    children = other.children;
    current = other.current;
    pasteIncluded = other.pasteIncluded;
    loadZ = other.loadZ;
    // The sort id is not copied but reset to -1. Going through the setter lets the key hear of the
    // change when there was another value.
    setSortId(-1);
    if (identityChanged) {
        if (MainlineKey* key = parentMainlineKey())
            key->refIdentityChanged();
    }
}

ObjectRef& ObjectRef::operator=(const ObjectRef& other)
{
    setTo(other);
    return *this;
}

void ObjectRef::setObjectId(int id)
{
    if (objectIdentifier == id)
        return;
    objectIdentifier = id;
    if (MainlineKey* key = parentMainlineKey())
        key->refIdentityChanged();
}

void ObjectRef::setSortId(int id)
{
    if (saveSortId == id)
        return;
    const int old = saveSortId;
    saveSortId = id;
    // The reference already carries the new sort id here, so the old one has to be passed along
    // for the key to know what it replaced.
    if (MainlineKey* key = parentMainlineKey())
        key->refSortIdChanged(this, old);
}

void ObjectRef::setSegmentIndex(int index)
{
    if (segment == index)
        return;
    segment = index;
    if (MainlineKey* key = parentMainlineKey())
        key->refIdentityChanged();
}

// The way up to the key, animation and entity starts here. Outside a main line key this is null,
// and the lookups built on it fall back to null, an empty name, NoObjectType or NO_TIME.
MainlineKey* ObjectRef::parentMainlineKey() const
{
    return parent() ? parent()->toMainlineKey() : nullptr;
}

Animation* ObjectRef::parentAnimation() const
{
    MainlineKey* key = parentMainlineKey();
    return key ? key->parentAnimation() : nullptr;
}

Entity* ObjectRef::parentEntity() const
{
    Animation* animation = parentAnimation();
    return animation ? animation->parentEntity() : nullptr;
}

// Finds the timeline by object id and remembers it. The remembered result, which may be null,
// holds while the rows generation, the animation and the object id are unchanged; a change in one
// of the three forces a new search.
Timeline* ObjectRef::timeline() const
{
    Animation* animation = parentAnimation();
    if (!animation)
        return nullptr;
    const quint64 generation = Animation::timelineRowsGeneration();
    if (timelineFoundGeneration != generation || timelineFoundIn != animation
        || timelineFoundFor != objectIdentifier) {
        timelineFound = animation->timelineFromObjectId(objectIdentifier);
        timelineFoundIn = animation;
        timelineFoundFor = objectIdentifier;
        timelineFoundGeneration = generation;
    }
    return timelineFound;
}

// The entity's object list is asked first; the timeline's own object serves as fallback when the
// entity has none with this id.
Object* ObjectRef::object() const
{
    if (Entity* entity = parentEntity()) {
        if (Object* found = entity->objectFromId(objectIdentifier))
            return found;
    }
    Timeline* own = timeline();
    return own ? own->object() : nullptr;
}

QString ObjectRef::name() const
{
    Object* found = object();
    return found ? found->name() : QString();
}

int ObjectRef::objectType() const
{
    Object* found = object();
    return found ? found->objectType() : NoObjectType;
}

bool ObjectRef::isBone() const { return objectType() == BoneObjectType; }
bool ObjectRef::isSprite() const { return objectType() == SpriteObjectType; }
bool ObjectRef::isBox() const { return objectType() == BoxObjectType; }
bool ObjectRef::isPoint() const { return objectType() == PointObjectType; }
bool ObjectRef::isSubEntity() const { return objectType() == SubEntityObjectType; }
bool ObjectRef::isSkinFragment() const { return objectType() == SkinObjectType; }
// A skin object may be shown by several references. The one among the bone references (refType 0)
// is the skin itself, while isSkinFragment holds for a reference of either kind.
bool ObjectRef::isSkin() const { return refType() == 0 && isSkinFragment(); }

int ObjectRef::refType() const
{
    const int type = kelvaneItemType();
    if (type == BoneRefItem)
        return 0;
    if (type == ZRefItem)
        return 1;
    return -1;
}

int ObjectRef::time() const
{
    MainlineKey* key = parentMainlineKey();
    return key ? key->currentTime() : TimelineKey::NO_TIME;
}

Address ObjectRef::address()
{
    // The key's path (see MainlineKey::address) and the reference's place in it.
    MainlineKey* key = parentMainlineKey();
    Animation* animation = key ? key->parentAnimation() : nullptr;
    Entity* entity = animation ? animation->parentEntity() : nullptr;
    if (!entity)
        return Address(model(), QVector<int>(), this);
    // The path is entity, animation and key id, then 0 for the bone list or 1 for the other list,
    // then the row in it. The third bone reference of a key thus ends in 0, 2.
    return Address(key->model(), {entity->id(), animation->id(), key->id(), refType() == 0 ? 0 : 1, row()}, this);
}

// Finds the key of this reference's timeline at the time of its main line key. With byName the
// timeline is looked up again in the animation by its name, which may lead to another timeline
// than the object id does. exactOnly and storedTimes are handed on to the timeline.
TimelineKey* ObjectRef::timelineKey(bool exactOnly, bool byName, bool storedTimes) const
{
    Timeline* own = timeline();
    Animation* animation = parentAnimation();
    MainlineKey* key = parentMainlineKey();
    if (!own || !animation || !key)
        return nullptr;
    if (byName) {
        own = animation->timelineFromObjectName(own->name());
        if (!own)
            return nullptr;
    }
    return own->actualKeyFromTime(key->currentTime(), exactOnly, storedTimes);
}

// Leaves out untouched when there is no timeline or main line key, so the caller must pass a key
// that already holds usable values.
void ObjectRef::tweenedKey(TimelineKey* out) const
{
    Timeline* own = timeline();
    MainlineKey* key = parentMainlineKey();
    if (own && key)
        own->keyFromTime(out, key->currentTime(), false, nullptr);
}

// Resolves the stored parent id directly in the entity, as parentBoneTimeline does in the
// animation. Neither asks for an editor override, so both can differ from what parentBoneRef
// returns.
Object* ObjectRef::parentBoneObj() const
{
    Entity* entity = parentEntity();
    return entity ? entity->objectFromId(parentIdentifier) : nullptr;
}

Timeline* ObjectRef::parentBoneTimeline(bool) const
{
    Animation* animation = parentAnimation();
    return animation ? animation->timelineFromObjectId(parentIdentifier) : nullptr;
}

void ObjectRef::setInitParent(ObjectRef* parentRef)
{
    if (parentRef)
        parentIdentifier = parentRef->row();
}

// A child is kept as an (object id, segment) pair and looked up in the key on each call. The
// result can be null even for a valid index when the key holds no such reference, so callers test
// it.
ObjectRef* ObjectRef::boneChild(int index) const
{
    MainlineKey* key = parentMainlineKey();
    if (!key || index < 0 || index >= children.size())
        return nullptr;
    const ChildId& child = children.at(index);
    return key->refFromId(child.first, child.second);
}

void ObjectRef::removeBoneChild(int objectId, int segmentIndex)
{
    children.removeOne(ChildId(objectId, segmentIndex));
}

// Changes the entries of the object in whatever segment they are, since the object id is the first
// half of each pair.
void ObjectRef::renameBoneChild(int oldObjectId, int newObjectId)
{
    for (ChildId& child : children) {
        if (child.first == oldObjectId)
            child.first = newObjectId;
    }
}

// Gives -1 when the key has no such segment, the same as for a fragment whose stored parent id is
// -1.
int ObjectRef::segmentParentBoneId(int segmentIndex) const
{
    MainlineKey* key = parentMainlineKey();
    ObjectRef* fragment = key ? key->refFromTimeline(timeline(), segmentIndex) : nullptr;
    return fragment ? fragment->parentId() : -1;
}

ObjectRef* ObjectRef::fragSegRef(int segmentIndex) const
{
    if (!isSkin())
        return nullptr;
    MainlineKey* key = parentMainlineKey();
    ObjectRef* fragment = key ? key->refFromId(objectIdentifier, segmentIndex) : nullptr;
    return fragment && fragment->isSkinFragment() ? fragment : nullptr;
}

// Bound for walks up or down the hierarchy. Without a cycle, a reference has no more ancestors
// than the key has bones: with 3 bones the limit is 4, and a longer walk must have met a bone
// twice.
int ObjectRef::hierarchyLimit() const
{
    MainlineKey* key = parentMainlineKey();
    return key ? key->boneRefCount() + 1 : 1;
}

// Generation 1 is the parent, 2 the grandparent. Null comes back for numbers outside 1 to
// hierarchyLimit() and when the chain ends early.
ObjectRef* ObjectRef::anscestor(int generations)
{
    if (generations < 1 || generations > hierarchyLimit())
        return nullptr;
    ObjectRef* step = this;
    for (int i = 0; i < generations && step; ++i)
        step = step->parentBoneRef();
    return step;
}

// Counts steps up to the ancestor. For a sprite under a hand under an arm, the arm gives 2; a null
// ancestor counts to the root and also gives 2. An ancestor that is not in the chain gives -1, but
// a reference without a parent gives 0 whatever is asked, so 0 means "no parent" and not "found".
int ObjectRef::stepsToAnscestor(ObjectRef* ancestor)
{
    const int limit = hierarchyLimit();
    int steps = 0;
    ObjectRef* step = parentBoneRef();
    if (!step)
        return 0;
    while (step && steps < limit) {
        ++steps;
        if (step == ancestor)
            return steps;
        step = step->parentBoneRef();
    }
    return ancestor ? -1 : steps;
}

bool ObjectRef::isBoneAncestorOf(ObjectRef* other)
{
    if (!other)
        return false;
    const int limit = other->hierarchyLimit();
    ObjectRef* step = other->parentBoneRef();
    for (int i = 0; step && i < limit; ++i) {
        if (step == this)
            return true;
        step = step->parentBoneRef();
    }
    return false;
}

// Returns the nearest ancestor that also appears in the given key, as the reference found there
// and not the one in this key. Asking with the reference's own key gives null.
ObjectRef* ObjectRef::nextOfKin(MainlineKey* key)
{
    if (!key || key == parentMainlineKey())
        return nullptr;
    const int limit = hierarchyLimit();
    ObjectRef* step = parentBoneRef();
    for (int i = 0; step && i < limit; ++i) {
        if (ObjectRef* found = key->refFromTimeline(step->timeline(), -1))
            return found;
        step = step->parentBoneRef();
    }
    return nullptr;
}

// Compares the object ids of the two parent chains level by level; the two references' own ids are
// not compared. An excluded or selected ancestor ends its chain as if it were the root. Hand, arm
// against hand, arm is equal; hand alone against hand, arm is not, as one chain ends first.
bool ObjectRef::lineageEqual(ObjectRef* other, ObjectRef* excluded, bool skipSelected)
{
    if (!other || this == excluded || (skipSelected && isSelected()))
        return false;
    auto present = [&](ObjectRef* ref) -> ObjectRef* {
        if (!ref || ref == excluded || (skipSelected && ref->isSelected()))
            return nullptr;
        return ref;
    };
    ObjectRef* a = present(parentBoneRef());
    ObjectRef* b = present(other->parentBoneRef());
    const int limit = qMax(hierarchyLimit(), other->hierarchyLimit());
    for (int i = 0; i <= limit; ++i) {
        if (!a || !b)
            return !a && !b;
        if (a->objectId() != b->objectId())
            return false;
        a = present(a->parentBoneRef());
        b = present(b->parentBoneRef());
    }
    // Reached when neither chain ended within the limit, which takes a parent cycle; that counts
    // as unequal.
    return false;
}

DisplayInfo ObjectRef::tweenedDisplayInfo() const
{
    Timeline* own = timeline();
    MainlineKey* key = parentMainlineKey();
    if (!own || !key)
        return DisplayInfo();
    return own->displayInfoFromTime(key->currentTime());
}

DisplayInfo ObjectRef::unmappedInfo()
{
    // Walk up to the root (bounded, in case a file holds a parent cycle), then compose downwards.
    QVector<ObjectRef*> chain;
    const int limit = hierarchyLimit();
    for (ObjectRef* step = this; step && chain.size() <= limit; step = step->parentBoneRef()) {
        if (chain.contains(step))
            break;
        chain.append(step);
    }
    // The chain holds at least this reference, so last() is valid. For sprite, hand, arm the loop
    // starts with the arm, places the hand in it and then the sprite in the hand; the reverse
    // order would apply transforms to parents not yet in world space.
    DisplayInfo world = chain.last()->displayInfo();
    for (int i = chain.size() - 2; i >= 0; --i)
        world = chain.at(i)->displayInfo().unmapFromParentInfo(world);
    return world;
}

TimelineKey* ObjectRef::parentBoneTimelineKey()
{
    ObjectRef* parentRef = parentBoneRef();
    return parentRef ? parentRef->timelineKey(true, false, false) : nullptr;
}

// Points into the parent's own timeline key, so writing through it edits that key and it must not
// outlive it. Null when the parent has no key exactly at this time.
DisplayInfo* ObjectRef::parentBoneDisplayInfo()
{
    TimelineKey* key = parentBoneTimelineKey();
    return key ? &key->displayInfo() : nullptr;
}

DisplayInfo ObjectRef::parentBoneCurrentInfo(bool)
{
    ObjectRef* parentRef = parentBoneRef();
    return parentRef ? parentRef->currentInfo() : DisplayInfo();
}

// Tweens the reference at its key's time, places it in the parent's world transform and, with
// recurse, does the same for its descendants. Without parentWorld the result stays relative to the
// parent, and the descendants are then composed on top of that.
void ObjectRef::updateCurrentInfo(const DisplayInfo* parentWorld, bool, bool recurse, bool)
{
    // Explicit stack: depth bounded by the key's bone count, so a parent cycle read from a file cannot recurse forever.
    // A child's parent transform is its parent's current info, which stays put
    // while the walk lasts, so the stack holds pointers and rarely allocates.
    struct Pending
    {
        ObjectRef* ref;
        const DisplayInfo* parentWorld;
        int depth;
    };
    const int limit = hierarchyLimit();
    QVarLengthArray<Pending, 64> stack;
    stack.append({this, parentWorld, 0});
    while (!stack.isEmpty()) {
        const Pending pending = stack.last();
        stack.removeLast();
        ObjectRef* ref = pending.ref;
        Timeline* own = ref->timeline();
        MainlineKey* key = ref->parentMainlineKey();
        // Skips the children as well, because they would be composed from a current info that was
        // not updated.
        if (!own || !key)
            continue;
        TimelineKey shown;
        own->keyFromTime(&shown, key->currentTime(), false, nullptr);
        ref->current = shown.displayInfo();
        // A world transform passed for a reference that has no parent bone is ignored; its own
        // values already are world values.
        if (pending.parentWorld && ref->parentBoneRef())
            ref->current = ref->current.unmapFromParentInfo(*pending.parentWorld);
        if (!recurse || pending.depth >= limit)
            continue;
        // Pushed in reverse, so the children come off the stack in list order. The parent's
        // current was written just above, before a child can read it through the pointer.
        for (int i = ref->children.size() - 1; i >= 0; --i) {
            if (ObjectRef* child = ref->boneChild(i))
                stack.append({child, &ref->current, pending.depth + 1});
        }
    }
}

QPixmap ObjectRef::pixmap(bool throughCharacterMap) const
{
    TimelineKey* key = timelineKey(false, false, false);
    return key ? key->pixmap(throughCharacterMap) : QPixmap();
}

// Moves the reference under another bone, or detaches it when the key has no bone reference with
// the new id. With keepWorld, the timeline key exactly at this time is converted from the old
// parent's space to world and then into the new parent's; other keys of the timeline keep their
// values. The caller supplies both world transforms.
void ObjectRef::setParentId(int newParentId, const DisplayInfo& oldParentWorld, const DisplayInfo& newParentWorld,
                            bool byName, bool keepWorld, ObjectRef*)
{
    MainlineKey* key = parentMainlineKey();
    ObjectRef* newParent = key ? key->refFromId(newParentId, -1) : nullptr;
    if (newParent && !newParent->isBone())
        return;
    // A reference cannot hang under itself or under one of its own descendants.
    if (newParent && (newParent == this || isBoneAncestorOf(newParent)))
        return;
    ObjectRef* oldParent = parentBoneRef();
    if ((!key || !newParent) && !oldParent)
        return;

    // Fetched before the hierarchy changes. The conversion to world space must use the old parent,
    // and the one at the end the new parent.
    TimelineKey* exactKey = timelineKey(true, byName, false);
    if (exactKey && oldParent && keepWorld)
        exactKey->displayInfo() = exactKey->displayInfo().unmapFromParentInfo(oldParentWorld);
    if (oldParent)
        oldParent->removeBoneChild(objectIdentifier, segment);
    parentIdentifier = newParentId;
    // The cached pointer belongs to the old parent id; the parentBoneRef call below then looks the
    // parent up afresh.
    parentFound = nullptr;
    if (newParent)
        newParent->appendBoneChild(objectIdentifier, segment);
    // After detaching there is no parent here, so the key keeps the world values from the first
    // step.
    if (exactKey && keepWorld && parentBoneRef())
        exactKey->displayInfo() = exactKey->displayInfo().mapToParentInfo(newParentWorld);
}

// Gives target, a state of the other reference, the pivot of own while locking its position. The
// size comes from the other reference: the shown image of its key for a sprite, the default state
// for a box. Other types leave target alone and return false. The parent transform is the stored
// current info, so updateCurrentInfo has to have run on the parent for it to be up to date.
bool ObjectRef::changePivotOfOther(DisplayInfo& target, const DisplayInfo& own, ObjectRef* other,
                                   bool throughCharMaps)
{
    const int type = objectType();
    if (type == SpriteObjectType) {
        const TimelineKey* key = other->timelineKey(false, false, false);
        const QSize image = key ? key->fileInfo().shownSize(throughCharMaps) : QSize(0, 0);
        target.changePivotWithLockedPosition(own.pivotX(throughCharMaps), own.pivotY(throughCharMaps),
                                             image.width(), image.height(), false, parentBoneCurrentInfo(false),
                                             throughCharMaps);
        return true;
    }
    if (type == BoxObjectType) {
        Object* otherObject = other->object();
        const double width = otherObject ? otherObject->defaultState().displayInfo().width() : 0.0;
        const double height = otherObject ? otherObject->defaultState().displayInfo().height() : 0.0;
        target.changePivotWithLockedPosition(own.pivotX(throughCharMaps), own.pivotY(throughCharMaps), width,
                                             height, false, parentBoneCurrentInfo(false), false);
        return true;
    }
    return false;
}

// File, tween and entity info are taken from the key itself; the transform and time come from the
// caller. Without the mesh an empty skin info is stored.
void ObjectRef::storeSnapshot(TimelineKey* key, const DisplayInfo& info, int time, bool withMesh)
{
    key->dynamicSave().setSave(key->fileInfo(), info, key->tweenInfo(), time, key->entityInfo(),
                               ValKey_DEPRECATED(), withMesh ? key->skinInfo() : SkinInfo());
}

// Returns the state to tween towards: the other reference's transform expressed in this
// reference's parent space and, for sprites and boxes, with this reference's pivot. With save, the
// result is also kept as a snapshot in the exact timeline key where parent or pivot differs, and
// an earlier snapshot is reset where neither does.
DisplayInfo ObjectRef::dynamicBInfo(ObjectRef* other, bool save, MainlineKey* nextKey, bool throughCharMaps)
{
    // Stays this reference's own time when the caller passes nextKey; the time of the following
    // key is used if that key is looked up here.
    int snapshotTime = time();
    if (save && !nextKey) {
        TimelineKey* ownKey = timelineKey(true, true, false);
        Timeline* own = timeline();
        if (ownKey && own) {
            const int index = own->indexOfChild(ownKey);
            TimelineKey* next = index >= 0 ? own->key(index + 1 < own->keyCount() ? index + 1 : -2) : nullptr;
            Animation* animation = parentAnimation();
            // The last key of a looping animation continues with the first: with keys 0, 1 and 2,
            // key 2 is followed by key 0. index > 0 keeps a lone key from becoming its own
            // successor.
            if (!next && index > 0 && animation && animation->isLooping())
                next = own->key(0);
            nextKey = next ? next->mainKey() : nullptr;
            if (nextKey)
                snapshotTime = nextKey->currentTime();
        }
    }

    if (!other) {
        const DisplayInfo own = displayInfo();
        TimelineKey* exactKey = save ? timelineKey(true, false, false) : nullptr;
        // Without a key to come, a snapshot from an earlier save must not stay behind.
        if (exactKey && nextKey)
            storeSnapshot(exactKey, own, snapshotTime, false);
        else if (exactKey)
            exactKey->dynamicSave().init(-1);
        return own;
    }

    const DisplayInfo a = displayInfo();
    DisplayInfo b = other->displayInfo();
    // Null unless saving, which switches off the snapshot branches below and leaves a plain query
    // without side effects on the key.
    TimelineKey* exactKey = save ? timelineKey(true, false, false) : nullptr;
    const int type = objectType();

    // Compares the files by pointer. Two missing files are equal too, so a pair without images
    // passes as the same image.
    auto sameImage = [&]() {
        TimelineKey* ownExact = timelineKey(true, false, false);
        TimelineKey* otherExact = other->timelineKey(true, true, false);
        File* ownFile = ownExact ? ownExact->fileInfo().file(throughCharMaps) : nullptr;
        File* otherFile = otherExact ? otherExact->fileInfo().file(throughCharMaps) : nullptr;
        return ownFile == otherFile;
    };

    // With different parents the two local transforms have no common frame, so the other one is
    // first taken to world space and then mapped into this reference's parent.
    if (parentBoneTimeline(false) != other->parentBoneTimeline(false)) {
        b = other->unmappedInfo();
        MainlineKey* otherKey = other->parentMainlineKey();
        ObjectRef* parentThere = otherKey ? otherKey->refFromTimeline(parentBoneTimeline(false), -1) : nullptr;
        // The nearest of this reference's ancestors that the other key shows too, as found there.
        ObjectRef* kin = nextOfKin(otherKey);
        ObjectRef* ownParent = parentBoneRef();
        // This reference's parent also appears in the other key, so its pose there is the right
        // frame for a state of that key.
        if (parentThere) {
            b = b.mapToParentInfo(parentThere->unmappedInfo());
        } else if (kin && kin->timeline() != parentBoneTimeline(false)) {
            MainlineKey* ownKey = parentMainlineKey();
            ObjectRef* kinHere = ownKey ? ownKey->refFromTimeline(kin->timeline(), -1) : nullptr;
            if (ownParent && kinHere) {
                // The parent is missing in the other key but a higher ancestor is there. The
                // parent's placement relative to that ancestor is taken from this key and attached
                // to the ancestor as posed in the other. If a hand is missing there but its arm is
                // not, the hand follows the arm's pose there.
                DisplayInfo relation = ownParent->unmappedInfo().mapToParentInfo(kinHere->unmappedInfo());
                relation = relation.unmapFromParentInfo(kin->unmappedInfo());
                b = b.mapToParentInfo(relation);
            }
        } else if (ownParent) {
            b = b.mapToParentInfo(ownParent->unmappedInfo());
        }
        if (!samePivot(a, b, throughCharMaps))
            changePivotOfOther(b, a, other, throughCharMaps);
        if (exactKey)
            storeSnapshot(exactKey, b, snapshotTime, true);
    } else if (exactKey) {
        // With the same parent, the other key's own values serve as they are unless the pivot has
        // to be converted, so just that case needs a snapshot.
        if (samePivot(a, b, throughCharMaps)) {
            exactKey->dynamicSave().init(-1);
        } else if (type == SpriteObjectType) {
            if (!sameImage()) {
                exactKey->dynamicSave().init(-1);
            } else {
                changePivotOfOther(b, a, other, throughCharMaps);
                storeSnapshot(exactKey, b, snapshotTime, true);
            }
        } else if (type == BoxObjectType) {
            changePivotOfOther(b, a, other, throughCharMaps);
            storeSnapshot(exactKey, b, snapshotTime, true);
        } else {
            exactKey->dynamicSave().init(-1);
        }
    }

    // Covers the plain query with equal parents, where no branch above has adjusted the pivot. A
    // sprite is converted only for the same image.
    if (!samePivot(a, b, throughCharMaps)) {
        if ((type == SpriteObjectType && sameImage()) || type == BoxObjectType)
            changePivotOfOther(b, a, other, throughCharMaps);
    }
    return b;
}


namespace {

bool countsAsAbsent(ObjectRef* ref, ObjectRef* excluded, bool skipSelected)
{
    return !ref || ref == excluded || (skipSelected && ref->isSelected());
}

// Finds the same timeline's reference in the neighbouring main line key, step being -1 or 1. A
// looping animation wraps around: with 4 keys, row 3 leads to row 0 and row 0 back to row 3. With
// a single looping key the neighbour is that key itself.
ObjectRef* counterpartInKey(const ObjectRef* ref, int step)
{
    MainlineKey* key = ref->parentMainlineKey();
    Animation* animation = key ? key->parentAnimation() : nullptr;
    if (!animation)
        return nullptr;
    const int row = animation->indexOfMainlineKey(key);
    const int count = animation->mainlineKeyCount();
    if (row < 0)
        return nullptr;
    int other = row + step;
    if (other < 0 || other >= count) {
        if (animation->loopingType() != Animation::Looping)
            return nullptr;
        other = other < 0 ? count - 1 : 0;
    }
    MainlineKey* neighbour = animation->mainlineKey(other);
    return neighbour ? neighbour->refFromTimeline(ref->timeline(), -1) : nullptr;
}

// The walks below follow child lists read from files; the depth bound stops a cycle.
void collectRefs(ObjectRef* ref, ObjectRef* stopAt, ObjectRef* excluded, bool skipSelected, int depth, int limit,
                 QVector<ObjectRef*>& out)
{
    // Parents are added before their children, and the list is not checked for repeats. stopAt
    // itself is included, its children are not.
    out.append(ref);
    if (ObjectRef* next = ref->nextTimelineKeyIsMandatory(excluded, skipSelected))
        out.append(next);
    if (ref == stopAt || depth >= limit)
        return;
    for (int c = 0; c < ref->boneChildCount(); ++c) {
        if (ObjectRef* child = ref->boneChild(c))
            collectRefs(child, stopAt, excluded, skipSelected, depth + 1, limit, out);
    }
}

void collectMandatoryRefs(ObjectRef* ref, ObjectRef* stopAt, ObjectRef* excluded, bool skipSelected, int depth,
                          int limit, QVector<ObjectRef*>& out)
{
    // A reference that is not mandatory does not end the walk, since a descendant may still be.
    // Unlike collectRefs, this takes the next counterpart along with its whole subtree.
    if (ref->timelineKeyIsMandatory(false, excluded, skipSelected)) {
        out.append(ref);
        if (ObjectRef* next = ref->nextTimelineKeyIsMandatory(excluded, skipSelected))
            out += next->refsForSelfAndDescendants(nullptr, excluded, skipSelected);
    }
    if (ref == stopAt || depth >= limit)
        return;
    for (int c = 0; c < ref->boneChildCount(); ++c) {
        if (ObjectRef* child = ref->boneChild(c))
            collectMandatoryRefs(child, stopAt, excluded, skipSelected, depth + 1, limit, out);
    }
}

}

ObjectRef* ObjectRef::previousCounterpart() const
{
    return counterpartInKey(this, -1);
}

ObjectRef* ObjectRef::nextCounterpart() const
{
    return counterpartInKey(this, 1);
}

// A timeline key must exist where the lineage begins, ends or changes, and where it is the
// timeline's sole key. With five main line keys, no looping, an unchanged lineage and several
// timeline keys, the first and last are mandatory and the middle three are not; if the parent
// changes at the fourth, the third and fourth become mandatory too.
bool ObjectRef::timelineKeyIsMandatory(bool, ObjectRef* excluded, bool skipSelected)
{
    if (countsAsAbsent(this, excluded, skipSelected) || !parentAnimation())
        return false;
    TimelineKey* exactKey = timelineKey(true, false, false);
    Timeline* keyLine = exactKey ? exactKey->parentTimeline() : nullptr;
    if (keyLine && keyLine->keyCount() == 1)
        return true;
    ObjectRef* previous = previousCounterpart();
    if (countsAsAbsent(previous, excluded, skipSelected) || !lineageEqual(previous, excluded, skipSelected))
        return true;
    ObjectRef* next = nextCounterpart();
    if (countsAsAbsent(next, excluded, skipSelected))
        return true;
    return !lineageEqual(next, excluded, skipSelected);
}

// Returns the next counterpart when its lineage differs from this one, and null when there is none
// or it is the same. If this reference is itself excluded or skipped as selected, lineageEqual is
// false and a present next one is returned.
ObjectRef* ObjectRef::nextTimelineKeyIsMandatory(ObjectRef* excluded, bool skipSelected)
{
    if (!parentAnimation())
        return nullptr;
    ObjectRef* next = nextCounterpart();
    if (countsAsAbsent(next, excluded, skipSelected))
        return nullptr;
    return lineageEqual(next, excluded, skipSelected) ? nullptr : next;
}

QVector<ObjectRef*> ObjectRef::refsForSelfAndDescendants(ObjectRef* stopAt, ObjectRef* excluded, bool skipSelected)
{
    QVector<ObjectRef*> refs;
    collectRefs(this, stopAt, excluded, skipSelected, 0, hierarchyLimit(), refs);
    return refs;
}

QVector<ObjectRef*> ObjectRef::mandatoryRefsForSelfAndDescendants(bool, ObjectRef* stopAt, ObjectRef* excluded,
                                                                  bool skipSelected)
{
    QVector<ObjectRef*> refs;
    collectMandatoryRefs(this, stopAt, excluded, skipSelected, 0, hierarchyLimit(), refs);
    return refs;
}

bool ObjectRef::isSelected() const
{
    return EditorQueries::current().isRefSelected(this);
}

// Resolves the parent in three stages: the cached pointer, an override from the editor, then the
// key's bone with the stored id. A negative id means no parent and ends the search before an
// override is asked for.
ObjectRef* ObjectRef::parentBoneRef()
{
    if (parentIdentifier < 0)
        return nullptr;
    MainlineKey* key = parentMainlineKey();
    if (parentFound) {
        // The generation must be compared first: the other tests read through the pointer, which
        // may dangle once a reference has been destroyed. A cached override bone whose id is not
        // parentIdentifier fails the second test, so the override is asked again.
        if (parentFoundGeneration == refsDestroyed && parentFound->objectId() == parentIdentifier
            && parentFound->parentMainlineKey() == key && parentFound != this)
            return parentFound;
        parentFound = nullptr;
    }
    ObjectRef* overrideBone = nullptr;
    // A granted override is final even when its bone is null: the reference then counts as having
    // no parent, and the stored id is not tried.
    if (EditorQueries::current().parentOverride(this, &overrideBone)) {
        if (overrideBone && overrideBone != this)
            keepParent(overrideBone);
        return overrideBone == this ? nullptr : overrideBone;
    }
    BoneRef* found = key ? key->boneRefFromId(parentIdentifier) : nullptr;
    if (!found || found == this)
        return nullptr;
    keepParent(found);
    return found;
}
