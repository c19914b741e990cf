/*
 * Binds an object of an animation to a graphics item, poses it from its keys and paints it.
 * setToTimeline() comes first: it sets the object id and the saved address that the look-ups start
 * from. A pose then runs from refresh() through poseFromKeys() and finishRefresh(), which takes in
 * the bone children, to showPose(), or later to showHeldPose() while the instance holds its shows.
 * currentInfo carries the outcome: children are posed from it, and the bounds, hit shapes and
 * painting read it. Look-ups try a saved address or what the current pose round remembered before
 * they search.
 */
#include "canvas/objectgraphicsproxy.h"

#include <QGraphicsSceneHoverEvent>
#include <QPainter>
#include <QPainterPathStroker>
#include <QStyleOptionGraphicsItem>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

#include "canvas/canvasitems.h"
#include "canvas/editorcontext.h"
#include "canvas/entityinstance.h"
#include "canvas/glmeshsink.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/kelvanegraphicsview.h"
#include "canvas/skinsatellite.h"
#include "canvas/subentityinstance.h"
#include "canvas/transformcontrolitemgroup.h"
#include "document/file.h"
#include "document/kelxdata.h"
#include "mesh/segment.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/kelvanesettings.h"
#include "model/mainlinekey.h"
#include "model/object.h"
#include "model/objectref.h"
#include "model/timeline.h"
#include "panels/kelvanefilemodel.h"

// Folders whose listing checkFetchMore() has already dealt with, shared by all items. The key
// joins the folder's path and the address of the file model; an entry stays even when there was
// nothing to fetch.
QMap<QString, bool> ObjectGraphicsProxy::fetchedOnce;

namespace {

// Placeholders larger than this are drawn scaled by the painter, not kept at their size.
const qint64 LargePlaceholderPixels = 1024 * 1024;

// Fill of a selected figure in paint(), which lowers its alpha before it becomes the brush.
// Sprites do not use it: they get the dashed frame instead.
const QColor selectionColor("#ffa02f");

// Turns a scale of -0.0 or NaN into +0.0. The comparison catches both zeros, since -0.0 equals
// 0.0, but NaN compares unequal to everything and needs its own test. Other values, negative ones
// included, pass unchanged.
void fixScale(DisplayInfo& info)
{
    if (!(info.scaleX() != 0.0) || std::isnan(info.scaleX()))
        info.setScaleX(+0.0);
    if (!(info.scaleY() != 0.0) || std::isnan(info.scaleY()))
        info.setScaleY(+0.0);
}

// Whether a make step applies: when forced, or when the object is of that kind.
bool takesKind(const Object* found, ObjectType kind, bool force)
{
    // Without a found object the answer is false unless forced, so an item whose object cannot be
    // looked up keeps the figure it has.
    return force || (found && found->objectType() == kind);
}

// The dashed frame Qt draws around a selected pixmap item.
void highlightSelected(const QGraphicsItem* item, QPainter* painter, const QStyleOptionGraphicsItem* option)
{
    // The unit square shows what the painter's transform makes of one item unit. When both of its
    // sides vanish, the item is collapsed and there is no frame to draw.
    const QRectF unit = painter->transform().mapRect(QRectF(0, 0, 1, 1));
    if (qFuzzyIsNull(std::max(unit.width(), unit.height())))
        return;
    const QRectF bounds = item->boundingRect();
    const QRectF shown = painter->transform().mapRect(bounds);
    // Less than one device pixel in either direction leaves no room for a frame.
    if (std::min(shown.width(), shown.height()) < 1.0)
        return;
    // Half a unit inwards on each side, so that the stroke stays within the item's bounding
    // rectangle and is repainted along with it.
    const QRectF edge = bounds.adjusted(0.5, 0.5, -0.5, -0.5);
    const QColor front = option->palette.windowText().color();
    // Each channel is pushed to the far end from the text colour: a red of 200 gives 0, a red of
    // 50 gives 255. The solid line in this colour lies under the dashes, so the frame shows on
    // light and dark pictures.
    const QColor back(front.red() > 127 ? 0 : 255, front.green() > 127 ? 0 : 255, front.blue() > 127 ? 0 : 255);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(back, 0, Qt::SolidLine));
    painter->drawRect(edge);
    painter->setPen(QPen(option->palette.windowText(), 0, Qt::DashLine));
    painter->drawRect(edge);
}

// The colour passed in is opaque, so with the mask shape the whole rectangle of the placeholder
// counts as the item's pixels.
QPixmap filled(int width, int height, const QColor& color)
{
    QPixmap pixmap(width, height);
    pixmap.fill(color);
    return pixmap;
}

}

ObjectGraphicsProxy::ObjectGraphicsProxy(QGraphicsItem* parent) : QGraphicsPixmapItem(parent)
{
    init();
}

// The parent is set before the timeline because entity and animation are looked up through it.
// setToTimeline() gets no instance here, so it leaves that parent alone and only binds the object.
ObjectGraphicsProxy::ObjectGraphicsProxy(int uniqueId, EntityInstance* instance, Timeline* timeline, int)
{
    // Every pose sets the transform: its storage is made now, beside the item.
    setTransform(QTransform());
    idNumber = uniqueId;
    setNewParentItem(instance);
    setToTimeline(timeline, nullptr);
    init();
}

void ObjectGraphicsProxy::init()
{
    setFlags(flags() | ItemIsMovable | ItemIsSelectable | ItemSendsGeometryChanges);
    setAcceptHoverEvents(true);
    // Pixel-art mode wins over the smoothing setting: with it on, the item keeps Qt's fast
    // transformation and its pixels stay hard-edged.
    if (!KelvaneSettings::pixelArtMode && KelvaneSettings::canvasSmoothSampling)
        setTransformationMode(Qt::SmoothTransformation);
    // The opaque pixels of the image are its hit shape.
    setShapeMode(QGraphicsPixmapItem::MaskShape);
    // Made in a parent's scene, the item was added before it could hear of it.
    ownCanvas = qobject_cast<KelvaneCanvasScene*>(QGraphicsItem::scene());
}

ObjectGraphicsProxy::~ObjectGraphicsProxy()
{
    // A deleted item leaves its scene; one outside a scene is deleted all the same.
    // Detached first: a satellite's destructor must not find itself in a list being deleted.
    const QList<SkinSatellite*> satellites = std::exchange(skinSatellites, QList<SkinSatellite*>());
    // The local copy is deleted while the member list is already empty, so whatever a satellite's
    // destructor looks up in this item finds no satellites.
    qDeleteAll(satellites);
    // Every pointer of the scene that can still reach this item forgets it.
    KelvaneCanvasScene* own = canvasScene();
    if (own)
        own->forgetProxy(this);
    // The main scene may hold pointers to an item that belongs to another scene or to none. When
    // it is the item's own scene it has been told just above.
    if (EditorContext::mainScene && EditorContext::mainScene != own)
        EditorContext::mainScene->forgetProxy(this);
    clearAllLinksAndChildren();
    if (EntityInstance* owner = entityInstance())
        owner->removeProxy(this);
}

// Binding

void ObjectGraphicsProxy::setToTimeline(Timeline* shown, EntityInstance* instance)
{
    // Read before the parent changes, because entityInstance() follows the parent and would give
    // the new instance afterwards.
    EntityInstance* oldOwner = entityInstance();
    if (instance)
        setNewParentItem(instance);
    // Without a timeline the call only moves the item to the given instance; object id and saved
    // address stay as they were.
    if (!shown)
        return;
    // The item has changed instances, so the old one must drop it. A non-empty savedLine still
    // names the old timeline at this point, as it is replaced further down; without a timeline the
    // item is removed by its own pointer.
    if (instance && oldOwner && oldOwner != instance) {
        if (Timeline* old = timeline())
            oldOwner->removeTimelineSprite(old);
        else
            oldOwner->removeProxy(this);
        setNewParentItem(instance);
    }
    // The object id must be in place before applyObjectType(), which looks the object up by it.
    // The address is saved as well, so that timeline() need not search the animation each time.
    objectId = shown->objectId();
    savedLine = shown->address();
    // The bound object may be of another kind now, so the answer kept by
    // mayTakeExtentFromDefaults() no longer counts.
    extentKindGeneration = 0;
    applyObjectType(false);
    if (Object* found = object()) {
        // Both flags are copied at binding. paint() and prepareGlPicture() test the item's copy of
        // the hidden flag, so a change on the object has to be brought over to the item.
        hidden = found->isHidden();
        locked = found->isLocked();
    }
}

// Only the make step of the item's own kind: forced, each would make the item its kind.
void ObjectGraphicsProxy::applyObjectType(bool force)
{
    // Sprites fall through to the default: they have no figure to make, and their picture arrives
    // with the first pose. If the object is not found, objectType() gives the held kind, but the
    // make step then does nothing unless forced.
    switch (objectType()) {
    case BoneObjectType:
        makeBone(force);
        break;
    case BoxObjectType:
        makeBox(force);
        break;
    case PointObjectType:
        makePoint(force);
        break;
    case SubEntityObjectType:
        makeSubEntity(force);
        break;
    case SkinObjectType:
        makeSkin(force);
        break;
    default:
        break;
    }
}

// The 200 by 10 pixmap is not what paint() draws for a bone; it supplies the bounding rectangle
// while the object has no default state. The same size stands in defaultState(), and the two must
// agree.
void ObjectGraphicsProxy::makeBone(bool force)
{
    if (!takesKind(object(), BoneObjectType, force))
        return;
    setPixmap(filled(200, 10, Qt::black));
    heldObjectType = BoneObjectType;
}

