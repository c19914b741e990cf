/*
 * Runs the editing canvas: it poses the current entity instance, which is the one at index -1, and
 * keeps the transform box, skin handles, hover fade and status text in step with it. A refresh
 * poses the instance first and updates the handles after, because they follow the posed items.
 * Qt's selection signal enters through one slot, which rebuilds the box and skin handles and then
 * sends the scene's own signals. Pose requests and "refreshed" announcements can be held, in which
 * case they merge into one that runs on release. Items are referred to by raw pointers in many
 * places, so an item about to vanish has to be passed to forgetProxy. Undo steps are opened and
 * closed in pairs around an edit.
 */
#include "canvas/kelvanecanvasscene.h"

#include <utility>

#include <QAction>
#include <QFont>
#include <QGraphicsPixmapItem>
#include <QGraphicsRectItem>
#include <QPainter>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsView>
#include <QSignalBlocker>
#include <QTimer>
#include <QUndoStack>

#include <cmath>

#include "canvas/editorcontext.h"
#include "canvas/entityinstance.h"
#include "canvas/kelvanegraphicsview.h"
#include "canvas/objectgraphicsproxy.h"
#include "panels/objectformwidget.h"
#include "canvas/objectselectioncommand.h"
#include "canvas/gestures/canvasgesture.h"
#include "canvas/scenehooks.h"
#include "canvas/transformcontrolitemgroup.h"
#include "canvas/transformpixmapitem.h"
#include "mesh/ui/skincontrolpointgraphicsitem.h"
#include "mesh/ui/skintransformcontrols.h"
#include "document/commands/refreshtimelinecommand.h"
#include "document/commands/undomacroguard.h"
#include "document/kelxdata.h"
#include "model/animation.h"
#include "model/clock.h"
#include "model/entity.h"
#include "model/mainlinekey.h"
#include "model/kelvanesettings.h"
#include "model/objectref.h"
#include "model/timeline.h"

namespace {

// The bone handle's picture: an arc with an arrow head, drawn once.
QPixmap rotateCursorPixmap()
{
    QPixmap picture(24, 24);
    // A new QPixmap holds undefined pixels, so it is made transparent before painting.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 2));
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock: this
    // starts at 30 degrees and sweeps 270, ending at 300.
    painter.drawArc(QRectF(4, 4, 16, 16), 30 * 16, 270 * 16);
    const QPolygonF head(QVector<QPointF>{QPointF(18, 2), QPointF(22, 10), QPointF(13, 9)});
    painter.setBrush(Qt::black);
    painter.drawPolygon(head);
    return picture;
}

}

KelvaneCanvasScene::KelvaneCanvasScene(QObject* parent)
    : QGraphicsScene(parent), transformControl(new TransformControlItemGroup)
{
    SceneHooks::installUnlessPresent();
    // With a fixed rectangle centred on the origin, the scene's extent does not grow as items
    // move, which would shift the views' scroll ranges.
    setSceneRect(-100000, -100000, 200000, 200000);
    // Without an index, moving and adding items costs no bookkeeping, which suits items that are
    // posed again and again; in exchange, item lookups walk the whole list.
    setItemIndexMethod(QGraphicsScene::NoIndex);
    transformControl->setScene(this);
    transformControl->setVisibility(false);
    // This is Qt's signal without arguments. The scene's own selectionChanged carries the item
    // list and is emitted by the connected slot itself.
    connect(this, qOverload<>(&QGraphicsScene::selectionChanged), this, &KelvaneCanvasScene::on_selectionChanged);
    savedSelection.setToSelection(this);

    statusText = new QGraphicsSimpleTextItem;
    QFont font = statusText->font();
    font.setPointSize(20);
    statusText->setFont(font);
    statusText->setZValue(9999999);
    statusText->setOpacity(0.0);
    statusBackground = new QGraphicsRectItem;
    statusBackground->setBrush(QBrush(Qt::white, Qt::SolidPattern));
    // One below the text's value, so the white box lies behind the text but over the rest of the
    // canvas.
    statusBackground->setZValue(9999998);
    statusBackground->setOpacity(0.0);
    addItem(statusBackground);
    addItem(statusText);
    statusTimer = new QTimer(this);
    statusTimer->setInterval(14);
    connect(statusTimer, &QTimer::timeout, this, &KelvaneCanvasScene::on_fadingStatusTimer_timeout);

    // A transform box picture: the second view and the pixel-art image leave it out.
    rotateCursorItem = new TransformPixmapItem(rotateCursorPixmap(), nullptr);
    // Half of the 24 pixel picture, so the item's position is the centre of the arrow and not its
    // corner.
    rotateCursorItem->setOffset(-12, -12);
    rotateCursorItem->setOpacity(0.5);
    rotateCursorItem->setZValue(1000510);
    // Mouse presses pass through the picture to whatever lies beneath it.
    rotateCursorItem->setAcceptedMouseButtons(Qt::NoButton);
    rotateCursorItem->hide();
    addItem(rotateCursorItem);

    hoverTimer = new QTimer(this);
    hoverTimer->setInterval(16);
    connect(hoverTimer, &QTimer::timeout, this, &KelvaneCanvasScene::onFps);

    // Refreshing, zooming and selection handling use this pointer without a null test, so it has
    // to exist before any of them can run.
    skinControls = new SkinTransformControls;
    skinControls->initExtendSkin(this);
    makeGestures();
}

