// Data-class members whose bodies handle canvas items (and the waveform a sound object
// shows in the timeline): the data floors reach the editor through these.
#include <QGraphicsItem>
#include <QPixmap>
#include <QTransform>

#include <cmath>

#include "canvas/entityinstance.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/objectgraphicsproxy.h"
#include "document/copy.h"
#include "mesh/segment.h"
#include "mesh/skininfo.h"
#include "model/animation.h"
#include "model/boneref.h"
#include "model/displayinfo.h"
#include "model/entity.h"
#include "model/kelvanesettings.h"
#include "model/mainlinekey.h"
#include "model/object.h"
#include "model/objectref.h"
#include "model/timeline.h"
#include "model/timelinekey.h"
#include "timeline/wavvisualizer.h"

// DisplayInfo

void DisplayInfo::setToGraphicsItem(QGraphicsItem* item, double scaleX, double scaleY)
{
    // Without an item the fields keep their former values.
    if (!item)
        return;
    // The position is taken in scene coordinates but the rotation is the item's own, and the scale
    // comes from the caller because it is not read back from the item.
    setPos(item->scenePos());
    rotation = item->rotation();
    scaleXValue = scaleX;
    scaleYValue = scaleY;
    // A proxy keeps its sprite alpha apart from the item's opacity. The cast gives null for other
    // item types, which fall back to opacity.
    if (const ObjectGraphicsProxy* proxy = qgraphicsitem_cast<ObjectGraphicsProxy*>(item))
        alphaValue = proxy->spriteAlpha();
    else
        alphaValue = item->opacity();
}

void DisplayInfo::setToSpriteGraphicsProxy(ObjectGraphicsProxy* proxy, double scaleX, double scaleY)
{
    setToGraphicsItem(proxy, scaleX, scaleY);
}

// The position goes to the item, rotation and scale to its transform, and the pivot to the pixmap
// offset. This puts the pivot on the item's origin, so turning and scaling happen around it.
void DisplayInfo::applyToSpriteGraphicsProxy(ObjectGraphicsProxy& item, double alphaFactor)
{
    item.setPos(posX, posY);
    // A NaN would spread through the transform matrix. The zero is also written back, so this call
    // can change the stored scale and not just the item.
    if (std::isnan(scaleXValue))
        scaleXValue = 0.0;
    if (std::isnan(scaleYValue))
        scaleYValue = 0.0;
    // QTransform applies the call made last first, so the pixmap is scaled along its own axes and
    // then rotated. The other order would skew a rotated item with unequal scales.
    QTransform transform;
    transform.rotate(rotation);
    transform.scale(scaleXValue, scaleYValue);
    item.setTransform(transform);
    item.setSpriteAlpha(alphaFactor * alphaValue);
    const QPixmap pixmap = item.pixmap();
    // The pivot is a fraction of the pixmap size. If pivotX(true) gives 0.5 and pivotY(true) 0.25,
    // a 100 by 40 pixmap gets the offset (-50, -10).
    item.setOffset(-pixmap.width() * pivotX(true), -pixmap.height() * pivotY(true));
}

// SkinInfo

SkinInfo::SkinInfo(ObjectGraphicsProxy* item, int columns, int rows) : SkinInfo()
{
    // The delegated constructor has already run, so a null item leaves a default skin.
    if (!item)
        return;
    // Mapping the rectangle gives a polygon of its four corners, so a rotated item keeps its tilt.
    // With a parent bone the corners end in that bone's coordinates, otherwise in those of the
    // scene.
    QPolygonF corners = item->mapToScene(item->boundingRect());
    if (ObjectGraphicsProxy* bone = item->parentProxy(nullptr, true))
        corners = bone->mapFromScene(corners);
    *this = SkinInfo(corners, columns, rows);
}

// Segment