void ObjectGraphicsProxy::makeBox(bool force)
{
    if (!takesKind(object(), BoxObjectType, force))
        return;
    CanvasItems::readSprite(currentInfo, this, 1.0, 1.0);
    setPixmap(filled(100, 100, Qt::white));
    heldObjectType = BoxObjectType;
    // The middle of the 100 by 100 placeholder, so that rotation and scale set on the item itself
    // turn about its centre.
    setTransformOriginPoint(50, 50);
}

void ObjectGraphicsProxy::makePoint(bool force)
{
    if (!takesKind(object(), PointObjectType, force))
        return;
    CanvasItems::readSprite(currentInfo, this, 1.0, 1.0);
    setPixmap(filled(5, 5, Qt::white));
    heldObjectType = PointObjectType;
    // Undoes the view's zoom, so that a point keeps its size on screen: at zoom 4 the item is
    // scaled by 0.25.
    if (KelvaneCanvasScene* canvas = canvasScene())
        setScale(1.0 / canvas->zoom());
}

void ObjectGraphicsProxy::makeSubEntity(bool force)
{
    if (!takesKind(object(), SubEntityObjectType, force))
        return;
    setPixmap(filled(100, 50, Qt::black));
    heldObjectType = SubEntityObjectType;
    setTransformOriginPoint(50, 25);
}

// Only the kind is recorded. A skin needs no placeholder pixmap, since paint() returns at once for
// it and its outline comes from the segments.
void ObjectGraphicsProxy::makeSkin(bool force)
{
    if (!takesKind(object(), SkinObjectType, force))
        return;
    heldObjectType = SkinObjectType;
}

// Look-ups

EntityInstance* ObjectGraphicsProxy::entityInstance() const
{
    // The instance is found through the item's parent and is not stored, so a change of parent
    // takes effect at once. An item without a parent has no instance, and with it no entity,
    // animation or current time.
    return parent() ? CanvasItems::entityInstance(parent(), false) : nullptr;
}

Entity* ObjectGraphicsProxy::entity() const
{
    EntityInstance* owner = entityInstance();
    return owner ? owner->entity() : nullptr;
}

Animation* ObjectGraphicsProxy::animation() const
{
    EntityInstance* owner = entityInstance();
    return owner ? owner->animation() : nullptr;
}

KelvaneCanvasScene* ObjectGraphicsProxy::canvasScene() const
{
    return ownCanvas;
}

// Answers from the saved address alone and gives null when it is empty; unlike timeline() it does
// not go on to search the animation.
Timeline* ObjectGraphicsProxy::savedLineConst() const
{
    return savedLine.isEmpty() ? nullptr : savedLine->timelineConst();
}

// The saved address is tried first. If it is empty or leads to nothing, the animation is searched
// by object id; the result is not saved here, which is left to reindexSavedLine(). The const_cast
// is there because this look-up on the address is not const.
Timeline* ObjectGraphicsProxy::timeline() const
{
    if (!savedLine.isEmpty()) {
        if (Timeline* cached = const_cast<AddressWrapper&>(savedLine)->timeline())
            return cached;
    }
    Animation* shown = animation();
    return shown ? shown->timelineFromObjectId(objectId) : nullptr;
}

// Saves the address anew from a search by object id, for use after timelines have moved. With no
// timeline for the object the address becomes empty; with no animation to search, the old address
// is kept.
void ObjectGraphicsProxy::reindexSavedLine()
{
    Animation* shown = animation();
    if (!shown)
        return;
    Timeline* found = shown->timelineFromObjectId(objectId);
    savedLine = found ? AddressWrapper(found->address()) : AddressWrapper();
}

// A cached object counts only while its id equals objectId, since the item can be bound to another
// object. Next comes the entity of the item's instance, whose answer is final even when it is
// null. An item outside any entity finds its object only while it is the scene's spawn or drag
// preview, and then in the scene's current entity.
Object* ObjectGraphicsProxy::objectConst() const
{
    if (!savedObject.isEmpty()) {
        Object* cached = savedObject->object();
        if (cached && cached->id() == objectId)
            return cached;
    }
    if (Entity* owner = entity())
        return owner->objectFromId(objectId);
    KelvaneCanvasScene* canvas = canvasScene();
    if (!canvas || (canvas->spawnPreview != this && canvas->dragPreview != this))
        return nullptr;
    EntityInstance* current = canvas->entityInstance(-1);
    Entity* currentEntity = current ? current->entity() : nullptr;
    return currentEntity ? currentEntity->objectFromId(objectId) : nullptr;
}

// Gives the same answer as objectConst() but also updates the saved address, or empties it when
// the object is gone, so that later const look-ups start from the right place.
Object* ObjectGraphicsProxy::object()
{
    Object* found = objectConst();
    if (!found) {
        savedObject = AddressWrapper();
        return nullptr;
    }
    if (savedObject.isEmpty() || savedObject->object() != found)
        savedObject = found->address();
    return found;
}

// The live object decides. The held kind, set by the make steps, serves only while no object can
// be found.
ObjectType ObjectGraphicsProxy::objectType() const
{
    Object* found = objectConst();
    return found ? found->objectType() : heldObjectType;
}

// The given reference is a fallback and is not consulted when the object itself is found. With
// neither, the reference at the current time is tried, and without one the answer is false.
bool ObjectGraphicsProxy::isSprite(ObjectRef* reference) const
{
    if (Object* found = objectConst())
        return found->isSprite();
    ObjectRef* r = reference ? reference : ref(false);
    return r ? r->isSprite() : false;
}

bool ObjectGraphicsProxy::isSubEntity(ObjectRef* reference) const
{
    if (Object* found = objectConst())
        return found->isSubEntity();
    ObjectRef* r = reference ? reference : ref(false);
    return r ? r->isSubEntity() : false;
}

// An object is asked only whether it is a skin, while a reference also answers for a single
// fragment of one.
bool ObjectGraphicsProxy::isSkinFragment(ObjectRef* reference) const
{
    if (Object* found = objectConst())
        return found->isSkin();
    ObjectRef* r = reference ? reference : ref(false);
    return r && (r->isSkin() || r->isSkinFragment());
}

QString ObjectGraphicsProxy::objectTypeName() const
{
    switch (objectType()) {
    case BoneObjectType:
        return QStringLiteral("bone");
    case SpriteObjectType:
        return QStringLiteral("sprite");
    case BoxObjectType:
        return QStringLiteral("box");
    case PointObjectType:
        return QStringLiteral("point");
    // Sub-entities and skins end up here too, not just objects of an unknown kind.
    default:
        return QStringLiteral("invalid object");
    }
}

QString ObjectGraphicsProxy::name() const
{
    Object* found = objectConst();
    return found ? found->name() : QString();
}

bool ObjectGraphicsProxy::defaultStateSet() const
{
    Object* found = objectConst();
    return found && found->defaultStateSet();
}

// Returns a copy. Without an object the key is a fresh one, and a bone or a box gets the size of
// its placeholder pixmap: 200 by 10 or 100 by 100.
TimelineKey ObjectGraphicsProxy::defaultState() const
{
    if (Object* found = objectConst())
        return found->defaultState();
    TimelineKey key;
    if (isBone()) {
        key.displayInfo().setWidth(200);
        key.displayInfo().setHeight(10);
    } else if (isBox()) {
        key.displayInfo().setWidth(100);
        key.displayInfo().setHeight(100);
    }
    return key;
}

// Fills a new key for the instance's current time. Without a timeline or an instance the result is
// an untouched default key, which callers cannot tell apart from a real one.
TimelineKey ObjectGraphicsProxy::currentKey() const
{
    TimelineKey key;
    Timeline* shown = timeline();
    EntityInstance* owner = entityInstance();
    if (shown && owner)
        shown->keyFromTime(&key, owner->currentTime(false), false, nullptr);
    return key;
}

// Hands out a pointer obtained from the timeline, where currentKey() fills a copy, so writing
// through it is not a local change. It is null without a timeline or an instance.
TimelineKey* ObjectGraphicsProxy::actualCurrentKey(bool exact) const
{
    Timeline* shown = timeline();
    EntityInstance* owner = entityInstance();
    return shown && owner ? shown->actualKeyFromTime(owner->currentTime(false), exact, false) : nullptr;
}

EntityInstance* ObjectGraphicsProxy::subEntityInstance() const
{
    EntityInstance* owner = entityInstance();
    return owner && isSubEntity() ? owner->subEntity(const_cast<ObjectGraphicsProxy*>(this), false) : nullptr;
}

void ObjectGraphicsProxy::setSpriteAlpha(double value)
{
    // An unchanged value returns early, which spares the view a repaint on poses that leave the
    // opacity as it was.
    if (alpha == value)
        return;
    alpha = value;
    update();
}

bool ObjectGraphicsProxy::isAnchored() const
{
    Object* found = objectConst();
    return isBone() && found && found->anchored();
}

// Hierarchy

ObjectRef* ObjectGraphicsProxy::ref(bool exactKey) const
{
    return ref(-1, exactKey);
}

// The saved reference serves while both its object id and its segment match, and is dropped
// otherwise. The search then goes through the mainline key for the instance's current time. The
// overload without a segment passes -1, so asking for the object and then for one of its segments
// replaces the saved address each time.
ObjectRef* ObjectGraphicsProxy::ref(int segment, bool exactKey) const
{
    if (!savedRef.isEmpty()) {
        ObjectRef* cached = savedRef->ref();
        if (cached && cached->objectId() == objectId && cached->segmentIndex() == segment)
            return cached;
        savedRef = AddressWrapper();
    }
    EntityInstance* owner = entityInstance();
    Animation* shown = owner ? owner->animation() : nullptr;
    MainlineKey* key = shown ? shown->mainlineKeyFromTime(owner->currentTime(false), exactKey) : nullptr;
    ObjectRef* found = key ? key->refFromId(objectId, segment) : nullptr;
    if (found)
        savedRef = found->address();
    return found;
}