KelvaneCanvasScene::~KelvaneCanvasScene()
{
    // A step left open closes while the scene can still answer the stack's signals.
    openUndoSteps.clear();
    // Mesh handles go while the scene can still hear of their selection.
    skinControls->setToSkin(nullptr, false);
    // The items go first, while every instance they name still lives: an item its
    // instance let go of (a pose under way, an export cut short) is on no list of
    // it and would outlive it. Each item leaves its instance's lists as it goes: the
    // current instances' from the end of their lists, where leaving moves no other item.
    for (int i = 0; i < instanceCollection.entityInstanceCount(); ++i) {
        EntityInstance* instance = instanceCollection.entityInstance(i);
        // A missing instance gives a start of -1 and the body is skipped; with three items the
        // rows run 2, 1, 0.
        for (int row = instance ? instance->timelineProxyCount() - 1 : -1; row >= 0; --row) {
            ObjectGraphicsProxy* item = instance->timelineProxyFromIndex(row);
            if (item && item->QGraphicsItem::scene() == this) {
                // removeItem hands ownership back to the caller, so the delete that follows is the
                // item's one release by the scene.
                removeItem(item);
                delete item;
            }
        }
    }
    for (ObjectGraphicsProxy* item : objectProxies()) {
        removeItem(item);
        delete item;
    }
    // Then the instances, with the items that were never in the scene.
    instanceCollection.clearAllLinksAndChildren();
    delete transformControl;
    // Set to null because the selection, zoom and forgetProxy code tests this pointer before using
    // it.
    transformControl = nullptr;
    activeGesture = nullptr;
    qDeleteAll(gestures);
    // qDeleteAll deletes the gestures but leaves their addresses in the list, which forgetProxy
    // walks.
    gestures.clear();
    delete skinControls;
    skinControls = nullptr;
}

// A document set on the scene itself wins; otherwise the main one is used. The result can still be
// null, as undoStack allows for.
KelxData* KelvaneCanvasScene::model() const
{
    return kelx ? kelx : KelvaneSettings::mainKelx();
}

EntityInstance* KelvaneCanvasScene::entityInstance(int index) const
{
    return instanceCollection.entityInstance(index);
}

EntityInstance* KelvaneCanvasScene::appendEntityInstance(EntityInstance* instance)
{
    EntityInstance* current = instanceCollection.appendEntityInstance(instance);
    savedSelection.setToSelection(this);
    return current;
}

// Poses the current instance, or merely records the request while poses are held. Without a
// current instance nothing happens and nothing is recorded.
void KelvaneCanvasScene::refresh(bool refreshTransformBox, bool chooseAnimation, bool reloadImages, bool quiet)
{
    EntityInstance* current = entityInstance(-1);
    if (!current)
        return;
    if (heldPoses.holding) {
        heldPoses.asked = true;
        // Merging keeps the strongest request: one caller asking for the box, an animation or an
        // image reload is enough to get it.
        heldPoses.refreshTransformBox = heldPoses.refreshTransformBox || refreshTransformBox;
        heldPoses.chooseAnimation = heldPoses.chooseAnimation || chooseAnimation;
        heldPoses.reloadImages = heldPoses.reloadImages || reloadImages;
        // Quiet merges the other way round: a quiet request joined by one that is not quiet gives
        // a refresh that is not quiet.
        heldPoses.quiet = heldPoses.quiet && quiet;
        return;
    }
    // An animation already chosen is kept; the owner's animation(-1) is taken solely when there is
    // none.
    if (chooseAnimation && !current->animation()) {
        if (Entity* owner = current->entity())
            current->setCurrentAnimation(owner->animation(-1), KelvaneSettings::updateStamp());
    }
    // Stored before posing, since the same stamp is passed on to the instance's refresh below.
    KelvaneSettings::lastUpdateTime = KelvaneSettings::updateStamp();
    current->refresh(false, false, quiet, true, KelvaneSettings::lastUpdateTime, reloadImages,
                     EntityInstance::identityInfo(), nullptr, 0.0, false, nullptr);
    // Either branch ends in refreshSkin, so the skin handles follow the new pose even when the box
    // is left alone.
    if (refreshTransformBox)
        this->refreshTransformBox(false);
    else
        skinControls->refreshSkin(false);
}