QPolygonF Segment::outline(ObjectRef* ref, int segment, int level) const
{
    // Without a reference or its mainline key no bone can be looked up, and the outline is empty.
    MainlineKey* key = ref ? ref->parentMainlineKey() : nullptr;
    if (!key)
        return QPolygonF();
    // The outline can follow two bones, the one of this segment and the one of the segment before.
    // With no bone for this segment it is built without a pose.
    ObjectRef* bone = key->refFromId(ref->segmentParentBoneId(segment), -1);
    if (!bone)
        return canvasOutline(level, nullptr, nullptr);
    ObjectRef* boneBefore = key->refFromId(ref->segmentParentBoneId(segment - 1), -1);
    // The identity pose stands in when the bone has no item on the canvas.
    DisplayInfo own = EntityInstance::identityInfo();
    if (const ObjectGraphicsProxy* item = bone->sceneProxy())
        own = item->currentInfo;
    // A second pose is passed only if the previous segment hangs on a different bone.
    if (!boneBefore || boneBefore == bone)
        return canvasOutline(level, &own, nullptr);
    // If the previous bone has no item, it takes this segment's pose, so both poses are equal.
    DisplayInfo before = own;
    if (const ObjectGraphicsProxy* item = boneBefore->sceneProxy())
        before = item->currentInfo;
    return canvasOutline(level, &own, &before);
}

// Object

const WavVisualizer& Object::waveform() const
{
    // One shared empty waveform lets callers hold a valid reference before a sound is loaded.
    static const WavVisualizer empty;
    return wav ? *wav : empty;
}

void Object::loadWaveform(const QString& fullPath, bool force)
{
    // Made at the first load and kept for later ones, which just give it another file.
    if (!wav)
        wav = std::make_shared<WavVisualizer>();
    wav->setFile(fullPath, force);
}

// Timeline

bool Timeline::isSelectedInScene()
{
    KelxData* document = model();
    KelvaneCanvasScene* scene = document ? document->scene() : nullptr;
    ObjectGraphicsProxy* proxy = scene ? scene->timelineProxy(this, nullptr) : nullptr;
    return proxy && proxy->isSelected();
}

// ObjectRef

ObjectGraphicsProxy* ObjectRef::sceneProxy() const
{
    KelvaneCanvasScene* canvas = scene();
    return canvas ? canvas->objectIdProxy(objectIdentifier, nullptr) : nullptr;
}

bool ObjectRef::isSelected() const
{
    KelvaneCanvasScene* canvas = scene();
    ObjectGraphicsProxy* proxy = canvas ? canvas->refProxy(const_cast<ObjectRef*>(this), nullptr) : nullptr;
    return proxy && proxy->isSelected();
}

ObjectRef* ObjectRef::parentBoneRef()
{
    // A negative id means the reference has no parent.
    if (parentIdentifier < 0)
        return nullptr;
    MainlineKey* key = parentMainlineKey();
    if (ObjectRef* cached = parentCache->ref()) {
        // The cached bone counts only while it has the stored parent id, lies in the same mainline
        // key and is not this reference. Otherwise it is dropped and the parent is looked up
        // again.
        if (cached->objectId() == parentIdentifier && cached->parentMainlineKey() == key && cached != this)
            return cached;
        parentCache->invalidate();
    }
    KelvaneCanvasScene* canvas = scene();
    // For the reference named by the scene, the override bone replaces the lookup by stored id. A
    // null override bone means no parent.
    if (canvas && canvas->parentOverrideRef == this) {
        ObjectRef* overrideBone = canvas->parentOverrideBone;
        if (overrideBone && overrideBone != this)
            *parentCache = overrideBone->address();
        return overrideBone == this ? nullptr : overrideBone;
    }
    BoneRef* found = key ? key->boneRefFromId(parentIdentifier) : nullptr;
    // A reference that named itself as parent would make a walk up the bones endless, so it counts
    // as having none.
    if (!found || found == this)
        return nullptr;
    *parentCache = found->address();
    return found;
}

// Copy