// The pointer kept by rememberRoundRef() holds for one pose round only. Remembered in round 7 and
// asked for in round 8, it gives null, and the pointer, which may be stale by then, is not handed
// out. Round 0 means nothing was remembered.
ObjectRef* ObjectGraphicsProxy::posedRef() const
{
    return roundRefFor != 0 && roundRefFor == EntityInstance::currentPoseRound() ? roundRef : nullptr;
}

// roundObject carries no round number of its own; a valid posedRef() vouches for it, because both
// were stored by the same call.
const Object* ObjectGraphicsProxy::posedObject() const
{
    if (roundObject && posedRef())
        return roundObject;
    return objectConst();
}

void ObjectGraphicsProxy::rememberRoundRef(ObjectRef* found, Timeline* line, Object* object)
{
    // Only a reference ref() would give back from its cache stands in for it, with the
    // timeline of this item's object.
    const bool same = found && line && found->objectId() == objectId && found->segmentIndex() == -1
        && line->objectId() == objectId;
    roundRef = same ? found : nullptr;
    roundLine = same ? line : nullptr;
    roundObject = same && object && object->id() == objectId ? object : nullptr;
    // Stamped even when nothing was kept. posedRef() then gives null because roundRef is null, and
    // callers take the ordinary look-ups.
    roundRefFor = EntityInstance::currentPoseRound();
}

ObjectRef* ObjectGraphicsProxy::refConst() const
{
    return savedRef.isEmpty() ? nullptr : savedRef->refConst();
}

// Works in two ways. With useCache the parent is the item for parentObjectId, its index is
// remembered, and the key is ignored. Without it the mainline key, given or in force at the
// current time, names the parent's timeline; parentObjectId is not consulted and nothing is
// remembered.
ObjectGraphicsProxy* ObjectGraphicsProxy::parentProxy(MainlineKey* key, bool useCache) const
{
    EntityInstance* owner = entityInstance();
    if (useCache && owner) {
        ObjectGraphicsProxy* cached = owner->timelineProxyFromIndex(savedParentProxy);
        // An index can come to name another item when the instance's list changes, so the item
        // found must still have the parent's object id and must not be this one.
        if (cached && cached->objectId == parentObjectId && cached != this)
            return cached;
        savedParentProxy = -1;
    }
    Timeline* shown = timeline();
    if (!shown || !owner)
        return nullptr;
    if (!useCache) {
        MainlineKey* inForce = key;
        if (!inForce) {
            Animation* animation = owner->animation();
            inForce = animation ? animation->mainlineKeyFromTime(owner->currentTime(false), false) : nullptr;
        }
        Timeline* parentLine = inForce ? inForce->parentTimelineFromTimeline(shown) : nullptr;
        return parentLine ? owner->timelineProxy(parentLine) : nullptr;
    }
    // A negative id means the object has no parent.
    if (parentObjectId < 0)
        return nullptr;
    ObjectGraphicsProxy* found = owner->proxyFromObjectId(parentObjectId);
    // An item that names itself as parent is treated as having none; otherwise every walk up the
    // chain would stay on it.
    if (found == this)
        return nullptr;
    if (found)
        savedParentProxy = owner->findTimelineProxyIndex(found);
    return found;
}

// Without a parent this is the identity, so callers can combine with it without a null test.
DisplayInfo ObjectGraphicsProxy::parentCurrentInfo() const
{
    ObjectGraphicsProxy* parentItem = parentProxy(nullptr, true);
    return parentItem ? parentItem->currentInfo : EntityInstance::identityInfo();
}

QList<ObjectGraphicsProxy*> ObjectGraphicsProxy::childrenProxys(MainlineKey* key) const
{
    ChildList found;
    collectChildren(key, found);
    QList<ObjectGraphicsProxy*> children;
    children.reserve(found.size());
    for (ObjectGraphicsProxy* item : found)
        children.append(item);
    return children;
}

// Appends the items of the bone children listed by this item's reference. Nothing is added without
// a reference, or, outside a pose, without a timeline or an animation; children that have no item
// in the instance are skipped.
void ObjectGraphicsProxy::collectChildren(MainlineKey* key, ChildList& children) const
{
    EntityInstance* owner = entityInstance();
    // Within a pose the reference it found for this item serves; else it is looked up.
    ObjectRef* own = owner ? posedRef() : nullptr;
    if (!own) {
        Animation* shown = owner ? owner->animation() : nullptr;
        if (!timeline() || !shown)
            return;
        if (!key && !shown->mainlineKeyFromTime(owner->currentTime(false), false))
            return;
        own = ref(false);
        if (!own)
            return;
    }
    for (const auto& child : own->boneChildren()) {
        ObjectGraphicsProxy* item = owner->proxyFromObjectId(child.first);
        // A child is added once and the item itself not at all, even if the reference lists them.
        // finishRefresh() relies on it, since meeting an item twice would trip its refreshing
        // mark.
        if (item && item != this && std::find(children.begin(), children.end(), item) == children.end())
            children.append(item);
    }
}

// Walks up from the other item's parent, so an item does not count as its own ancestor. The guard
// of 10000 steps ends the walk if the parent links form a loop.
bool ObjectGraphicsProxy::isBoneAncestorOf(ObjectGraphicsProxy* other) const
{
    int guard = 0;
    for (ObjectGraphicsProxy* walk = other ? other->parentProxy(nullptr, true) : nullptr; walk && guard < 10000;
         walk = walk->parentProxy(nullptr, true), ++guard) {
        if (walk == this)
            return true;
    }
    return false;
}

void ObjectGraphicsProxy::selectAnscestry()
{
    setSelected(true);
    int guard = 0;
    for (ObjectGraphicsProxy* walk = parentProxy(nullptr, true); walk && guard < 10000;
         walk = walk->parentProxy(nullptr, true), ++guard)
        walk->setSelected(true);
}

void ObjectGraphicsProxy::selectChildren(bool recursive)
{
    for (ObjectGraphicsProxy* child : childrenProxys(nullptr)) {
        // The state before selecting decides whether to go deeper. A child that was already
        // selected is not entered, which ends the recursion on a loop of links; its own children
        // stay as they are.
        const bool already = child->isSelected();
        child->setSelected(true);
        if (recursive && !already)
            child->selectChildren(true);
    }
}

bool ObjectGraphicsProxy::hasAnscestorsInSelection() const
{
    QGraphicsScene* own = QGraphicsItem::scene();
    if (!own)
        return false;
    for (QGraphicsItem* selected : own->selectedItems()) {
        // The type test must come before the static_cast, because a selection can hold items of
        // other classes.
        if (selected->type() != Type || selected == this)
            continue;
        if (static_cast<ObjectGraphicsProxy*>(selected)->isBoneAncestorOf(const_cast<ObjectGraphicsProxy*>(this)))
            return true;
    }
    return false;
}

ObjectGraphicsProxy* ObjectGraphicsProxy::granularParentProxy(int segment, bool exactIndex) const
{
    // Unless the index is exact, a segment other than 0 is looked up one lower: segment 3 asks for
    // the reference at index 2, and segment 0 stays 0.
    const int index = segment != 0 && !exactIndex ? segment - 1 : segment;
    EntityInstance* owner = entityInstance();
    KelvaneCanvasScene* canvas = canvasScene();
    MainlineKey* key = owner ? owner->mainlineKey(false) : nullptr;
    ObjectRef* found = key ? key->refFromTimeline(timeline(), index) : nullptr;
    return canvas && found ? canvas->objectIdProxy(found->parentId(), nullptr) : nullptr;
}

// The right end of the bounds at height 0, in item coordinates. With a pivot of (0, 0.5) and a
// width of 200 the bounds begin at x = 0 and the tip is (200, 0).
QPointF ObjectGraphicsProxy::boneTip() const
{
    const QRectF r = boundingRect();
    return QPointF(r.left() + r.width(), 0.0);
}

QPointF ObjectGraphicsProxy::sceneBoneTip() const
{
    return mapToScene(boneTip());
}

// Posing

void ObjectGraphicsProxy::refresh(DisplayInfo* parentInfo, File* pivotFile, bool, bool fromKeys, bool reloadImage,
                                  Timeline* timelineSource, double value, bool inSubEntityInstance, MainlineKey* key)
{
    // Poses this item and, through finishRefresh(), its bone children. With parentInfo null the
    // parent item's currentInfo is used, so the parent must have been posed first.
    inSubEntity = inSubEntityInstance;
    // A call that comes back to this item while it is still being posed stops here. It clears the
    // mark and poses nothing.
    if (refreshing) {
        refreshing = false;
        return;
    }
    refreshing = true;
    DisplayInfo oldInfo;
    // Fails without a timeline or an instance; the item then keeps its old pose and the children
    // are not visited. The pivot file is passed by address because it may be replaced on the way.
    if (!poseFromKeys(parentInfo, &pivotFile, fromKeys, key, &oldInfo, timelineSource, value)) {
        refreshing = false;
        return;
    }
    finishRefresh(currentInfo, fromKeys, oldInfo, pivotFile, false, reloadImage, timelineSource, value, key);
    refreshing = false;
}