void KelvaneCanvasScene::refreshWithoutSound(bool refreshTransformBox)
{
    // Works for as long as it is in scope, so it must stay a named object declared ahead of the
    // refresh.
    KelvaneSettings::SoundMuter mute;
    refresh(refreshTransformBox, false, false, false);
}

void KelvaneCanvasScene::clearEntityInstances()
{
    // An announcement still waiting would otherwise be sent on release, for instances that are
    // gone.
    refreshedPending = false;
    instanceCollection.clearAllLinksAndChildren();
    // The instances delete their own items; whatever a current one would still hold goes too.
    while (EntityInstance* current = entityInstance(-1)) {
        // Relies on deleteTimelineSprite taking the item off the list: the next one moves up to
        // row 0, and the loop ends when that row is empty.
        ObjectGraphicsProxy* first = current->timelineProxyFromIndex(0);
        if (!first)
            break;
        current->deleteTimelineSprite(first);
    }
}

void KelvaneCanvasScene::reset()
{
    refreshedPending = false;
    // The handles let go of their skin item before the instances, and the items with them, are
    // deleted.
    skinControls->setToSkin(nullptr, false);
    instanceCollection.clearAllLinksAndChildren();
    clearUnusedProxys();
}

void KelvaneCanvasScene::reindexTimelinesForProxys()
{
    for (int i = 0; i < instanceCollection.entityInstanceCount(); ++i) {
        if (EntityInstance* instance = instanceCollection.entityInstance(i))
            instance->reindexSavedLines();
    }
}

void KelvaneCanvasScene::emitRefreshAll()
{
    emit refreshAll();
}

// While held, just the fact that something was refreshed is kept, not which instance: the release
// announces the current one.
void KelvaneCanvasScene::emitRefreshedInstances(EntityInstance* instance)
{
    if (refreshedHeld) {
        refreshedPending = true;
        return;
    }
    emit refreshedEntityInstance(instance);
}

// Holds are not counted: after two calls with true, a single call with false already ends the
// hold.
void KelvaneCanvasScene::holdPoses(bool hold)
{
    if (hold) {
        heldPoses.holding = true;
        return;
    }
    // The state is put back to its defaults before refresh is called. If holding were still set,
    // refresh would record the request again instead of posing.
    const HeldPoses held = std::exchange(heldPoses, HeldPoses());
    if (held.asked)
        refresh(held.refreshTransformBox, held.chooseAnimation, held.reloadImages, held.quiet);
}

void KelvaneCanvasScene::holdRefreshedInstances(bool hold)
{
    if (hold) {
        refreshedHeld = true;
        return;
    }
    releaseRefreshedInstances();
}

// Ends the hold and tells whether a signal went out. Three announcements made during the hold
// result in one signal; none, or no current instance, gives false.
bool KelvaneCanvasScene::releaseRefreshedInstances()
{
    // Cleared before emitting, so that an announcement made by a receiver goes out directly
    // instead of waiting for another release.
    refreshedHeld = false;
    if (!std::exchange(refreshedPending, false))
        return false;
    EntityInstance* current = entityInstance(-1);
    if (!current)
        return false;
    emit refreshedEntityInstance(current);
    return true;
}

QList<ObjectGraphicsProxy*> KelvaneCanvasScene::objectProxies() const
{
    // No caller needs a stacking order: the scene's list is taken unsorted.
    QList<ObjectGraphicsProxy*> found;
    const QList<QGraphicsItem*> all = items(Qt::SortOrder(-1));
    // The type number is what makes the static_cast valid, so no other item class in the scene may
    // return the same one.
    for (QGraphicsItem* item : all) {
        if (item->type() == ObjectGraphicsProxy::Type)
            found.append(static_cast<ObjectGraphicsProxy*>(item));
    }
    return found;
}