namespace {

// A copy of the definition in the clipboard entity under the same id, unless one is there.
Object* ensureDefinition(Entity* holder, Object* definition)
{
    if (!holder || !definition)
        return nullptr;
    if (Object* existing = holder->objectFromId(definition->id()))
        return existing;
    Object* copy = new Object(*definition);
    // A negative index means the entity did not take the copy, so it still belongs to this
    // function and has to be deleted.
    if (holder->appendObject(copy, -1, false) < 0) {
        delete copy;
        return nullptr;
    }
    return copy;
}

// Finds the object's timeline in the clipboard animation or makes one. The definition is put into
// the clipboard entity first, because the new timeline is made from that copy and not from the
// source document's object. Null means an argument was missing or the entity refused the
// definition.
Timeline* ensureTimeline(Animation* animation, Entity* holder, Object* definition)
{
    if (!animation || !definition)
        return nullptr;
    if (Timeline* existing = animation->timelineFromObjectId(definition->id()))
        return existing;
    Object* copied = ensureDefinition(holder, definition);
    return copied ? animation->appendObjectAsTimeline(copied) : nullptr;
}

DisplayInfo neutralTransform()
{
    DisplayInfo neutral;
    neutral.setWidth(200);
    neutral.setHeight(200);
    return neutral;
}

}

// Adds the pose the canvas shows now to the clipboard animation, so a caller that wants another
// time must move the instance first. The mode picks the references marked for pasting: 0 marks
// those with an item, 1 those whose item is selected, and other values those with a timeline key
// of their own.
void Copy::appendSceneAsMainlineKey(int mode)
{
    KelvaneCanvasScene* canvas = realScene();
    EntityInstance* instance = canvas ? canvas->entityInstance(-1) : nullptr;
    MainlineKey* current = instance ? instance->mainlineKey(false) : nullptr;
    Animation* rel = copiedRelAnimation();
    if (!current || !rel)
        return;
    MainlineKey* added = new MainlineKey(*current);
    // A refused key still belongs to this method. The keys are sorted on this path too.
    if (rel->appendMainlineKey(added, -1, true, true, true) == Animation::REFUSED) {
        delete added;
        rel->sortMainlineKeysByTime(-1);
        return;
    }

    Entity* entity = holder();
    for (int i = 0; i < instance->timelineProxyCount(); ++i) {
        ObjectGraphicsProxy* item = instance->timelineProxyFromIndex(i);
        if (!item)
            continue;
        ObjectRef* shown = item->ref();
        // The segment index is part of the match, since the object id alone may not tell the
        // references of one object apart.
        if (ObjectRef* copied = shown ? added->refFromId(shown->objectId(), shown->segmentIndex()) : nullptr) {
            if (mode == 0) {
                copied->setIncludeInPaste(true);
            } else if (mode == 1) {
                copied->setIncludeInPaste(item->isSelected());
            } else {
                TimelineKey* own = shown->timelineKey(true, true, true);
                copied->setIncludeInPaste(own != nullptr);
                if (own)
                    own->addMainKeyLink();
            }
        }

        Object* definition = item->object();
        // A hidden item has had its reference marked above but brings no timeline key.
        if (!item->isVisible() || !definition)
            continue;
        Timeline* timeline = ensureTimeline(rel, entity, definition);
        if (!timeline)
            continue;
        TimelineKey* copy = new TimelineKey(item->currentKey(), added->currentTime());
        // Any key already at this time goes before the new one is appended. Otherwise a second
        // copy of the same time would leave two keys there.
        timeline->deleteKeyByTime(added->currentTime());
        timeline->appendTimelineKey(copy, true, false);
        added->addChildTimelineKey(copy);
        timeline->sortKeysByTime(-1);
    }
    // Done after the loop, when the child keys the poses depend on are in place.
    added->updateCurrentInfo(true);
    rel->sortMainlineKeysByTime(-1);
}