bool ObjectGraphicsProxy::poseFromKeys(DisplayInfo* parentInfo, File** pivotFile, bool fromKeys, MainlineKey* key,
                                       DisplayInfo* oldInfo, Timeline* timelineSource, double value)
{
    // Within a pose the timeline the instance found for this item serves; else it is looked up.
    Timeline* shown = posedRef() ? roundLine : timeline();
    // Besides setting currentInfo, this fills posedLine, poseKey and poseKeyIndex, which the show
    // step uses later to reach the same timeline and key without searching again.
    EntityInstance* owner = entityInstance();
    posedLine = shown;
    if (!shown || !owner)
        return false;
    // The transform before this pose matters only to properties that do not follow the keys.
    if (!fromKeys)
        *oldInfo = currentInfo;
    owner->keyAtCurvedTime(shown, &poseKey, true, &poseKeyIndex);
    currentInfo = poseKey.displayInfo();
    // A blend from another animation's timeline of the object, by the ratio (0: all the other's pose).
    if (timelineSource && timelineSource != shown && std::isfinite(value) && value < 1.0) {
        Animation* from = timelineSource->parentAnimation();
        // The other animation is read at this instance's time, clamped to its own length: time 900
        // in an animation 600 long reads 600. Without a parent animation the time is 0.
        const int fromTime = qBound(0, owner->currentTime(false), from ? qMax(0, from->length()) : 0);
        // Image and pivot stay this animation's.
        currentInfo = DisplayInfo(currentInfo, timelineSource->displayInfoFromTime(fromTime), 1.0 - qMax(0.0, value));
    }
    currentEntityInfo = qAsConst(poseKey).entityInfo();
    currentSkin = qAsConst(poseKey).skinInfo();
    resizeSatellites();
    // Cleaned before the parent's pose is combined with it, so that a NaN scale does not spread
    // into the position and on to the children. It is done again afterwards, as the combination
    // yields new scale values.
    fixScale(currentInfo);

    // Settles the file that stands in for the key's own. A pivot file handed in replaces the
    // key's, then one step of the character map is followed, and the result goes back through the
    // pointer. A key without a file leaves the caller's pivot file untouched.
    if (File* named = currentInfo.file(false)) {
        if (*pivotFile)
            named = *pivotFile;
        if (File* redirected = named->charMapTarget()->isEmpty() ? nullptr : (*named->charMapTarget())->file(false))
            named = redirected;
        *pivotFile = named;
    }

    // A key's pose is relative to its parent bone, while the item's graphics parent is the
    // instance. Taking the parent's pose into account here gives the values that can be applied to
    // the item and passed on to its own children.
    if (parentInfo) {
        currentInfo.unmapFromParent(*parentInfo);
    } else if (ObjectGraphicsProxy* parentItem = parentProxy(key, true)) {
        if (parentItem->timeline())
            currentInfo.unmapFromParent(parentItem->currentInfo);
    }
    fixScale(currentInfo);
    return true;
}

void ObjectGraphicsProxy::finishRefresh(const DisplayInfo& info, bool fromKeys, const DisplayInfo& oldInfo,
                                        File* pivotFile, bool, bool reloadImage, Timeline* timelineSource,
                                        double value, MainlineKey* key)
{
    // Must run before the children are posed, because they are combined with the currentInfo it
    // leaves behind.
    keepUninherited(info, fromKeys, oldInfo);
    // A bone chain is as deep as its file makes it, so the items below are posed from a list
    // rather than by recursion, in the same order: each after its parent, and each shown once
    // all its children are. An entry is the item, its parent (null: show the item), the
    // timeline standing in for the item's, and the item's pivot file.
    using Pending = std::tuple<ObjectGraphicsProxy*, ObjectGraphicsProxy*, Timeline*, File*>;
    // Deep enough for the trees of large files, so a pose does not go to the heap for it.
    QVarLengthArray<Pending, 128> pending;
    auto pushChildren = [&pending, key](ObjectGraphicsProxy* parentItem, Timeline* source) {
        Animation* animation = source ? source->parentAnimation() : nullptr;
        ChildList children;
        parentItem->collectChildren(key, children);
        // Pushed in reverse, as the list is taken from its end. Take A with children B and C, and
        // D under B: the poses run A, B, D, C and the shows D, B, C, A.
        for (int i = children.size() - 1; i >= 0; --i) {
            ObjectGraphicsProxy* child = children.at(i);
            // A blend reaches the children through the same object's timeline in the source
            // animation. A child that the source animation does not have gets null and is posed
            // without a blend.
            Timeline* childTimeline = animation ? animation->timelineFromObjectId(child->objectId) : nullptr;
            pending.append(Pending(child, parentItem, childTimeline, nullptr));
        }
    };
    pending.append(Pending(this, nullptr, nullptr, pivotFile));
    pushChildren(this, timelineSource);
    while (!pending.isEmpty()) {
        const auto [item, parentItem, source, pivot] = pending.last();
        pending.removeLast();
        if (!parentItem) {
            item->showOrHold(pivot, reloadImage);
            // The starting item's mark is left to refresh(), which set it and clears it after this
            // method returns.
            if (item != this)
                item->refreshing = false;
            continue;
        }
        item->inSubEntity = parentItem->inSubEntity;
        // The mark stays on from an item's pose until its show, so meeting it here means the bone
        // links lead back to an item still in progress. It is skipped, which ends the loop.
        if (item->refreshing) {
            item->refreshing = false;
            continue;
        }
        item->refreshing = true;
        // A pivot file given to the starting item is not inherited; each child settles its own
        // from its key.
        File* childPivot = nullptr;
        DisplayInfo childOldInfo;
        // The parent's currentInfo is final by now, since the parent was posed and had its
        // uninherited values put back before its children were pushed. A child without a timeline
        // is left out, together with everything below it.
        if (!item->poseFromKeys(&parentItem->currentInfo, &childPivot, fromKeys, key, &childOldInfo, source, value)) {
            item->refreshing = false;
            continue;
        }
        item->keepUninherited(item->currentInfo, fromKeys, childOldInfo);
        // The show entry goes in below the children, so it is reached only after all of them are
        // done.
        pending.append(Pending(item, nullptr, nullptr, childPivot));
        pushChildren(item, source);
    }
}

// Gives the reference the pose as the keys have it, and only then puts back the properties the
// item does not take over. With an old angle of 10, a keyed angle of 30 and an object that does
// not inherit its angle, the reference holds 30 and the item 10.
void ObjectGraphicsProxy::keepUninherited(const DisplayInfo& info, bool fromKeys, const DisplayInfo& oldInfo)
{
    currentInfo = info;
    fixScale(currentInfo);
    ObjectRef* own = posedRef();
    if (own || (own = ref(true)))
        own->setCurrentInfo(currentInfo);
    if (!fromKeys) {
        KelvaneCanvasScene* canvas = canvasScene();
        if (Object* found = object()) {
            // A property in the middle of a drag is kept like an uninherited one, so that a pose
            // arriving meanwhile does not pull the item out of the user's hand. For positions this
            // holds for selected items once the scene has marked them as moved.
            if (!found->inhAngle() || angleDragging)
                currentInfo.setAngle(oldInfo.angle());
            if (!found->inhPos() || (isSelected() && canvas && canvas->objectMoved)) {
                currentInfo.setX(oldInfo.x());
                currentInfo.setY(oldInfo.y());
            }
            if (!found->inhScale()) {
                currentInfo.setScaleX(oldInfo.scaleX());
                currentInfo.setScaleY(oldInfo.scaleY());
            }
        }
    }
    fixScale(currentInfo);
}

void ObjectGraphicsProxy::showPose(File* pivotFile, bool reloadImage)
{
    // The children are left out because finishRefresh() has posed them from its list already.
    // posedLine is passed so that the timeline is not looked up again.
    refreshToDisplayInfo(currentInfo, false, pivotFile, true, reloadImage, nullptr, nullptr, posedLine);
    KelvaneCanvasScene* canvas = canvasScene();
    TransformControlItemGroup* box = canvas ? canvas->transformBox() : nullptr;
    // During a move the transform box is fitted again to its primary child, which has just taken a
    // new place. The children's local coordinates come last, since they are taken against the
    // refitted box.
    if (box && box->primaryChild() == this && canvas->objectMoved) {
        box->setIdentityState(nullptr, false);
        box->setBoxToChildren(true);
        box->refreshChildrenLocalCoords();
    }
    // Comes after the picture step, which has just set the currentFileInfo that this reads.
    checkFetchMore();
}

void ObjectGraphicsProxy::showOrHold(File* pivotFile, bool reloadImage)
{
    EntityInstance* owner = entityInstance();
    if (!owner || !owner->holdingShows) {
        showPose(pivotFile, reloadImage);
        return;
    }
    // Shown once, as the last pose of it in this round left it.
    heldPivotFile = pivotFile;
    // A reload requested by any of the held poses is kept until the show, whereas the pivot file
    // is that of the last pose.
    heldReloadImage = heldReloadImage || reloadImage;
    showHeld = true;
}

// Catches up on a show that showOrHold() put off, and does nothing for an item that was not posed
// meanwhile. Both flags are cleared before the show, so a second call has no effect.
void ObjectGraphicsProxy::showHeldPose()
{
    if (!showHeld)
        return;
    showHeld = false;
    const bool reload = heldReloadImage;
    heldReloadImage = false;
    showPose(heldPivotFile, reload);
}