// A null instance stands for the current one, here and in the two lookups below; a null result
// means no such item or no instance at all.
ObjectGraphicsProxy* KelvaneCanvasScene::timelineProxy(Timeline* timeline, EntityInstance* instance) const
{
    if (!timeline)
        return nullptr;
    EntityInstance* owner = instance ? instance : entityInstance(-1);
    return owner ? owner->timelineProxy(timeline) : nullptr;
}

ObjectGraphicsProxy* KelvaneCanvasScene::objectIdProxy(int objectId, EntityInstance* instance) const
{
    EntityInstance* owner = instance ? instance : entityInstance(-1);
    return owner ? owner->proxyFromObjectId(objectId) : nullptr;
}

ObjectGraphicsProxy* KelvaneCanvasScene::refProxy(ObjectRef* ref, EntityInstance* instance) const
{
    return ref ? objectIdProxy(ref->objectId(), instance) : nullptr;
}

// Searches the whole scene and so reaches items of any instance, unlike the lookups above, at the
// cost of walking all items.
ObjectGraphicsProxy* KelvaneCanvasScene::idProxy(unsigned int id) const
{
    for (ObjectGraphicsProxy* item : objectProxies()) {
        if (item->uniqueId() == id)
            return item;
    }
    return nullptr;
}

// A mark and sweep: every proxy in the scene is marked unclaimed, the instances get their turn to
// claim theirs, and what is still marked is deleted. The two previews are spared even when nobody
// claims them.
void KelvaneCanvasScene::clearUnusedProxys()
{
    const QList<ObjectGraphicsProxy*> all = objectProxies();
    for (ObjectGraphicsProxy* item : all)
        item->unclaimed = true;
    for (int i = 0; i < instanceCollection.entityInstanceCount(); ++i) {
        if (EntityInstance* instance = instanceCollection.entityInstance(i))
            instance->clearUnusedProxys();
    }
    for (ObjectGraphicsProxy* item : all) {
        if (!item->unclaimed || item == spawnPreview || item == dragPreview)
            continue;
        // An item its instance let go of (removeTimelineSprite) is deleted here.
        EntityInstance* owner = item->entityInstance();
        // A negative result is taken to mean that the instance did not delete the item, so the
        // scene does it. Deleting it after any other result would free it twice.
        if (!owner || owner->deleteTimelineSprite(item) < 0) {
            removeItem(item);
            delete item;
        }
    }
}

// Drops the references to an item that is about to go, in the scene and in its helpers. Passing
// null does nothing.
void KelvaneCanvasScene::forgetProxy(ObjectGraphicsProxy* item)
{
    if (!item)
        return;
    // A new member that stores a proxy belongs in this array too, or it would keep pointing at the
    // item after its deletion.
    ObjectGraphicsProxy** pointers[] = {&spawnPreview, &dragPreview, &hoveredProxy, &boneParentingProxy,
                                        &popupProxy, &subEntityFormTarget, &skinModeProxy, &boneHandleProxy};
    for (ObjectGraphicsProxy** pointer : pointers) {
        if (*pointer == item)
            *pointer = nullptr;
    }
    ikChain.removeAll(item);
    for (CanvasGesture* gesture : qAsConst(gestures))
        gesture->forget(item);
    skinControls->forgetProxy(item);
    if (transformControl)
        transformControl->removeChild(item);
    if (ObjectFormWidget* form = ObjectFormWidget::formOf(this))
        form->forgetProxy(item);
    // Another item may forward to the one that goes; its link is cut here, as nothing else in this
    // method would reach it.
    for (ObjectGraphicsProxy* other : objectProxies()) {
        if (other->forwardProxy == item)
            other->forwardProxy = nullptr;
    }
}

void KelvaneCanvasScene::setZoom(double zoom)
{
    // The negated test also turns away NaN, for which every comparison is false; isfinite then
    // stops infinity. The value is used as a divisor below and in the status text.
    if (!(zoom > 0.0) || !std::isfinite(zoom))
        return;
    zoomFactor = zoom;
    if (transformControl)
        transformControl->setZoom(zoom);
    skinControls->setZoom(zoom);
    for (ObjectGraphicsProxy* item : objectProxies()) {
        // The inverse scale keeps points the same size on screen: at zoom 4 an item is scaled to
        // 0.25.
        if (item->isPoint())
            item->setScale(1.0 / zoom);
    }
    scalePopups();
}