// Copies in two passes. Each mainline key brings the whole pose at its time, then timeline keys at
// other times are added one by one. With mainline keys at 0 and 500 and timeline keys at 500 and
// 750, the second pass handles just the one at 750.
void Copy::copyKeys(QVector<MainlineKey*> mainlineKeys, QVector<TimelineKey*> timelineKeys,
                    QVector<QPair<AddressWrapper, ValueLineHolder>> copiedLines)
{
    clearCopies();
    // Set before the scene is looked up, so value lines are copied even when there is no canvas.
    valueLines = copiedLines;
    KelvaneCanvasScene* canvas = realScene();
    if (!canvas)
        return;
    clipboardCopyType = 1;
    Animation* rel = copiedRelAnimation();
    Entity* entity = holder();

    QSet<int> mainlineTimes;
    for (MainlineKey* key : mainlineKeys) {
        if (key)
            mainlineTimes.insert(key->currentTime());
    }
    if (EntityInstance* instance = canvas->entityInstance(-1)) {
        // appendSceneAsMainlineKey reads the instance at its current time, so the instance visits
        // each key's time and then returns to where the user had it.
        const int remembered = instance->currentTime(false);
        for (MainlineKey* key : mainlineKeys) {
            if (!key)
                continue;
            instance->setCurrentTime(key->currentTime(), false, true);
            appendSceneAsMainlineKey(2);
        }
        instance->setCurrentTime(remembered, false, true);
    }

    // Keys at a copied mainline key's time came with that key.
    for (TimelineKey* key : timelineKeys) {
        if (!key || !rel)
            continue;
        const int time = key->time(true);
        if (mainlineTimes.contains(time))
            continue;
        Timeline* source = key->parentTimeline();
        Object* definition = source ? source->object() : nullptr;
        Timeline* target = ensureTimeline(rel, entity, definition);
        if (!target)
            continue;
        target->appendTimelineKey(new TimelineKey(*key, time), true, false);
        // The key is fetched back by time, and the rest is skipped if the timeline holds none
        // there.
        TimelineKey* copied = target->actualKeyFromTime(time, true, true);
        if (!copied)
            continue;

        MainlineKey* sourceKey = key->mainKey();
        EntityInstance* instance = canvas->entityInstance(-1);
        if (!key->parentAnimation() || !sourceKey || !instance)
            continue;
        sourceKey->updateCurrentInfo(true);
        const int remembered = instance->currentTime(false);
        instance->setCurrentTime(sourceKey->currentTime());
        // A copied key without a mainline key gets the whole pose around it. That call may replace
        // the key copied points to, so the lines below go by time and object id and must not use
        // the pointer.
        if (!copied->mainKey())
            appendSceneAsMainlineKey(2);
        MainlineKey* relKey = rel->mainlineKeyFromTime(time, true);
        if (ObjectRef* ref = relKey ? relKey->refFromId(definition->id(), -1) : nullptr)
            ref->setIncludeInPaste(true);
        // Puts back the time changed above. A new early exit between the two would leave the
        // canvas at the wrong time.
        instance->setCurrentTime(remembered);
    }

    // A copied reference whose parent bone has no key of its own becomes a root where it stands.
    for (int k = 0; rel && k < rel->mainlineKeyCount(); ++k) {
        MainlineKey* key = rel->mainlineKey(k);
        for (int r = 0; key && r < key->refCount(); ++r) {
            ObjectRef* ref = key->ref(r);
            ObjectRef* parent = ref ? ref->parentBoneRef() : nullptr;
            // Applies when the reference has its own key and the parent has none. References
            // without a key are left as they are.
            if (!parent || !ref->timelineKey(true, false, true) || parent->timelineKey(true, false, true))
                continue;
            // The parent id -1 is what parentBoneRef reads as no parent. The old parent's pose is
            // handed over so that the place can be kept.
            ref->setParentId(-1, parent->currentInfo(), neutralTransform(), true, true, nullptr);
        }
    }
    // Comes last, since the steps above match keys by their source times.
    normalizeKeysToZero();
}