void ObjectGraphicsProxy::refreshToDisplayInfo(const DisplayInfo& info, bool refreshChildItems, File* pivotFile,
                                               bool childFromKeys, bool reloadImage, MainlineKey* key,
                                               ObjectGraphicsProxy* skipChild, Timeline* shownLine)
{
    currentInfo = info;
    fixScale(currentInfo);
    // The object's kind, looked up once for the item rather than once per question.
    const Object* found = posedObject();
    const bool sprite = found ? found->isSprite() : isSprite();
    const bool subEntity = found ? found->isSubEntity() : isSubEntity();
    const ObjectType type = found ? found->objectType() : objectType();
    // These kinds ignore any pivot in the key. A bone starts at the middle of its left end, which
    // is why its tip lies at height 0; points and sub-entities sit on their centre.
    if (type == BoneObjectType)
        currentInfo.setPivot(0.0, 0.5, false);
    else if (type == PointObjectType || subEntity)
        currentInfo.setPivot(0.5, 0.5, false);

    EntityInstance* owner = entityInstance();
    Timeline* shown = shownLine ? shownLine : timeline();
    bool shownFileKnown = false;
    // Whether the picture this item waited for came in this pose.
    bool arrivedNow = false;
    File* shownThroughMap = nullptr;
    if ((sprite || (found ? found->isSkin() : isSkinFragment())) && owner && shown) {
        // Uses the key index found by poseFromKeys(). Without a stored key the item keeps the
        // picture it shows.
        if (TimelineKey* stored = shown->actualKeyFromTime(owner->currentTime(false), poseKeyIndex)) {
            // The key's own file unless a pivot file stands in for it.
            File* keyed = stored->fileInfo().file(false);
            const bool redirect = pivotFile && pivotFile != keyed;
            FileInfo redirected;
            if (redirect) {
                // Works on a copy, so that putting in the pivot file does not write into the
                // stored key.
                redirected = stored->fileInfo();
                redirected.setFolderFile(pivotFile);
            }
            const FileInfo& reference = redirect ? redirected : stored->fileInfo();
            // The file is looked up once: every question below is about it.
            File* own = redirect ? reference.file(false) : keyed;
            // A large missing image's placeholder is drawn at its recorded size from the one
            // small picture, scaled by the painter: no picture of that size is made for the item.
            File* pictured = own;
            // One step through the character map. A mapping to nothing leaves pictured null, which
            // later counts as a hidden image.
            const bool mappedThrough = own && !own->charMapTarget()->isEmpty();
            if (mappedThrough)
                pictured = (*own->charMapTarget())->file(false);
            QSize standIn = pictured && sprite ? pictured->placeholderExtent() : QSize();
            // Exactly 1024 by 1024 still counts as small, 2048 by 1024 does not. The product is
            // taken in 64 bits because 50000 by 50000 is 2500000000, more than an int holds. An
            // unset size is (-1, -1), whose product of 1 also ends up here.
            if (qint64(standIn.width()) * standIn.height() <= LargePlaceholderPixels)
                standIn = QSize();
            // A picture on its way takes its place at the file's size and draws nothing yet.
            const bool arriving = pictured && standIn.isEmpty() && pictured->picturePending();
            if (arriving)
                standIn = pictured->size();
            // The file the character map shows: its picture, unless it is hidden or there is none.
            QPixmap image;
            // The order matters: a picture on its way comes before any placeholder, and the mapped
            // file before the reference's own picture. Asking for a pixmap is left to the cases
            // that will draw it.
            if (arriving)
                image = File::pendingPixmap();
            else if (!standIn.isEmpty())
                image = File::missingImagePixmap();
            else if (mappedThrough && pictured)
                image = pictured->pixmap();
            else
                image = reference.pixmap(true);
            // What the shown file info gives through the character map, asked again below.
            shownFileKnown = true;
            shownThroughMap = mappedThrough ? pictured : nullptr;
            // A hidden image (mapped to nothing) draws nothing; a file that cannot be
            // loaded draws the placeholder. Either way the transform is still applied.
            const bool missing = image.isNull() && reference.isValid() && reference.file(true);
            const bool changed = reloadImage || own != currentFileInfo.file(false)
                || missing != imageMissing || image.isNull() != !(imageLoaded || !placeholderExtent.isEmpty())
                || standIn != placeholderExtent;
            if (image.isNull())
                image = missing ? missingImagePixmap() : QPixmap();
            if (changed) {
                // Forgotten so that checkFetchMore() looks at the folder of the new picture.
                fetchedFile = nullptr;
                arrivedNow = !arriving && !placeholderExtent.isEmpty()
                    && pixmap().cacheKey() == File::pendingPixmap().cacheKey();
                if (standIn != placeholderExtent) {
                    // Qt requires this call before the bounds change, and boundingRect() reads the
                    // extent that is about to be replaced.
                    prepareGeometryChange();
                    placeholderExtent = standIn;
                }
                setPixmap(image);
                // True only for a real picture; setEffectColor() tests it so that placeholders are
                // not tinted.
                imageLoaded = !image.isNull() && !missing && standIn.isEmpty();
                imageMissing = missing;
                if (effectColor != QColor(Qt::white))
                    setEffectColor(effectColor, true);
            }
            currentFileInfo = reference;
        }
    }
    // If the picture was looked up above, only a file reached through the character map replaces
    // the pivot's file. If not, the file last shown is asked instead.
    if (currentInfo.file(false)) {
        if (File* shownFile = shownFileKnown ? shownThroughMap : currentFileInfo.file(true))
            currentInfo.setPivotFile(shownFile);
    }

    KelvaneCanvasScene* canvas = canvasScene();
    // While a bone is being chosen as parent, an item that is neither the chosen one nor its
    // direct child is applied with half the factor.
    double factor = 1.0;
    if (canvas && canvas->boneParentingProxy) {
        ObjectGraphicsProxy* chosen = canvas->boneParentingProxy;
        if (chosen != this && parentProxy(nullptr, true) != chosen)
            factor = 0.5;
    }
    CanvasItems::applyToSprite(currentInfo, *this, factor);
    // The magenta placeholder is 64 by 64, so a pivot of (0.5, 0.5) gives an offset of (-32, -32).
    // Its own size counts here, not that of the image that could not be loaded.
    if (imageMissing && currentFileInfo.file(false)) {
        // The placeholder sits at the pivot the image would have had.
        setOffset(-pixmap().width() * currentInfo.pivotX(true), -pixmap().height() * currentInfo.pivotY(true));
    } else if (!placeholderExtent.isEmpty()) {
        // Same rule with the recorded size, since the painter stretches the small picture over
        // that area.
        setOffset(-placeholderExtent.width() * currentInfo.pivotX(true),
                  -placeholderExtent.height() * currentInfo.pivotY(true));
    }
    // A view repaints an item only where it last saw it drawn, and counts one it saw only outside
    // its viewport (or while hidden) as out of sight until its place changes; a picture that
    // arrives keeps the place of its stand-in. Its whole area is repainted in every view.
    if (arrivedNow) {
        if (QGraphicsScene* own = QGraphicsItem::scene())
            own->update(sceneBoundingRect());
    }
    if (refreshChildItems) {
        for (ObjectGraphicsProxy* child : childrenProxys(key)) {
            if (child != skipChild)
                child->refresh(&currentInfo, nullptr, false, childFromKeys, false, nullptr, 0.0, false, key);
        }
    }
    TransformControlItemGroup* box = canvas ? canvas->transformBox() : nullptr;
    if (box && box->primaryChild() == this && canvas->objectMoved) {
        box->setIdentityState(nullptr, false);
        box->setBoxToChildren(true);
    }
    // Left until last because the inner instance receives this item's final currentInfo.
    if (subEntity && isVisible())
        refreshSubEntity(nullptr);
}

// Poses the children from the pose this item has now, without posing the item again. It serves
// when currentInfo was changed by other means than the keys.
void ObjectGraphicsProxy::refreshChildren(bool fromKeys)
{
    for (ObjectGraphicsProxy* child : childrenProxys(nullptr))
        child->refresh(&currentInfo, nullptr, false, fromKeys, false, nullptr, 0.0, false, nullptr);
}

void ObjectGraphicsProxy::refreshToFileInfo(FileInfo fileInfo)
{
    File* pictured = fileInfo.file(false);
    if (pictured && !pictured->charMapTarget()->isEmpty())
        pictured = (*pictured->charMapTarget())->file(false);
    const QSize standIn = pictured ? pictured->placeholderExtent() : QSize();
    const bool arriving = pictured && pictured->picturePending();
    if (arriving || (isSprite() && qint64(standIn.width()) * standIn.height() > LargePlaceholderPixels)) {
        // Drawn as the placeholder by the next pose.
        currentFileInfo = fileInfo;
        return;
    }
    if (!placeholderExtent.isEmpty()) {
        prepareGeometryChange();
        placeholderExtent = QSize();
    }
    const QPixmap image = fileInfo.pixmap(true);
    // The pixmap is replaced only if there is a picture and the file differs from the one shown.
    if (!image.isNull() && currentFileInfo.file(true) != fileInfo.file(false)) {
        setPixmap(image);
        imageLoaded = true;
        imageMissing = false;
        if (effectColor != QColor(Qt::white))
            setEffectColor(effectColor, true);
    }
    currentFileInfo = fileInfo;
}