void KelvaneCanvasScene::setRecenterOffset(QPointF offset)
{
    if (offset == recenterOffset)
        return;
    recenterOffset = offset;
    for (QGraphicsView* shown : views()) {
        if (KelvaneGraphicsView* canvas = qobject_cast<KelvaneGraphicsView*>(shown))
            canvas->invalidateBackground();
    }
}

// Refreshes the skin handles with the same flag, so callers that want both up to date need just
// this call.
void KelvaneCanvasScene::refreshTransformBox(bool flag)
{
    if (transformControl)
        transformControl->refresh(flag);
    skinControls->refreshSkin(flag);
}

// Enters skin mode for an item, or leaves it with null. While the mode is on, on_selectionChanged
// stops early, so selecting handles does not rebuild the box.
void KelvaneCanvasScene::setSkinMode(ObjectGraphicsProxy* item)
{
    skinModeProxy = item;
    for (QGraphicsView* shown : views()) {
        if (KelvaneGraphicsView* canvas = qobject_cast<KelvaneGraphicsView*>(shown))
            canvas->invalidateBackground();
    }
    const QGraphicsItem::GraphicsItemFlags flags = item
        ? QGraphicsItem::ItemIsMovable | QGraphicsItem::ItemIsSelectable | QGraphicsItem::ItemIsFocusable
            | QGraphicsItem::ItemSendsGeometryChanges
        : QGraphicsItem::ItemIsMovable | QGraphicsItem::ItemIsFocusable;
    // Taking "selectable" from a selected handle deselects it, and what hears of the scene's
    // selection remakes the handles, while Qt still holds the one it deselects: they hear
    // of it once the flags are set.
    bool deselected = false;
    {
        // Blocks the scene's signals for this block alone; the emit below runs after it has been
        // destroyed.
        const QSignalBlocker quiet(this);
        for (QGraphicsItem* handle : items()) {
            if (handle->type() != SkinControlPointGraphicsItem::Type)
                continue;
            // Has to be read before setFlags, which may already clear the handle's selection.
            deselected = deselected || handle->isSelected();
            handle->setFlags(flags);
        }
    }
    if (deselected)
        emit QGraphicsScene::selectionChanged();
}

// Selection

ObjectGraphicsProxy* KelvaneCanvasScene::selectedItem(int n) const
{
    const QList<QGraphicsItem*> selected = selectedItems();
    if (n < 0 || n >= selected.size() || selected.at(n)->type() != ObjectGraphicsProxy::Type)
        return nullptr;
    return static_cast<ObjectGraphicsProxy*>(selected.at(n));
}

QList<ObjectGraphicsProxy*> KelvaneCanvasScene::timelineProxys(QList<QGraphicsItem*> items, bool flatten) const
{
    QList<QGraphicsItem*> objects;
    // This filter must come before the sort, which casts its items to proxies without checking
    // their type.
    for (QGraphicsItem* item : items) {
        if (item && item->type() == ObjectGraphicsProxy::Type)
            objects.append(item);
    }
    if (flatten)
        sortItemsAsFlattenedHeirarchy(objects);
    QList<ObjectGraphicsProxy*> found;
    for (QGraphicsItem* item : objects)
        found.append(static_cast<ObjectGraphicsProxy*>(item));
    return found;
}

namespace {

// 0 for none, 2 for every one, 1 for some of the selected items with the property.
template <typename Test> int selectedShare(const QList<ObjectGraphicsProxy*>& selected, Test test)
{
    int count = 0;
    for (ObjectGraphicsProxy* item : selected)
        count += test(item) ? 1 : 0;
    // Tested first, because with an empty selection the count would equal the size and the answer
    // would be 2. With three items selected, one match gives 1 and three give 2.
    if (count == 0)
        return 0;
    return count == selected.size() ? 2 : 1;
}

}

int KelvaneCanvasScene::selectedObjsHidden() const
{
    return selectedShare(timelineProxys(selectedItems(), false), [](ObjectGraphicsProxy* item) { return item->hidden; });
}

int KelvaneCanvasScene::selectedObjsLocked() const
{
    return selectedShare(timelineProxys(selectedItems(), false), [](ObjectGraphicsProxy* item) { return item->locked; });
}

void KelvaneCanvasScene::selectAll()
{
    EntityInstance* current = entityInstance(-1);
    for (int i = 0; current && i < current->timelineProxyCount(); ++i) {
        // Qt ignores this for items that are not selectable, so what pickable has ruled out stays
        // unselected.
        if (ObjectGraphicsProxy* item = current->timelineProxyFromIndex(i))
            item->setSelected(true);
    }
}

// Sorts shallow items before deep ones by swapping neighbours and stepping back after a swap.
// Depths 2, 0, 1 become 0, 2, 1 and then 0, 1, 2. Equal depths are never swapped, so they keep
// their order. All items must be proxies.
void KelvaneCanvasScene::sortItemsAsFlattenedHeirarchy(QList<QGraphicsItem*>& items)
{
    if (items.size() < 2)
        return;
    auto depth = [](QGraphicsItem* item) {
        ObjectRef* ref = static_cast<ObjectGraphicsProxy*>(item)->ref(false);
        // An item without a ref counts as depth 0 and sorts with the shallowest.
        return ref ? ref->stepsToAnscestor(nullptr) : 0;
    };
    int i = 0;
    while (i < items.size() - 1) {
        if (depth(items.at(i + 1)) < depth(items.at(i))) {
            items.swapItemsAt(i, i + 1);
            i = qMax(0, i - 1);
        } else {
            ++i;
        }
    }
}

QRectF KelvaneCanvasScene::certainItemsBoundingRect(const QList<QGraphicsItem*>& items)
{
    QRectF bounds;
    bool first = true;
    for (QGraphicsItem* item : items) {
        if (!item)
            continue;
        // Measured from the shape, not from the item's own bounding rectangle. A turned item
        // contributes the upright box around its turned outline.
        const QRectF own = item->mapToScene(item->shape().boundingRect()).boundingRect();
        bounds = first ? own : bounds.united(own);
        // The flag, and not the rectangle's size, tells whether anything was counted; null entries
        // do not count.
        first = false;
    }
    return first ? QRectF(0, 0, 0, 0) : bounds;
}

void KelvaneCanvasScene::on_selectionChanged()
{
    // The IK lists belong to the former selection, so they are emptied even when the rest of the
    // slot is skipped.
    ikChain.clear();
    ikJoints.clear();
    ikBones.clear();
    if (ignoreSelectionChanges || skinModeProxy)
        return;
    const QList<QGraphicsItem*> selected = selectedItems();
    // Skin handles are shown for a single selected item; with several, or none, they are taken
    // away.
    skinControls->setToSkin(selected.size() == 1 ? selectedItem(0) : nullptr, false);
    if (transformControl) {
        // A reference item that is no longer selected is dropped before the box's children are
        // brought in line.
        ObjectGraphicsProxy* reference = transformControl->primaryChild();
        if (reference && !selected.contains(reference))
            transformControl->setPrimaryChild(nullptr);
        for (ObjectGraphicsProxy* item : objectProxies()) {
            if (transformControl->hasChild(item) && !item->isSelected())
                transformControl->removeChild(item);
        }
        for (ObjectGraphicsProxy* item : timelineProxys(selected, false)) {
            // Skin fragments stay out of the box. There is no hasChild test, so items already in
            // the box are passed to addChild again.
            if (!item->isSkinFragment(nullptr))
                transformControl->addChild(item);
        }
        // Done after all removals and additions, so the box is fitted once to the final set.
        transformControl->setBoxToChildren(true);
        transformControl->refreshObjectForm();
    }
    emit selectionChanged(selected);
    emit repaintTimelineRects();
}

// Hover

void KelvaneCanvasScene::startHoverFade(ObjectGraphicsProxy* item)
{
    // Hovering over the object that is already lit does not restart its fade.
    if (!item || item->objectId == hoveredObjectId)
        return;
    hoverMark = Clock::now();
    hoverRemaining = 1000;
    hoverTimer->start();
    hoveredObjectId = item->objectId;
}

void KelvaneCanvasScene::startHoverFade(const QString& objectName)
{
    EntityInstance* current = entityInstance(-1);
    if (!current)
        return;
    if (objectName.isEmpty())
        stopHoverFade();
    for (int i = 0; i < current->timelineProxyCount(); ++i) {
        ObjectGraphicsProxy* item = current->timelineProxyFromIndex(i);
        // An object already lit is passed over, so the search goes on to another one of the same
        // name.
        if (item && item->name() == objectName && item->objectId != hoveredObjectId) {
            startHoverFade(item);
            return;
        }
    }
}