// The return value tells whether the requested colour is the transparent one, whether or not
// anything changed. Bones carry no tint and answer true at once.
bool ObjectGraphicsProxy::setEffectColor(QColor color, bool force)
{
    if (isBone())
        return true;
    const bool transparent = color == QColor(Qt::transparent);
    if (color == effectColor && !force)
        return transparent;
    // An invalid colour becomes white, and white means no tint.
    effectColor = color.isValid() ? color : QColor(Qt::white);
    // Only a loaded image is tinted: figures and the placeholder keep their pixmap.
    if (imageLoaded && !imageMissing) {
        QPixmap image = currentFileInfo.pixmap(true);
        if (!image.isNull()) {
            // The fill covers the whole rectangle, transparent pixels included. Drawing the image
            // once more with DestinationIn cuts the result back to the image's own alpha. White
            // skips this and puts the untinted picture back.
            if (effectColor != QColor(Qt::white)) {
                QPixmap tinted(image.size());
                tinted.fill(Qt::transparent);
                QPainter painter(&tinted);
                painter.drawPixmap(0, 0, image);
                painter.setCompositionMode(QPainter::CompositionMode_Overlay);
                painter.fillRect(tinted.rect(), effectColor);
                painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
                painter.drawPixmap(0, 0, image);
                // The painter must let go of the pixmap before it is copied and used.
                painter.end();
                image = tinted;
            }
            setPixmap(image);
        }
    }
    if (EntityInstance* inner = subEntityInstance())
        inner->setColorEffect(color);
    return transparent;
}

// Multiplies down the bone chain: an inherited 0.5 and a key alpha of 0.4 give this item 0.2, and
// its children start from 0.2. Each item reads its own key at the current time, so no pose is
// needed first.
void ObjectGraphicsProxy::refreshOpacity(double inherited, bool recurse)
{
    const TimelineKey key = currentKey();
    const double keyAlpha = key.displayInfo().alpha();
    if (timeline() && entityInstance())
        setSpriteAlpha(inherited * keyAlpha);
    if (recurse) {
        for (ObjectGraphicsProxy* child : childrenProxys(nullptr))
            child->refreshOpacity(inherited * keyAlpha, true);
    }
    if (EntityInstance* inner = subEntityInstance())
        inner->refreshOpacity(inherited);
}

void ObjectGraphicsProxy::refreshSubEntity(EntityInfo* info)
{
    EntityInstance* owner = entityInstance();
    if (!owner || !isSubEntity())
        return;
    SubEntityInstance* inner = owner->subEntity(this, true);
    if (!inner)
        return;
    EntityInfo payload;
    // The entity info is taken from the caller, else from the item that carries the inner
    // instance, as its last pose left it, else from the key at the current time.
    if (info) {
        payload = *info;
    } else if (ObjectGraphicsProxy* carrier = inner->subEntityProx()) {
        payload = carrier->currentEntityInfo;
    } else {
        payload = currentKey().entityInfo();
    }
    Animation* played = payload.animation();
    if (played && owner->hasAncestorPlaying(played)) {
        // An animation that plays itself, directly or through others, is not nested again.
        inner->deleteAllProxys();
        return;
    }
    // Switched only when the animation really differs, so that an ordinary pose does not start the
    // inner instance anew.
    if (played && inner->animation() != played)
        inner->setCurrentAnimation(played, KelvaneSettings::updateStamp());
    inner->busy = false;
    int time;
    // Without its own speed the inner time is a share of the inner animation's length: ratio 0.25
    // of 1000 gives 250. A ratio that is not finite counts as 0, and the bound of 1e9 keeps the
    // value within the range of an int. With its own speed the inner instance keeps the time it
    // has.
    if (!payload.isUsingSpeed()) {
        Animation* shown = inner->animation();
        const double length = shown ? shown->length() : 1000.0;
        const double ratio = std::isfinite(payload.timeRatio()) ? payload.timeRatio() : 0.0;
        time = static_cast<int>(std::trunc(qBound(-1e9, ratio * length, 1e9)));
    } else {
        time = inner->currentTime(false);
    }
    inner->setCurrentTime(time, false, false, false, false, KelvaneSettings::updateStamp(), currentInfo, nullptr, 0.0);
}

// The reverse of what poseFromKeys() does: it expresses a pose relative to the parent item. It
// works on a copy, and without a parent returns it unchanged.
DisplayInfo ObjectGraphicsProxy::mappedInfo(DisplayInfo info) const
{
    ObjectGraphicsProxy* parentItem = parentProxy(nullptr, true);
    return parentItem ? info.mapToParentInfo(parentItem->currentInfo) : info;
}

void ObjectGraphicsProxy::setDefaultSkinState(bool overwrite, bool undoable)
{
    Object* found = object();
    if (!found)
        return;
    // Starts from the present default state so that only its skin part is replaced.
    TimelineKey key = defaultState();
    key.skinInfo() = currentSkin;
    found->setDefaultState(key, overwrite, undoable);
}

void ObjectGraphicsProxy::checkFetchMore()
{
    const Object* found = posedObject();
    const bool sprite = found ? found->isSprite() : isSprite();
    File* shown = sprite ? currentFileInfo.file(false) : nullptr;
    // The quick way out for nearly every pose: the file was dealt with before and the picture has
    // not been replaced since.
    if (!shown || shown == fetchedFile)
        return;
    KelxData* document = shown->model();
    auto* files = document ? static_cast<KelvaneFileModel*>(document->fileModel) : nullptr;
    if (!files)
        return;
    fetchedFile = shown;
    const QString name = shown->fileName(false);
    // Keyed by the whole path and the model, so that another project's folder of the same
    // name, or the same project opened again, is still loaded.
    const QString folder = document->filePath() + name.left(name.lastIndexOf('/') + 1);
    // For a file named "arm/hand.png" the folder ends in "arm/". A name without a slash gives the
    // document's own folder, because lastIndexOf() returns -1 and left(0) is empty.
    const QString key = folder + QLatin1Char('|') + QString::number(quintptr(files), 16);
    if (fetchedOnce.contains(key))
        return;
    const QModelIndex entry = files->index(folder);
    if (entry.isValid() && files->isDir(entry) && files->canFetchMore(entry))
        files->fetchMore(entry);
    // Entered whether or not anything was fetched, so that a folder the model does not know is not
    // asked for again on later poses.
    fetchedOnce.insert(key, true);
}

// Brings the number of satellites in line with the segments of currentSkin. They are added and
// removed at the end only, so the satellite at index i belongs to segment i throughout.
void ObjectGraphicsProxy::resizeSatellites()
{
    const int wanted = currentSkin.segments.size();
    while (skinSatellites.size() > wanted)
        delete skinSatellites.takeLast();
    QGraphicsScene* own = QGraphicsItem::scene();
    while (skinSatellites.size() < wanted) {
        SkinSatellite* added = new SkinSatellite(this, skinSatellites.size());
        added->setVisible(true);
        skinSatellites.append(added);
    }
    for (SkinSatellite* satellite : qAsConst(skinSatellites)) {
        // Satellites made while the item was outside a scene are added on the first call after it
        // has entered one.
        if (own && !satellite->scene())
            own->addItem(satellite);
        satellite->refreshGeometry();
    }
}

// Painted on the first call rather than at start-up, because a QPixmap needs the running GUI
// application. Later calls share the one picture.
QPixmap ObjectGraphicsProxy::missingImagePixmap()
{
    static QPixmap picture;
    if (picture.isNull()) {
        picture = QPixmap(64, 64);
        picture.fill(QColor(255, 0, 255));
        QPainter painter(&picture);
        painter.setPen(QPen(Qt::black, 4));
        painter.drawRect(2, 2, 60, 60);
        painter.drawLine(4, 4, 60, 60);
        painter.drawLine(60, 4, 4, 60);
    }
    return picture;
}

// Painting and hit shapes

bool ObjectGraphicsProxy::mayTakeExtentFromDefaults() const
{
    // An object's kind changes only with the entities' list of objects, which counts its changes.
    const quint64 generation = Animation::timelineRowsGeneration();
    // The kept answer holds for one generation of the object lists and one object id. An object
    // that is not found counts as a possible bone or box, so that boundingRect() asks again rather
    // than skip its defaults.
    if (extentKindGeneration != generation || extentKindFor != objectId) {
        const Object* found = posedObject();
        extentFromDefaults = !found || found->isBone() || found->isBox();
        extentKindGeneration = generation;
        extentKindFor = objectId;
    }
    return extentFromDefaults;
}

QRectF ObjectGraphicsProxy::boundingRect() const
{
    // Asked on every paint, hit test and move: the object is looked up once, its defaults not copied.
    if (!currentSkin.segments.isEmpty() && isSkinFragment())
        return shape().boundingRect();
    // A pose asks twice per item as it moves it, and the scene again after: the object its
    // instance found serves then, and only a bone or a box needs its object at all.
    if (mayTakeExtentFromDefaults()) {
        const Object* found = posedObject();
        if (found && (found->isBone() || found->isBox()) && found->defaultStateSet()) {
            // Bound by reference so that the defaults are not copied. For a bone 200 by 10 with
            // pivot (0, 0.5) the bounds are (0, -5, 200, 10).
            const DisplayInfo& defaults = found->defaultState().displayInfo();
            return QRectF(-currentInfo.pivotX(true) * defaults.width(),
                          -currentInfo.pivotY(true) * defaults.height(), defaults.width(), defaults.height());
        }
    }
    if (!placeholderExtent.isEmpty())
        return QRectF(offset(), QSizeF(placeholderExtent));
    return QGraphicsPixmapItem::boundingRect();
}

QPainterPath ObjectGraphicsProxy::shape() const
{
    if (!currentSkin.segments.isEmpty()) {
        QPainterPath path;
        for (int i = 0; i < currentSkin.segments.size(); ++i)
            path = path.united(segShape(i, true));
        return path;
    }
    if (isBone()) {
        QPainterPath path;
        path.addRect(boneRect());
        return path;
    }
    if (isBox() || !placeholderExtent.isEmpty()) {
        QPainterPath path;
        path.addRect(boundingRect());
        return path;
    }
    return QGraphicsPixmapItem::shape();
}