void KelvaneCanvasScene::onFps()
{
    const qint64 now = Clock::now();
    // Subtracts the time really elapsed, so late timer ticks do not stretch the fade.
    hoverRemaining -= static_cast<int>(now - hoverMark);
    // Ends the hover before the opacities are refreshed: nothing is singled out any more, and the
    // last pass brings the items back to full opacity.
    if (hoverRemaining < 1)
        endHover();
    refreshEntityInstanceOpacity(-1, false);
    hoverMark = now;
}

void KelvaneCanvasScene::stopHoverFade()
{
    if (hoverTimer->isActive()) {
        // At zero fadedOpacity gives 1.0, so the refresh below undoes the dimming.
        hoverRemaining = 0;
        endHover();
    }
    refreshEntityInstanceOpacity(-1, true);
}

void KelvaneCanvasScene::endHover()
{
    hoverTimer->stop();
    hoveredObjectId = -1;
    // The item is asked to repaint while the pointer is still known; it is cleared just after.
    if (hoveredProxy)
        hoveredProxy->update();
    hoveredProxy = nullptr;
    boneTipHovered = false;
}

// Opacity of the items that are not lit. It stays at 0.5 while more than 500 remains, then climbs:
// 500 gives 0.5, 250 gives 0.75 and 0 gives 1.0. Below zero the formula would exceed 1, hence the
// first test.
double KelvaneCanvasScene::fadedOpacity() const
{
    if (hoverRemaining < 0)
        return 1.0;
    if (hoverRemaining > 500)
        return 0.5;
    return 1.0 - hoverRemaining / 1000.0;
}

void KelvaneCanvasScene::refreshEntityInstanceOpacity(int index, bool rootsOnly)
{
    EntityInstance* instance = entityInstance(index);
    for (int i = 0; instance && i < instance->timelineProxyCount(); ++i) {
        ObjectGraphicsProxy* item = instance->timelineProxyFromIndex(i);
        if (!item)
            continue;
        ObjectGraphicsProxy* parent = item->parentProxy(nullptr, true);
        if (rootsOnly && parent)
            continue;
        // Lit are the hovered object and, while a bone is being parented, that bone and its direct
        // children.
        const bool lit = item->objectId == hoveredObjectId
            || (boneParentingProxy && (item == boneParentingProxy || parent == boneParentingProxy));
        item->refreshOpacity(lit ? 1.0 : fadedOpacity(), rootsOnly);
    }
}

// Status text

void KelvaneCanvasScene::startStatusText(const QString& text)
{
    statusText->setText(text);
    statusStart = Clock::now();
    statusTimer->start();
    // Called directly so that the text is placed and visible at once, not at the first tick.
    on_fadingStatusTimer_timeout();
}

bool KelvaneCanvasScene::statusFading() const
{
    return statusTimer->isActive();
}

void KelvaneCanvasScene::on_fadingStatusTimer_timeout()
{
    // Full for the first 3000 on the clock, then falling evenly: 0.5 at 4500 and 0 at 6000, where
    // the timer stops.
    const double opacity = qBound(0.0, 2.0 - (Clock::now() - statusStart) / 3000.0, 1.0);
    statusText->setOpacity(opacity);
    statusBackground->setOpacity(opacity);
    const QList<QGraphicsView*> shown = views();
    // Worked out again on each tick, so the text stays in the first view's top left corner while
    // the user scrolls. Without a view the scene's rectangle serves.
    const QRectF r = shown.isEmpty() ? sceneRect()
                                     : shown.first()->mapToScene(shown.first()->viewport()->rect()).boundingRect();
    // Five pixels on screen expressed in scene units: 2.5 at zoom 2.
    const double pad = 5.0 / zoomFactor;
    statusText->setPos(r.x() + 2 * pad, r.y() + 2 * pad);
    statusText->setScale(1.0 / zoomFactor);
    statusBackground->setScale(1.0 / zoomFactor);
    // The box starts one pad before the text and is 10 larger in its own unscaled units, which
    // leaves a margin of 5 on all sides.
    statusBackground->setRect(statusText->boundingRect().adjusted(0, 0, 10, 10));
    statusBackground->setPos(r.x() + pad, r.y() + pad);
    if (opacity <= 0.0)
        statusTimer->stop();
}

// Modes and view options