// Follows shape(), so that a hit test agrees with the outline given there rather than with the
// pixmap's pixels.
bool ObjectGraphicsProxy::contains(const QPointF& point) const
{
    return shape().contains(point);
}

QRectF ObjectGraphicsProxy::boneRect() const
{
    const QRectF r = boundingRect();
    KelvaneCanvasScene* canvas = canvasScene();
    const double z = canvas ? canvas->zoom() : 1.0;
    const double sy = currentInfo.scaleY();
    // Takes the smaller of the scaled height and the same height divided by the zoom. At scale 1,
    // bounds from -5 to 5 become -2.5 to 2.5 at zoom 2, so a bone does not grow thicker on screen;
    // at zoom 0.5 they stay -5 to 5.
    const double top = std::max(sy * r.top(), sy * r.top() / z);
    const double bottom = std::min(sy * r.bottom(), sy * r.bottom() / z);
    return QRectF(0.0, top, r.left() + r.width(), bottom - top);
}

// The outline runs from the origin over one shoulder to the tip and back over the other. Its
// points already include the item's scale, because paint() takes that scale out of the painter
// before drawing them.
QList<QPointF> ObjectGraphicsProxy::bonePolygon() const
{
    const QRectF r = boundingRect();
    KelvaneCanvasScene* canvas = canvasScene();
    const double z = canvas ? canvas->zoom() : 1.0;
    const double sx = currentInfo.scaleX();
    const double sy = currentInfo.scaleY();
    const double m = std::min(10.0, 10.0 / z);
    const double length = sx * r.width();
    // The shoulder sits at most 10 units from the origin, less when zoomed in, and at most a
    // quarter along the bone: at zoom 1 a length of 200 gives 10 and a length of 20 gives 5. A
    // mirrored bone has its shoulder on the other side.
    double a = std::min(m, std::fabs(std::trunc(length)) * 0.25);
    if (!(length > 0.0))
        a = -a;
    const double top = std::max(sy * r.top(), sy * r.top() / z);
    const double bottom = std::min(sy * r.bottom(), sy * r.bottom() / z);
    return {QPointF(0, 0), QPointF(a, top), QPointF(sx * (r.left() + r.width()), 0), QPointF(a, bottom),
            QPointF(0, 0)};
}

// Index -1 means the last segment; any other index out of range, or a skin without segments, gives
// an empty path.
QPainterPath ObjectGraphicsProxy::segShape(int index, bool inItemCoordinates) const
{
    QPainterPath path;
    const int count = currentSkin.segments.size();
    if (index == -1)
        index = count - 1;
    if (index < 0 || index >= count)
        return path;
    // Bent by the bones of the reference in force; the raw patch without one.
    ObjectRef* whole = ref(false);
    const Segment& drawn = currentSkin.segments.at(index);
    QPolygonF outline = whole ? drawn.outline(whole, index, 8) : QPolygonF();
    if (outline.isEmpty())
        outline = drawn.canvasOutline(8, nullptr, nullptr);
    // The outline is in scene coordinates, so it is mapped back only when the item's own are
    // wanted, as in shape().
    path.addPolygon(inItemCoordinates ? mapFromScene(outline) : outline);
    path.closeSubpath();
    return path;
}

SkinSatellite* ObjectGraphicsProxy::skinSat(int index) const
{
    return index >= 0 && index < skinSatellites.size() ? skinSatellites.at(index) : nullptr;
}

void ObjectGraphicsProxy::hoverEnterEvent(QGraphicsSceneHoverEvent* event)
{
    // paint() uses this to show an otherwise fully transparent item faintly, so that it can be
    // found with the mouse.
    underMouse = true;
    QGraphicsPixmapItem::hoverEnterEvent(event);
}

void ObjectGraphicsProxy::hoverLeaveEvent(QGraphicsSceneHoverEvent* event)
{
    underMouse = false;
    QGraphicsPixmapItem::hoverLeaveEvent(event);
}

void ObjectGraphicsProxy::basePaint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    // The base class runs its painting without leaving a visible mark. The opacity is not
    // restored, so a caller that goes on drawing has to set its own.
    painter->setOpacity(0.0);
    QGraphicsPixmapItem::paint(painter, option, widget);
}

// Must turn away the same items as the sprite branch of paint() and work out the same target
// rectangle; otherwise a picture is prepared that is not the one drawn.
bool ObjectGraphicsProxy::prepareGlPicture(QGLWidget* gl, const QTransform& viewTransform) const
{
    // The sprites paint() draws through OpenGL, at the place it draws them.
    if (hidden || isSkinFragment() || isSubEntity())
        return false;
    const ObjectType kind = objectType();
    if (kind == BoneObjectType || kind == BoxObjectType || kind == PointObjectType)
        return false;
    KelvaneCanvasScene* canvas = canvasScene();
    if (canvas && !canvas->showSprites)
        return false;
    const QPixmap& shown = pixmap();
    // Divided by the device pixel ratio: a pixmap 200 pixels wide with a ratio of 2 covers 100
    // item units.
    const QRectF target = placeholderExtent.isEmpty()
        ? QRectF(offset(), QSizeF(shown.size()) / shown.devicePixelRatio())
        : QRectF(offset(), QSizeF(placeholderExtent));
    return GlMeshSink::preparePicture(gl, shown, target, deviceTransform(viewTransform), this,
                                       transformationMode() == Qt::SmoothTransformation);
}

// Sprites are drawn and done with in the first half. What remains are the figures for bones,
// boxes, points and sub-entities, which set up their own scale, pen and brush and restore the
// painter at the end.
void ObjectGraphicsProxy::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    if (hidden || isSkinFragment())
        return;
    KelvaneCanvasScene* canvas = canvasScene();
    const double z = canvas ? canvas->zoom() : 1.0;
    const ObjectType kind = objectType();
    const bool bone = kind == BoneObjectType, box = kind == BoxObjectType, point = kind == PointObjectType;
    const bool sub = isSubEntity();
    // The second view and the pixel-art image show no selection.
    const bool plain = canvas && canvas->offscreen;
    if (!bone && !box && !point && !sub) {
        if (canvas && !canvas->showSprites)
            return;
        // A fully transparent item under the mouse is drawn at 0.1 instead of 0, so that it can be
        // seen and picked up.
        painter->setOpacity(alpha == 0.0 && underMouse ? 0.1 : alpha);
        // Through OpenGL the picture goes up in strips and within the texture store's limits;
        // on an export's framebuffer, at once.
        QGLWidget* gl = KelvaneGraphicsView::glWidge;
        const bool throughGl = GlMeshSink::paintsInContext(painter, gl);
        if (!placeholderExtent.isEmpty()) {
            const QRectF over(offset(), QSizeF(placeholderExtent));
            if (throughGl)
                GlMeshSink::drawPicture(painter, gl, pixmap(), over, this);
            else
                painter->drawPixmap(over, pixmap(), QRectF(pixmap().rect()));
            return;
        }
        if (throughGl) {
            const QPixmap& shown = pixmap();
            painter->setRenderHint(QPainter::SmoothPixmapTransform, transformationMode() == Qt::SmoothTransformation);
            GlMeshSink::drawPicture(painter, gl, shown, QRectF(offset(), QSizeF(shown.size()) / shown.devicePixelRatio()),
                                    this);
            // On this path the base class does not paint, so the selection frame it would have
            // drawn is added here.
            if (!plain && option && (option->state & QStyle::State_Selected))
                highlightSelected(this, painter, option);
            return;
        }
        if (plain && option) {
            // The option is const and belongs to the view, so the selected state is cleared on a
            // copy; Qt then draws no frame in a plain image.
            QStyleOptionGraphicsItem unselected(*option);
            unselected.state &= ~QStyle::State_Selected;
            QGraphicsPixmapItem::paint(painter, &unselected, widget);
        } else {
            QGraphicsPixmapItem::paint(painter, option, widget);
        }
        return;
    }
    // Figures are left to the normal pass of the canvas view.
    if (canvas && canvas->pixelPass)
        return;
    if (bone) {
        // Inside a nested entity most bones stay hidden; only the one marked as root bone or as
        // time bone is drawn.
        if (inSubEntity && !subEntityRootBone && !subEntityTimeBone)
            return;
        if (canvas && !canvas->showBones && canvas->boneHandleProxy != this)
            return;
    }
    // An image of the scene shows what the items draw, none of their handles.
    if ((bone || sub) && canvas && canvas->renderingImage)
        return;
    const double sx = currentInfo.scaleX(), sy = currentInfo.scaleY();
    // Leaves before the division by the scale below. A flattened figure has nothing to show
    // anyway.
    if (sx == 0.0 || sy == 0.0)
        return;
    painter->save();
    // Takes the item's scale out of the painter, so that a stretched figure keeps even line
    // widths. Sizes below therefore have to be multiplied by sx and sy themselves.
    painter->setTransform(QTransform::fromScale(1.0 / sx, 1.0 / sy), true);
    if (!point) {
        // One device pixel at any zoom: at zoom 4 the pen is 0.25 units wide.
        QPen pen(Qt::black, 1.0 / z, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
        painter->setPen(pen);
    }
    QColor fill(225, 225, 225, 255);
    if (isSelected() && !plain)
        fill = selectionColor;
    // While a parent is being chosen, the chosen bone is red, its direct children keep the normal
    // 0.5 and everything else fades to 0.1. With no choice going on every figure gets 0.5.
    ObjectGraphicsProxy* chosen = canvas ? canvas->boneParentingProxy : nullptr;
    if (chosen == this) {
        fill = Qt::red;
        fill.setAlphaF(canvas->showBones ? 0.3 : 0.05);
    } else if (chosen && parentProxy(nullptr, true) != chosen) {
        fill.setAlphaF(0.1);
    } else {
        fill.setAlphaF(0.5);
    }
    painter->setBrush(fill);
    painter->setOpacity(alpha == 0.0 && underMouse ? 0.1 : alpha);

    if (box) {
        const DisplayInfo defaults = defaultState().displayInfo();
        // Truncated to whole units after scaling: a width of 100 at scale 1.5 is drawn 150 wide,
        // and a pivot of 0.5 puts its left edge at -75.
        const double w = std::trunc(defaults.width() * sx), h = std::trunc(defaults.height() * sy);
        painter->drawRect(QRectF(std::trunc(-currentInfo.pivotX(true) * w), std::trunc(-currentInfo.pivotY(true) * h),
                                 w, h));
    } else if (point) {
        ObjectGraphicsProxy* parentItem = parentProxy(nullptr, true);
        // Under a parent mirrored in x the figure is turned half round, so that its direction line
        // points the other way.
        if (parentItem && parentItem->currentInfo.scaleX() < 0)
            painter->rotate(180);
        painter->drawEllipse(QRectF(-5, -5, 10, 10));
        if (currentInfo.angle() != 0.0)
            painter->drawLine(QPointF(0, 0), QPointF(5, 0));
    } else if (bone) {
        const QPolygonF outline(bonePolygon().toVector());
        const QPen pen = painter->pen();
        painter->setPen(Qt::NoPen);
        painter->drawPolygon(outline, Qt::OddEvenFill);
        // The square root of the determinant is the mean scale from units to device pixels, so at
        // zoom 4 a pen of 0.25 gives 1 again. Tiny rounding errors are snapped to exactly 1.
        double width = std::sqrt(std::fabs(painter->deviceTransform().determinant())) * pen.widthF();
        if (std::fabs(width - 1.0) < 1e-6)
            width = 1.0;
        // The outline filled as the area of its stroke, one device pixel wide: the raster engine
        // and OpenGL's samples cover an area alike, where their hairlines differ in weight.
        QPainterPathStroker stroker;
        stroker.setWidth(width);
        stroker.setCapStyle(Qt::SquareCap);
        stroker.setJoinStyle(Qt::BevelJoin);
        QPainterPath onDevice;
        onDevice.addPolygon(painter->combinedTransform().map(outline));
        onDevice.closeSubpath();
        // The stroke was computed in device pixels, so the transform must be off while it is
        // filled and back for the anchor mark.
        painter->save();
        painter->resetTransform();
        painter->fillPath(stroker.createStroke(onDevice), pen.color());
        painter->restore();
        painter->setBrush(fill);
        painter->setPen(pen);
        if (isAnchored()) {
            const QRectF r = boundingRect();
            painter->setBrush(Qt::red);
            // The tip is multiplied by sx because the painter no longer carries the item's scale.
            // Dividing the radius by the zoom keeps the mark at 5 pixels.
            painter->drawEllipse(QPointF(sx * (r.left() + r.width()), 0.0), 5.0 / z, 5.0 / z);
        }
    } else {
        const QRectF r = boundingRect();
        const QPointF centre = r.center();
        QColor c = painter->brush().color();
        c.setBlue(255);
        QColor brushColor = c;
        brushColor.setAlpha(150);
        painter->setPen(QPen(c, 1));
        painter->setBrush(brushColor);
        painter->drawEllipse(centre, 10.0, 10.0);
        if (currentInfo.angle() != 0.0)
            painter->drawLine(centre, centre + QPointF(10, 0));
        // An unselected or plain sub-entity shows a fixed square of 20 by 20 around its centre.
        // The full bounds and the time bar are drawn only for a selected one in the main view.
        if (!isSelected() || plain) {
            painter->setPen(QPen(brushColor, 2));
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(QRectF(centre - QPointF(10, 10), QSizeF(20, 20)));
        } else {
            QColor outline = c;
            outline.setAlpha(255);
            painter->setPen(QPen(outline, 2));
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(r);
            const double x0 = std::trunc(r.left() / z), x1 = std::trunc(r.right() / z);
            // The bar is at most 10 high, 10 pixels when zoomed in, and a quarter of the drawn
            // width: at zoom 1 a width of 100 gives 10 and a width of 20 gives 5.
            double height = std::min({10.0, 10.0 / z, std::fabs(std::trunc(sx * r.width())) / 4.0});
            if (!(sx * r.width() > 0.0))
                height = -height;
            const double y = std::trunc(r.bottom());
            painter->setPen(Qt::NoPen);
            painter->setBrush(QColor(100, 100, 100, 150));
            painter->drawRect(QRectF(x0, y, x1 - x0, std::trunc(height)));
            painter->setPen(QPen(Qt::black, 2.0 / z));
            painter->drawLine(QPointF(x0, y), QPointF(x0, y + std::trunc(height)));
            painter->drawLine(QPointF(x1, y), QPointF(x1, y + std::trunc(height)));
            const double ratio = std::isfinite(currentEntityInfo.timeRatio()) ? currentEntityInfo.timeRatio() : 0.0;
            // Places the time marker along the bar: from -50 to 50 a ratio of 0.25 lands on -25. A
            // ratio that is not finite was turned into 0 on the line above.
            const double xr = std::trunc(x0 + (x1 - x0) * ratio);
            painter->setPen(QPen(Qt::white, 3.0 / z));
            painter->drawLine(QPointF(xr, y), QPointF(xr, y + std::trunc(height)));
        }
    }
    painter->restore();
}

// Follows the chain upwards in a loop instead of recursing. It stops at the first item that is not
// a bone or has no parent, and the guard ends it if the links form a loop.
void ObjectGraphicsProxy::drawLineToParent(QPainter* painter, QColor color, double opacity)
{
    KelvaneCanvasScene* canvas = canvasScene();
    const double z = canvas ? canvas->zoom() : 1.0;
    int guard = 0;
    for (ObjectGraphicsProxy* item = this; item && guard < 10000; ++guard) {
        if (!item->isBone() || (canvas && !canvas->showBones))
            return;
        color.setAlphaF(0.4);
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setOpacity(opacity);
        ObjectGraphicsProxy* parentItem = item->parentProxy(nullptr, true);
        if (!parentItem)
            return;
        const QPointF p1 = item->scenePos();
        const QPointF p2 = parentItem->sceneBoneTip();
        // The gap is measured in screen pixels: 4 units at zoom 2 are 8 pixels, under the limit of
        // 10, so a dot halfway replaces a line too short to see.
        if (QLineF(p1, p2).length() * z < 10.0) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(color);
            painter->drawEllipse((p1 + p2) / 2.0, 4.0 / z, 4.0 / z);
        } else {
            painter->setPen(QPen(color, 2.0 / z));
            painter->drawLine(p1, p2);
        }
        item = parentItem;
        // The opacity given by the caller applies to the first link only; the links further up are
        // drawn at 0.4.
        opacity = 0.4;
    }
}

void ObjectGraphicsProxy::drawLinesToChildren(QPainter* painter, QColor color, double opacity)
{
    KelvaneCanvasScene* canvas = canvasScene();
    const double z = canvas ? canvas->zoom() : 1.0;
    color.setAlphaF(0.4);
    if (canvas && !canvas->showBones)
        return;
    painter->setRenderHint(QPainter::Antialiasing, true);
    EntityInstance* owner = entityInstance();
    if (!timeline() && owner) {
        // Never re-pose inside a paint: the reset runs on the next pass of the event loop.
        if (!childrenResetPending && canvas) {
            // Set before the timer starts, so that repeated paints do not queue a reset each time.
            // It is cleared once the reset has run.
            childrenResetPending = true;
            // The callback holds the scene, guarded, and no pointer to this item, which may be
            // gone by then. The marks are cleared through the items the scene lists at that
            // moment.
            QPointer<KelvaneCanvasScene> guarded(canvas);
            QTimer::singleShot(0, canvas, [guarded]() {
                if (!guarded)
                    return;
                EntityInstance* current = guarded->entityInstance(-1);
                if (current && current->animation())
                    current->setCurrentAnimation(current->animation(), KelvaneSettings::updateStamp());
                for (ObjectGraphicsProxy* item : guarded->objectProxies())
                    item->childrenResetPending = false;
            });
        }
        return;
    }
    const QList<ObjectGraphicsProxy*> children = childrenProxys(nullptr);
    if (children.isEmpty())
        return;
    const QPointF tip = sceneBoneTip();
    painter->setOpacity(opacity);
    for (ObjectGraphicsProxy* child : children) {
        // A child that is not a bone is passed over together with everything below it.
        if (!child->isBone())
            continue;
        const QPointF c = child->scenePos();
        if (QLineF(tip, c).length() * z < 10.0) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(color);
            painter->drawEllipse((tip + c) / 2.0, 4.0 / z, 4.0 / z);
        } else {
            painter->setPen(QPen(color, 2.0 / z));
            painter->drawLine(c, tip);
        }
        // A child that is also an ancestor of this item means the links form a loop, and entering
        // it would recurse without end. Deeper links are drawn at 0.4.
        if (!child->isBoneAncestorOf(this))
            child->drawLinesToChildren(painter, color, 0.4);
    }
}