bool KelvaneCanvasScene::pickable(const ObjectGraphicsProxy* item) const
{
    if (!item || item->isOnion() || item->hidden || item->locked)
        return false;
    // The bone lock decides for bones and the sprite lock for sprites; other kinds of item are
    // subject to neither.
    if (item->isBone())
        return !lockBones;
    return !(item->isSprite() && lockSprites);
}

void KelvaneCanvasScene::refreshViewOptions()
{
    // Without a window (tests, batch work) the flags keep their values.
    auto copy = [](const char* name, bool& flag) {
        // A missing action leaves its flag untouched. The flags are copied before the loop below,
        // because pickable reads the two locks.
        if (QAction* action = EditorContext::windowAction(QString::fromLatin1(name)))
            flag = action->isChecked();
    };
    copy(LockBonesAction, lockBones);
    copy(LockSpritesAction, lockSprites);
    copy(ShowBonesAction, showBones);
    copy(ShowSpritesAction, showSprites);
    EntityInstance* current = entityInstance(-1);
    for (int i = 0; current && i < current->timelineProxyCount(); ++i) {
        if (ObjectGraphicsProxy* item = current->timelineProxyFromIndex(i))
            item->setFlag(QGraphicsItem::ItemIsSelectable, pickable(item));
    }
    refresh(true, false, false, false);
    // What is drawn changed even where no item moved.
    update();
}

void KelvaneCanvasScene::setBoneParentingMode(ObjectGraphicsProxy* bone)
{
    boneParentingProxy = bone;
    // Must come before the next line: ending a running fade sets hoverRemaining to zero and would
    // wipe the value.
    stopHoverFade();
    // With the timer stopped this value stays put: 500 holds the other items at half opacity for
    // the whole mode, and 0 restores them.
    hoverRemaining = bone ? 500 : 0;
    EntityInstance* current = entityInstance(-1);
    for (int i = 0; current && i < current->timelineProxyCount(); ++i) {
        ObjectGraphicsProxy* item = current->timelineProxyFromIndex(i);
        if (!item)
            continue;
        // Leaving the mode gives back only what the view options allow.
        const bool allowed = !bone && pickable(item);
        item->setFlag(QGraphicsItem::ItemIsSelectable, allowed);
        item->setFlag(QGraphicsItem::ItemIsMovable, allowed);
    }
    refreshEntityInstanceOpacity(-1, false);
}

// The undo bracket

QUndoStack* KelvaneCanvasScene::undoStack() const
{
    // A stack set on the scene itself comes before the document's.
    if (undo)
        return undo;
    KelxData* document = model();
    return document ? document->undoStack() : nullptr;
}

// Opens an undo step that has to be closed by endUndoWithSelection or closeUndoStep; commands
// pushed in between become part of it.
void KelvaneCanvasScene::startUndoWithSelection(const QString& text, bool skipFirstRefresh, bool resetAnimation)
{
    QUndoStack* stack = undoStack();
    if (!stack)
        return;
    openUndoSteps.push_back(std::make_unique<UndoMacroGuard>(stack, text));
    // A macro is undone in reverse order, so this first command is the last to run on undo, as its
    // counterpart at the end of the step is on redo.
    stack->push(new RefreshTimelineCommand(model(), false));
    stack->push(new ObjectSelectionCommand(this, false, skipFirstRefresh, resetAnimation));
}

void KelvaneCanvasScene::endUndoWithSelection(bool skipFirstRefresh, bool resetAnimation, bool keyMandatoryRefs)
{
    QUndoStack* stack = undoStack();
    if (!stack) {
        // A step opened while there was a stack is still closed when the stack has since gone.
        closeUndoStep();
        return;
    }
    stack->push(new ObjectSelectionCommand(this, true, skipFirstRefresh, resetAnimation));
    if (keyMandatoryRefs) {
        EntityInstance* current = entityInstance(-1);
        // The keys are created before the closing refresh, so they belong to the same step and
        // that refresh comes after them.
        if (MainlineKey* key = current ? current->mainlineKey(true) : nullptr)
            createUndoKeysForMandatoryRefs(key);
    }
    stack->push(new RefreshTimelineCommand(model(), true));
    closeUndoStep();
}

void KelvaneCanvasScene::closeUndoStep()
{
    // Closes the innermost step, so nested steps end in reverse order; a call with none open
    // changes nothing.
    if (!openUndoSteps.empty())
        openUndoSteps.pop_back();
}
