/*
 * Lets the user resize, turn and re-pivot the selected objects through one box. The frame item
 * carries the box's place and angle with its origin on the pivot; the group hangs under it at (0,
 * 0) and holds the handles. The children map keeps every selected object's info relative to
 * boxInfo, so a drag changes the frame and boxInfo first and then reads the objects' new poses
 * back through childSpriteInfo. A press picks the handle, moves update the poses live, and the
 * release writes keys as one undo step and re-bases the box for the next drag.
 */
#include "canvas/transformcontrolitemgroup.h"

#include <QAction>
#include <QBrush>
#include <QGraphicsRectItem>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QMenu>
#include <QPen>
#include <QUndoStack>
#include <cmath>

#include "canvas/defaultpivotcommands.h"
#include "canvas/entityinstance.h"
#include "canvas/inputstate.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/objectgraphicsproxy.h"
#include "panels/objectformwidget.h"
#include "canvas/objectselectioncommand.h"
#include "canvas/pivothandle.h"
#include "canvas/transformboxsquarehandle.h"
#include "canvas/transformellipse.h"
#include "canvas/transformline.h"
#include "canvas/transformmath.h"
#include "canvas/transformpixmapitem.h"
#include "document/commands/refreshtimelinecommand.h"
#include "document/commands/undomacroguard.h"
#include "model/kelvanesettings.h"
#include "model/timeline.h"
#include "model/timelinekey.h"
#include "model/tweeninfo.h"
#include "model/valkey_deprecated.h"

namespace {

// Lower than TopZ, so that pop-ups and drag previews still draw over the box.
const double BoxZ = 1030000;
// The pivot stays stacked over the size handles: a press on its drawn circle takes the pivot.
const double PivotZ = BoxZ + 1;

// The box's outer rectangle: it carries the box's transform but never takes the pointer, so
// that presses and look-ups inside the box reach the objects.
class BoxFrame : public QGraphicsRectItem
{
public:
    QPainterPath shape() const override { return QPainterPath(); }
    bool contains(const QPointF&) const override { return false; }
};

// The width is in scene units: at a zoom of 4 the pen is 0.25 wide and so still shows as one
// pixel.
QPen handlePen(double zoom)
{
    return QPen(QBrush(Qt::black), 1.0 / zoom, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

// Keeps NaN and infinity out of the rotations and positions handed on; once in an item's transform
// they would spread to everything mapped through it.
double finiteOr(double value, double fallback)
{
    return std::isfinite(value) ? value : fallback;
}

}

// The parts are created under the group first, and the group is hung under the frame near the end.
// setZoom comes last because it touches the handles, both cursor pictures and the frame's
// rectangle, which must all exist by then.
TransformControlItemGroup::TransformControlItemGroup()
{
    boxInfo = EntityInstance::identityInfo();
    setZValue(BoxZ);
    setFlag(QGraphicsItem::ItemIgnoresParentOpacity);
    setAcceptHoverEvents(true);

    frame = new BoxFrame;
    frame->setZValue(BoxZ);

    for (size_t i = 0; i < sizeHandles.size(); ++i) {
        TransformBoxSquareHandle* handle = new TransformBoxSquareHandle(QRectF(), this, nullptr);
        handle->setPen(QPen(Qt::SolidLine));
        handle->setBrush(QBrush(Qt::white, Qt::SolidPattern));
        handle->setAcceptHoverEvents(true);
        handle->setZValue(BoxZ);
        sizeHandles[i] = handle;
    }
    rotateHandle = new TransformEllipse(QRectF(), this, nullptr);
    rotateHandle->setPen(QPen(Qt::SolidLine));
    rotateHandle->setBrush(QBrush(Qt::white));
    rotateHandle->setZValue(BoxZ);
    rotateHandle->setAcceptHoverEvents(true);
    rotateLine = new TransformLine(this);
    rotateLine->setPen(QPen(Qt::SolidLine));
    rotateLine->setZValue(BoxZ);
    pivotHandle = new PivotHandle(this, nullptr, 10);
    pivotHandle->setZValue(PivotZ);

    rotateCursor = new TransformPixmapItem(TransformPixmapItem::rotateCursorPixmap(), this);
    // The offset decides which point of the picture stays put when it is scaled or turned: for the
    // rotate picture the middle of its left edge, so it stands to the right of the handle, and for
    // the resize picture its centre.
    rotateCursor->setOffset(0, -rotateCursor->pixmap().height() / 2.0);
    resizeCursor = new TransformPixmapItem(TransformPixmapItem::resizeCursorPixmap(), this);
    resizeCursor->setOffset(-resizeCursor->pixmap().width() / 2.0, -resizeCursor->pixmap().height() / 2.0);
    for (TransformPixmapItem* picture : {rotateCursor, resizeCursor}) {
        picture->hide();
        picture->setOpacity(0.5);
        picture->setZValue(BoxZ);
    }

    pivotHandle->setCursor(Qt::CrossCursor);
    frame->setPen(Qt::NoPen);
    // The group has no scene yet, so itemChange lets this parent through unchecked. From here on,
    // moving or turning the frame carries the group and its handles along.
    setParentItem(frame);
    // Replaces the BoxZ set above: the rotate handle now stacks under the size handles and the
    // pivot.
    rotateHandle->setZValue(10000);
    setZoom(1.0);
}

TransformControlItemGroup::~TransformControlItemGroup()
{
    for (TransformBoxSquareHandle*& handle : sizeHandles) {
        delete handle;
        handle = nullptr;
    }
    delete pivotHandle;
    delete rotateHandle;
    delete rotateLine;
    delete resizeCursor;
    delete rotateCursor;
    // The frame belongs to the scene; one that never reached a scene is ours to free.
    if (frame && !frame->scene()) {
        // The group is the frame's child, and deleting a QGraphicsItem deletes its children.
        // Without this line the frame would delete the group again while its destructor is still
        // running.
        setParentItem(nullptr);
        delete frame;
    }
}

void TransformControlItemGroup::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    QGraphicsItemGroup::paint(painter, option, widget);
}

// Joins the outlines of the visible handles in the group's coordinates. The space between them is
// not part of the shape, so a press there reaches the objects beneath, and a hidden handle cannot
// be hit.
QPainterPath TransformControlItemGroup::shape() const
{
    QPainterPath path;
    for (QGraphicsItem* part : childItems()) {
        // The line and the cursor pictures are feedback, not handles.
        if (part->isVisible() && part != rotateLine && part != resizeCursor && part != rotateCursor)
            path.addPath(part->mapToParent(part->shape()));
    }
    return path;
}

// Construction and scene

void TransformControlItemGroup::setScene(QGraphicsScene* scene)
{
    // The frame brings the group and its handles into the scene with it, as they are its
    // descendants. Any drag under way is dropped; -3 is the value currentHandle also returns to
    // after each release, when no handle is held.
    if (scene && frame->scene() != scene)
        scene->addItem(frame);
    dragging = false;
    currentHandle = -3;
}

void TransformControlItemGroup::setZoom(double zoom)
{
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // zooms; all the sizes below divide by the zoom.
    if (!(zoom > 0.0) || !std::isfinite(zoom))
        return;
    zoomValue = zoom;
    const QPen pen = handlePen(zoom);
    for (TransformBoxSquareHandle* handle : sizeHandles) {
        // Sizes are divided by the zoom to look the same at any magnification: at a zoom of 2 a
        // size handle is 3 scene units wide and covers 6 pixels.
        handle->setRect(-3 / zoom, -3 / zoom, 6 / zoom, 6 / zoom);
        handle->setPen(pen);
    }
    rotateHandle->setRect(-5 / zoom, -5 / zoom, 10 / zoom, 10 / zoom);
    rotateHandle->setPen(pen);
    pivotHandle->setRect(-5 / zoom, -5 / zoom, 10 / zoom, 10 / zoom);
    pivotHandle->setPen(pen);
    resizeCursor->setScale(1 / zoom);
    rotateCursor->setScale(1 / zoom);
    rotateLine->setPen(pen);
    // The rotate handle's place is worked out from zoomValue, so the layout has to be redone once
    // the zoom has changed.
    setHandlesToRect(frame->rect());
}

// Only a KelvaneCanvasScene with offscreen set hides the decorations. For a null scene or one of
// another class the cast gives null and the answer is false.
bool TransformControlItemGroup::decorationsHidden(const QGraphicsScene* scene)
{
    const KelvaneCanvasScene* canvas = qobject_cast<const KelvaneCanvasScene*>(scene);
    return canvas && canvas->offscreen;
}

// Tests the real cursor position, not an event's, by mapping it from the screen through each view
// of the scene into the item. It can therefore be asked outside the mouse handlers; one view with
// the cursor over the item is enough.
bool TransformControlItemGroup::pointerOver(const QGraphicsItem* item)
{
    if (!item || !item->scene() || !item->isVisible())
        return false;
    const QPoint global = InputState::cursorPos();
    for (QGraphicsView* view : item->scene()->views()) {
        const QPointF scenePoint = view->mapToScene(view->viewport()->mapFromGlobal(global));
        if (item->contains(item->mapFromScene(scenePoint)))
            return true;
    }
    return false;
}

// Children

void TransformControlItemGroup::addChild(ObjectGraphicsProxy* item)
{
    if (!item)
        return;
    if (!frame->scene() && item->scene())
        setScene(item->scene());
    // The first child becomes the primary one and gives the frame its angle, place and size. This
    // must happen before the insert below, which expresses the child relative to the boxInfo that
    // setIdentityState has just set.
    if (!primaryChildItem) {
        setIdentityState(item, true);
        primaryChildItem = item;
    }
    children.insert(item, item->currentInfo.mapToParentInfo(boxInfo));
}

// When the primary child leaves, the last non-bone child in map order takes its place; if only
// bones remain there is no primary. Handles and visibility are left as they are until the next
// refresh.
void TransformControlItemGroup::removeChild(ObjectGraphicsProxy* item)
{
    children.remove(item);
    keyedChildren.remove(item);
    if (primaryChildItem == item) {
        primaryChildItem = nullptr;
        for (auto it = children.cbegin(); it != children.cend(); ++it) {
            if (it.key() && !it.key()->isBone())
                primaryChildItem = it.key();
        }
    }
}

void TransformControlItemGroup::clearChildren()
{
    children.clear();
    primaryChildItem = nullptr;
    refreshVisibility();
}

// The map is ordered by pointer value, not by the order in which objects were selected, and an
// index means the same child only while no child is added or removed. An index out of range gives
// null.
ObjectGraphicsProxy* TransformControlItemGroup::childSprite(int i) const
{
    if (i < 0 || i >= children.size())
        return nullptr;
    return (children.cbegin() + i).key();
}

// True for a single child that is not a bone and has both a timeline and an entity instance. The
// default pivot actions and the pivot menu depend on this.
bool TransformControlItemGroup::oneSprite() const
{
    if (children.size() != 1)
        return false;
    ObjectGraphicsProxy* only = children.firstKey();
    return only && !only->isBone() && only->timeline() && only->entityInstance();
}

// Points count as bones here. An empty box also gives true, which is why refreshVisibility checks
// for emptiness first.
bool TransformControlItemGroup::allBones() const
{
    for (auto it = children.cbegin(); it != children.cend(); ++it) {
        if (!it.key() || !(it.key()->isBone() || it.key()->isPoint()))
            return false;
    }
    return true;
}

// Returns the nearest ancestor that is in the box, looking from p's parent upwards. The step limit
// ends the walk if the parent links ever form a loop.
ObjectGraphicsProxy* TransformControlItemGroup::containsAnscestor(ObjectGraphicsProxy* p) const
{
    if (!p)
        return nullptr;
    int guard = 0;
    for (ObjectGraphicsProxy* up = p->parentProxy(nullptr, true); up && guard < 10000;
         up = up->parentProxy(nullptr, true), ++guard) {
        if (children.contains(up))
            return up;
    }
    return nullptr;
}

// Returns the highest member of the box on the way up from p, or p itself if there is none above
// it. With A the parent of B, B the parent of C and all three in the box, containsAnscestor(C)
// gives B while this gives A.
ObjectGraphicsProxy* TransformControlItemGroup::lastAnscestor(ObjectGraphicsProxy* p) const
{
    if (!p)
        return nullptr;
    ObjectGraphicsProxy* top = p;
    int guard = 0;
    for (ObjectGraphicsProxy* up = p; up && guard < 10000; up = up->parentProxy(nullptr, true), ++guard) {
        if (children.contains(up))
            top = up;
    }
    return top;
}

// Several children under the same top yield it once, so callers can pose each hierarchy a single
// time.
QVector<ObjectGraphicsProxy*> TransformControlItemGroup::lastAnscestors() const
{
    QVector<ObjectGraphicsProxy*> tops;
    for (auto it = children.cbegin(); it != children.cend(); ++it) {
        ObjectGraphicsProxy* top = lastAnscestor(it.key());
        if (top && !tops.contains(top))
            tops.append(top);
    }
    return tops;
}

// Transforms of children

DisplayInfo TransformControlItemGroup::boxFrameInfo(double sx, double sy) const
{
    // Describes the box as a parent transform as it stands now: the pivot handle's scene position,
    // the box's angle and the scales passed in. Unmapping a child's stored info through it gives
    // the child's new pose.
    const QPointF pivot = pivotScenePos();
    return DisplayInfo(pivot.x(), pivot.y(), boxInfo.angle(), sx, sy, 0, 0, 1, Qt::white, 200, 200);
}

QPointF TransformControlItemGroup::pivotScenePos() const
{
    return pivotHandle->scenePos();
}

QPointF TransformControlItemGroup::handleScenePos(int handle) const
{
    return sizeHandles[static_cast<size_t>(handle)]->scenePos();
}

// The pointer leads into the map itself: writing through it changes what childSpriteInfo returns
// next, and it must not be used after the child has been removed. An item outside the box gives
// null.
DisplayInfo* TransformControlItemGroup::childSpriteLocalInfo(ObjectGraphicsProxy* item)
{
    auto it = children.find(item);
    return it == children.end() ? nullptr : &it.value();
}

DisplayInfo* TransformControlItemGroup::childSpriteLocalInfo(int i)
{
    return childSpriteLocalInfo(childSprite(i));
}

// Reverses the mapping done in addChild and refreshChildrenLocalCoords, but with the box's present
// pivot, angle and scale. Whatever was done to the box since the stored info was taken thus shows
// up in the result. An item that is not a child gets the identity info.
DisplayInfo TransformControlItemGroup::childSpriteInfo(ObjectGraphicsProxy* item) const
{
    auto it = children.constFind(item);
    if (it == children.cend())
        return EntityInstance::identityInfo();
    return it.value().unmapFromParentInfo(boxFrameInfo(boxInfo.scaleX(), boxInfo.scaleY()));
}

DisplayInfo TransformControlItemGroup::childSpriteInfo(int i) const
{
    return childSpriteInfo(childSprite(i));
}

// Uses the scales given instead of those in boxInfo, while the pivot and angle still come from the
// box.
DisplayInfo TransformControlItemGroup::childSpriteInfo(int i, double sx, double sy) const
{
    ObjectGraphicsProxy* item = childSprite(i);
    if (!item)
        return EntityInstance::identityInfo();
    return children.value(item).unmapFromParentInfo(boxFrameInfo(sx, sy));
}

DisplayInfo* TransformControlItemGroup::firstItemDisplayInfo()
{
    if (children.isEmpty() || !primaryChildItem)
        return nullptr;
    return childSpriteLocalInfo(primaryChildItem);
}

// Re-bases the children: their present poses are stored relative to the present box. It belongs
// after any change of the box that must not move the objects, such as a moved pivot, because
// otherwise the next childSpriteInfo would apply that change to them.
void TransformControlItemGroup::refreshChildrenLocalCoords()
{
    for (auto it = children.begin(); it != children.end(); ++it) {
        if (it.key())
            it.value() = it.key()->currentInfo.mapToParentInfo(boxInfo);
    }
}

void TransformControlItemGroup::refreshChildrenInfoToSelf(double sx, double sy)
{
    for (int i = 0; i < children.size(); ++i) {
        ObjectGraphicsProxy* item = childSprite(i);
        // A child with an ancestor in the box is left to that ancestor; only the tops of the
        // selected hierarchies are posed from the box directly.
        if (item && !containsAnscestor(item))
            item->refreshToDisplayInfo(childSpriteInfo(i, sx, sy), true, nullptr, true, false, nullptr, nullptr);
    }
}

void TransformControlItemGroup::refreshDeepestChildrenInfoToSelf(ObjectGraphicsProxy* p)
{
    for (ObjectGraphicsProxy* item : lastAnscestors()) {
        if (item != p)
            item->refreshToDisplayInfo(childSpriteInfo(item), true, nullptr, true, false, nullptr, nullptr);
    }
}

void TransformControlItemGroup::refreshDeepestChildrenInfoToSelf2(ObjectGraphicsProxy* p)
{
    // One of lastAnscestors(): a child none of whose ancestors is a child; asked without
    // building the list, as it is on every move of a dragged item.
    if (p && children.contains(p) && !containsAnscestor(p)) {
        p->currentInfo = childSpriteInfo(p);
        p->refreshChildren(true);
    }
}

// Layout

void TransformControlItemGroup::setIdentityState(ObjectGraphicsProxy* p, bool useKeyAngle)
{
    // With p, the frame takes on p's angle, position and bounds, and useKeyAngle plays no part.
    // Without p, the frame is refitted to the primary child only when useKeyAngle is set, and is
    // otherwise taken as it stands. In both cases boxInfo is then read back from the frame at
    // scale 1.
    if (p) {
        frame->setOpacity(1.0);
        frame->setRotation(finiteOr(p->currentInfo.angle(), 0.0));
        frame->setPos(p->scenePos());
        // Rotation and position have to be set before this, since the bounds are measured in the
        // frame's own coordinates. For an object turned by 30 degrees in a frame turned by 30
        // degrees the rectangle fits tightly; in an unturned frame it would grow to enclose the
        // slanted corners.
        const QRectF r = frame->mapFromItem(p, p->boundingRect()).boundingRect();
        frame->setRect(r);
        boxInfo.setToGraphicsItem(frame, 1, 1);
        // The bounding rectangle of the mapped polygon has no negative size, so the flags here
        // follow the sign of the object's scale.
        flipX = (p->currentInfo.scaleX() < 0) != (r.width() < 0);
        flipY = (p->currentInfo.scaleY() < 0) != (r.height() < 0);
        // The group stays on the frame's origin, so positions in the group and in the frame are
        // the same numbers; the layout and drag code uses them interchangeably.
        setPos(0, 0);
        return;
    }
    if (children.isEmpty() || !primaryChildItem)
        return;
    if (useKeyAngle) {
        frame->setRotation(finiteOr(primaryChildItem->currentKey().displayInfo().angle(), 0.0));
        frame->setPos(primaryChildItem->scenePos());
        frame->setRect(frame->mapFromItem(primaryChildItem, primaryChildItem->boundingRect()).boundingRect());
    }
    boxInfo.setToGraphicsItem(frame, 1, 1);
    setPos(0, 0);
}

void TransformControlItemGroup::setBoxToChildren(bool takePivot)
{
    // Fits the handles to the primary child's present bounds. With takePivot these bounds also
    // become the frame's rectangle and the new referenceRect, and the pivot ratios are taken
    // afresh; without it the frame and reference stay, and the scales express how far the bounds
    // have moved away from the reference.
    ObjectGraphicsProxy* primary = primaryChildItem;
    if (!children.isEmpty() && primary && children.contains(primary)) {
        bool linked = false;
        if (oneSprite()) {
            if (TimelineKey* exact = primary->actualCurrentKey(true))
                linked = exact->displayInfo().file(false) != nullptr;
        }
        // Red marks a lone sprite whose key has a file in its display info. For several objects, a
        // bone or a sprite without such a key the pivot is white.
        pivotHandle->setBrush(QBrush(linked ? Qt::red : Qt::white, Qt::SolidPattern));
        QRectF r = frame->mapFromItem(primary, primary->boundingRect()).boundingRect();
        // Mapped bounds are positive even for a mirrored object. The reversal puts the mirroring
        // back into the rectangle, where mouseMoveEvent later reads it as a negative box width
        // when turning.
        r = rectWithReversal(r, primary->currentInfo.scaleX() < 0, primary->currentInfo.scaleY() < 0);
        if (takePivot) {
            frame->setRect(r);
            referenceRect = r;
            // The frame's origin is the pivot, so a rectangle that starts at x = -20 and is 100
            // wide has its pivot at 20 / 100 = 0.2 of the width.
            boxInfo.setPivotX(-r.x() / r.width(), false);
            boxInfo.setPivotY(-r.y() / r.height(), false);
        }
        setHandlesToRect(r);
        boxInfo.setScaleX(TransformMath::scaleFromReference(r.width(), referenceRect.width()));
        boxInfo.setScaleY(TransformMath::scaleFromReference(r.height(), referenceRect.height()));
    }
    refreshVisibility();
}

void TransformControlItemGroup::setBoxToHandles(bool takePivot)
{
    // Handles are numbered clockwise from the top left corner: 1 is the middle of the top side, 3
    // of the right, 4 the bottom right corner, 5 the middle of the bottom and 7 of the left.
    // Subtracting in this order keeps the sign, so a box dragged inside out gets a negative width
    // or height.
    const double width = sizeHandles[3]->pos().x() - sizeHandles[7]->pos().x();
    const double height = sizeHandles[5]->pos().y() - sizeHandles[1]->pos().y();
    const QPointF pivot = pivotHandle->pos();
    // The rectangle is taken relative to the pivot because the frame's origin is about to move
    // there. The handles travel with the frame, and setHandlesToRect then puts them back at the
    // same scene points, counted from the new origin.
    const QRectF r(sizeHandles[0]->pos().x() - pivot.x(), sizeHandles[0]->pos().y() - pivot.y(), width, height);
    frame->setRect(r);
    frame->setPos(pivotScenePos());
    if (takePivot) {
        referenceRect = r;
        boxInfo.setPivotX(-r.x() / width, false);
        boxInfo.setPivotY(-r.y() / height, false);
    }
    setHandlesToRect(r);
    refreshVisibility();
}

void TransformControlItemGroup::setHandlesToRect(QRectF rect, bool)
{
    // Only moves the handles; the frame's rectangle and boxInfo stay as they are, so a trial
    // rectangle can be laid out during a drag. The second parameter is not used.
    const std::array<QPointF, 8> places = TransformMath::handlePositions(rect);
    for (size_t i = 0; i < places.size(); ++i)
        sizeHandles[i]->setPos(places[i]);
    // The pivot and rotate handles depend on the pivot ratios in boxInfo, which say something only
    // while the box has children.
    if (children.isEmpty())
        return;
    const QPointF corner = sizeHandles[0]->pos();
    // A corner at x = -20, a width of 100 and a pivot ratio of 0.2 give 0, the frame's origin.
    // With a mirrored rectangle, corner 20 and width -100, the result is the same.
    const QPointF pivot(corner.x() + boxInfo.pivotX(false) * rect.width(),
                        corner.y() + boxInfo.pivotY(false) * rect.height());
    pivotHandle->setPos(pivot);
    const QPointF rotate = TransformMath::rotateHandlePosition(rect, pivot, zoomValue);
    rotateHandle->setPos(rotate);
    rotateLine->setLine(QLineF(pivot, rotate));
}

QRectF TransformControlItemGroup::rectWithReversal(QRectF rect, bool reverseX, bool reverseY)
{
    return TransformMath::rectWithReversal(rect, reverseX, reverseY);
}

void TransformControlItemGroup::setPivotPointRatio(double rx, double ry)
{
    if (!std::isfinite(rx) || !std::isfinite(ry))
        return;
    // The ratio was taken from this rectangle as it is; widened to whole pixels it would put
    // the pivot off the point it came from (a turned child's rectangle is rarely whole).
    const QRectF rect = frame->rect();
    setHandlesToRect(rect);
    const QPointF corner = sizeHandles[0]->pos();
    // Moves the frame's origin onto the point named by the ratio. For a rectangle from -20, 100
    // wide, and rx = 0.5 that is x = 30; the same bounds then start at -50 from the new origin,
    // which again gives 0.5 when setBoxToChildren measures them.
    frame->setPos(frame->mapToScene(QPointF(corner.x() + rect.width() * rx, corner.y() + rect.height() * ry)));
    boxInfo.setPivotX(rx, false);
    boxInfo.setPivotY(ry, false);
    setBoxToChildren(true);
}

void TransformControlItemGroup::refresh(bool force)
{
    // Several objects keep the frame they have, and only their stored infos and the handles are
    // brought up to date. An empty box goes this way too and ends up hidden by refreshVisibility.
    // One object, or force, rebuilds the frame around the primary child.
    if (children.size() != 1 && !force) {
        refreshChildrenLocalCoords();
        setBoxToChildren(true);
    } else if (!children.isEmpty()) {
        if (!primaryChildItem || !children.contains(primaryChildItem))
            primaryChildItem = children.firstKey();
        setIdentityState(primaryChildItem, true);
        // setIdentityState has just replaced boxInfo, so the stored infos still refer to the old
        // box and must be renewed before any pose is read from them.
        refreshChildrenLocalCoords();
        setBoxToChildren(true);
    }
    // A re-pose (undo, redo, a new time) moves the box; the properties form shows where to.
    if (!children.isEmpty())
        refreshObjectForm();
}

void TransformControlItemGroup::refreshObjectForm()
{
    if (!scene())
        return;
    // The position shown is the pivot's, whereas angle, scale and alpha come from the primary
    // child itself. With several objects selected the form therefore shows the primary one's
    // values at the shared pivot.
    if (primaryChildItem) {
        const QPointF pivot = pivotScenePos();
        const DisplayInfo& own = primaryChildItem->currentInfo;
        formInfo = DisplayInfo(pivot.x(), pivot.y(), own.angle(), own.scaleX(), own.scaleY(), 1, 1, own.alpha(),
                               Qt::white, 200, 200);
    } else {
        formInfo = EntityInstance::identityInfo();
    }
    if (ObjectFormWidget* form = ObjectFormWidget::formOf(scene()))
        form->refreshToDisplayInfo(formInfo);
}

// Visibility and hover

void TransformControlItemGroup::setVisibility(bool visible)
{
    if (visibilityLocked)
        return;
    for (TransformBoxSquareHandle* handle : sizeHandles)
        handle->setVisible(visible);
    pivotHandle->setVisible(visible);
    rotateHandle->setVisible(visible);
    rotateLine->setVisible(visible);
    frame->setVisible(visible);
    // The cursor pictures are only hidden here, not shown: hovering and dragging bring them up,
    // and a box that disappears must not leave one behind.
    if (!visible) {
        resizeCursor->hide();
        rotateCursor->hide();
    }
}

// Leaves just the middle handles of the top, right and bottom sides and takes the rotate handle
// away. The mode is remembered in specialBoneMode, so later refreshes keep this layout until the
// primary child is something other than a bone.
void TransformControlItemGroup::setBoneLimitedVisibility()
{
    specialBoneMode = true;
    for (int i = 0; i < 8; ++i)
        sizeHandles[static_cast<size_t>(i)]->setVisible(i == 1 || i == 3 || i == 5);
    rotateHandle->hide();
    frame->show();
}

void TransformControlItemGroup::refreshVisibility()
{
    if (primaryChildItem && !primaryChildItem->isBone())
        specialBoneMode = false;
    if (children.isEmpty()) {
        setVisibility(false);
    } else if (!specialBoneMode) {
        // A lone bone, or a selection of nothing but bones and points, gets no handles at all
        // unless the limited bone mode is on.
        const bool singleBone = children.size() == 1 && children.firstKey() && children.firstKey()->isBone();
        setVisibility(!(singleBone || allBones()));
    } else {
        setBoneLimitedVisibility();
    }
    // Has to follow the choices above, as they may just have shown these parts. A single
    // sub-entity loses the pivot and the line to the rotate handle, but the rotate handle itself
    // stays.
    if (primaryChildItem && primaryChildItem->isSubEntity() && children.size() == 1) {
        pivotHandle->hide();
        rotateLine->hide();
    }
    update();
}

// Goes by the real cursor position and by visible handles only. With ignorePivot the pivot does
// not count, which tells whether another handle lies under the pointer as well.
bool TransformControlItemGroup::handleBeingHovered(bool ignorePivot) const
{
    for (TransformBoxSquareHandle* handle : sizeHandles) {
        if (pointerOver(handle))
            return true;
    }
    if (ignorePivot)
        return pointerOver(rotateHandle);
    return pointerOver(pivotHandle) || pointerOver(rotateHandle);
}

void TransformControlItemGroup::bringPivotToFront()
{
    pivotHandle->setZValue(PivotZ);
}

namespace {

// Opposite handles share an angle. The picture is a child of the group and turns with the frame,
// so the angles are relative to the box: 45 lies along the diagonal from the top left to the
// bottom right corner, 90 along its height.
double resizeCursorAngle(int handle)
{
    switch (handle) {
    case 0:
    case 4:
        return 45;
    case 1:
    case 5:
        return 90;
    case 2:
    case 6:
        return -45;
    default:
        return 0;
    }
}

}

void TransformControlItemGroup::showResizeCursor(int handle)
{
    resizeCursor->setPos(sizeHandles[static_cast<size_t>(handle)]->pos());
    resizeCursor->setRotation(resizeCursorAngle(handle));
    resizeCursor->show();
}

void TransformControlItemGroup::hoverMoveEvent(QGraphicsSceneHoverEvent* event)
{
    // The pivot grows only where it overlaps another handle under the pointer; over the pivot
    // alone nothing changes.
    if (pointerOver(pivotHandle) && handleBeingHovered(true))
        pivotHandle->startGrow();
    bool anyHandle = false;
    // The event's position is in the group's coordinates and has to be mapped into each handle.
    // Where handles overlap, as in a very small box, the highest-numbered one sets the picture.
    for (int i = 0; i < 8; ++i) {
        TransformBoxSquareHandle* handle = sizeHandles[static_cast<size_t>(i)];
        if (handle->isVisible() && handle->contains(handle->mapFromParent(event->pos()))) {
            showResizeCursor(i);
            anyHandle = true;
        }
    }
    if (rotateHandle->isVisible() && rotateHandle->contains(rotateHandle->mapFromParent(event->pos()))) {
        rotateCursor->setPos(rotateHandle->pos());
        rotateCursor->show();
    } else {
        rotateCursor->hide();
    }
    if (!anyHandle)
        resizeCursor->hide();
    QGraphicsItemGroup::hoverMoveEvent(event);
}

void TransformControlItemGroup::hoverLeaveEvent(QGraphicsSceneHoverEvent* event)
{
    resizeCursor->hide();
    rotateCursor->hide();
    QGraphicsItemGroup::hoverLeaveEvent(event);
}

// Holding Shift sets keepAspect, which mouseMoveEvent passes into each resize step, so the key can
// be pressed or let go in the middle of a drag.
void TransformControlItemGroup::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Shift && frame)
        keepAspect = true;
    QGraphicsItemGroup::keyPressEvent(event);
}

void TransformControlItemGroup::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Shift)
        keepAspect = false;
    QGraphicsItemGroup::keyReleaseEvent(event);
}

// Once in a scene, the group accepts only a plain rectangle item as its parent, which the frame is
// by its type(). For any other parent, the returned null takes the place of the one asked for, and
// the box hides itself.
QVariant TransformControlItemGroup::itemChange(GraphicsItemChange change, const QVariant& value)
{
    if (change == ItemParentChange && scene()) {
        QGraphicsItem* parent = value.value<QGraphicsItem*>();
        if (parent && parent->type() == QGraphicsRectItem::Type) {
            show();
            return value;
        }
        hide();
        return QVariant::fromValue<QGraphicsItem*>(nullptr);
    }
    return QGraphicsItemGroup::itemChange(change, value);
}

// Default pivot

void TransformControlItemGroup::setFirstSpriteToDefault()
{
    if (oneSprite())
        DefaultPivotCommands::useDefaultPivot(childSprite(0), childSpriteInfo(0));
}

void TransformControlItemGroup::setDefaultPivotToFirstSprite()
{
    if (oneSprite())
        DefaultPivotCommands::overwriteDefaultPivot(childSprite(0), childSpriteInfo(0));
}

// Dragging

void TransformControlItemGroup::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    // A right press on the box is no right click on the empty canvas: the scene shows no menu of its own.
    if (event->buttons() == Qt::RightButton) {
        if (KelvaneCanvasScene* canvas = qobject_cast<KelvaneCanvasScene*>(scene()))
            canvas->rightButtonPressed = false;
    }
    // The comparison means the right button alone is held. For a single sprite the press is used
    // up here, with or without a menu, and no drag begins. For other selections it goes on to the
    // handle choice, but mouseMoveEvent turns away moves made with the right button alone.
    if (event->buttons() == Qt::RightButton && oneSprite()) {
        event->accept();
        if (pivotHandle->contains(pivotHandle->mapFromParent(event->pos()))) {
            QGraphicsView* view = scene() && !scene()->views().isEmpty() ? scene()->views().first() : nullptr;
            QMenu* menu = new QMenu(view);
            menu->setAttribute(Qt::WA_DeleteOnClose);
            // popup() returns at once, so the menu has to free itself after it closes. deleteLater
            // waits for the event loop, which leaves a chosen entry time to send its triggered
            // signal.
            QObject::connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
            // The scene's slots find the box again when an entry is chosen.
            KelvaneCanvasScene* canvas = qobject_cast<KelvaneCanvasScene*>(scene());
            QAction* useDefault = menu->addAction(QStringLiteral("Use default pivot"));
            QAction* overwrite = menu->addAction(QStringLiteral("Overwrite default pivot"));
            if (canvas) {
                QObject::connect(useDefault, &QAction::triggered, canvas, &KelvaneCanvasScene::setUseDefault);
                QObject::connect(overwrite, &QAction::triggered, canvas, &KelvaneCanvasScene::overwriteDefault);
            }
            menu->popup(event->screenPos());
            // The menu takes the release.
            if (canvas)
                canvas->pressTaken();
        }
        return;
    }
    int choice;
    const QPointF press = event->pos();
    if (pivotHandle->zValue() > 0 && pivotHandle->isVisible()
        && pivotHandle->contains(pivotHandle->mapFromParent(press))) {
        choice = TransformMath::PivotHandleId;
    } else {
        // chooseHandle receives plain positions and visibilities plus four hit tests: two ask
        // about the press point and two about the real cursor. The layout is copied now, at the
        // moment of the press.
        TransformMath::HandleLayout layout;
        for (size_t i = 0; i < 8; ++i) {
            layout.handles[i] = sizeHandles[i]->pos();
            layout.handleVisible[i] = sizeHandles[i]->isVisible();
        }
        layout.rotate = rotateHandle->pos();
        layout.rotateVisible = rotateHandle->isVisible();
        layout.pivot = pivotHandle->pos();
        layout.pivotVisible = pivotHandle->isVisible();
        auto onHandle = [this, press](int h) {
            TransformBoxSquareHandle* handle = sizeHandles[static_cast<size_t>(h)];
            return handle->contains(handle->mapFromParent(press));
        };
        choice = TransformMath::chooseHandle(
            layout, press, [this, press] { return pivotHandle->contains(pivotHandle->mapFromParent(press)); },
            onHandle, [this] { return pointerOver(pivotHandle); },
            [this](int h) { return pointerOver(sizeHandles[static_cast<size_t>(h)]); });
    }
    dragging = true;
    currentHandle = choice;
    pivotHandle->startShrink(true);
    rotateHandle->setZValue(10000);
    // Accepting the press makes this item the mouse grabber, so the moves and the release arrive
    // here even when the pointer has left the handles.
    event->accept();
}

void TransformControlItemGroup::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    update();
    if (event->buttons() == Qt::RightButton) {
        event->ignore();
        return;
    }
    if (!frame || !dragging)
        return;
    const QPointF topLeft = sizeHandles[0]->pos();
    const QPointF bottomRight = sizeHandles[4]->pos();
    // Built from two opposite corners rather than from the frame, so a mirrored or inside-out box
    // keeps its negative width or height.
    const QRectF box(topLeft.x(), topLeft.y(), bottomRight.x() - topLeft.x(), bottomRight.y() - topLeft.y());
    const QPointF mouse = event->pos();
    const bool sizeHandle = isSizeHandle(currentHandle);

    QRectF resized = box;
    if (sizeHandle) {
        TransformMath::ResizeInput in;
        in.handle = currentHandle;
        in.box = box;
        in.mouse = mouse;
        in.pivotX = boxInfo.pivotX(false);
        in.pivotY = boxInfo.pivotY(false);
        in.alt = event->modifiers() & Qt::AltModifier;
        in.keepAspect = keepAspect;
        in.aspectRatio = aspectRatio;
        resized = TransformMath::resizeStep(in);
        if (firstItemDisplayInfo()) {
            // The scale is measured against referenceRect, which a resize drag leaves alone in
            // this method. It thus covers the whole drag so far, and the stored child infos need
            // no change between moves.
            boxInfo.setScaleX(TransformMath::scaleFromReference(resized.width(), referenceRect.width()));
            boxInfo.setScaleY(TransformMath::scaleFromReference(resized.height(), referenceRect.height()));
        }
        showResizeCursor(currentHandle);
        flipX = boxInfo.scaleX() < 0 && children.size() > 1;
        flipY = boxInfo.scaleY() < 0 && children.size() > 1;
    }

    if (currentHandle == TransformMath::PivotHandleId) {
        if (children.size() == 1)
            changed = true;
        // The frame's origin is the pivot, so moving the frame to the pointer moves the pivot. The
        // objects must stay put: boxInfo is read again from the frame, the bounds are measured
        // from the new origin, and the stored infos are renewed last.
        if (std::isfinite(mouse.x()) && std::isfinite(mouse.y()))
            frame->setPos(mapToScene(mouse));
        setIdentityState(nullptr, false);
        setBoxToChildren(true);
        if (children.size() == 1 && children.firstKey()) {
            ObjectGraphicsProxy* only = children.firstKey();
            // A pivot placed by hand is the object's own, so the link to a default pivot is
            // dropped.
            only->currentInfo.setDefaultPivotFlag(false);
            only->currentInfo.setPivotFile(nullptr);
        }
        refreshChildrenLocalCoords();
        QGraphicsItemGroup::mouseMoveEvent(event);
        return;
    }

    if (currentHandle == TransformMath::RotateHandleId) {
        rotateCursor->setPos(rotateHandle->pos());
        rotateCursor->show();
    }
    // The angle is taken in scene coordinates, since the group's own turn along with the frame.
    // The y axis points down, so a pointer 10 right of and 10 below the pivot gives 45 degrees
    // clockwise.
    const QPointF p = mapToScene(mouse);
    const QPointF c = pivotScenePos();
    const double radians = std::atan2(p.y() - c.y(), p.x() - c.x());

    if (sizeHandle) {
        // The handles are set first because setBoxToHandles reads the rectangle back from them. A
        // box from -20 to 80 with pivot ratio 0.2, widened to reach 180, has its pivot at -20 +
        // 0.2 * 200 = 20; the frame moves there and its rectangle then starts at -40. Passing
        // false keeps referenceRect.
        setHandlesToRect(resized);
        setBoxToHandles(false);
        setHandlesToRect(frame->rect());
    } else if (currentHandle == TransformMath::RotateHandleId) {
        double base = 0.0;
        if (primaryChildItem)
            base = primaryChildItem->parentCurrentInfo().angle();
        const double angle =
            TransformMath::rotationAngle(radians, box.width() < 0, KelvaneSettings::rotationSnapping, base);
        frame->setRotation(angle);
        boxInfo.setAngle(angle);
        // The handle holds the grab: its scene transform is brought up to the turned frame
        // now, or the next move is mapped into the box as if it had not turned.
        rotateHandle->sceneTransform();
    }

    // A child that left the box while an earlier one was re-posed is skipped.
    const QList<ObjectGraphicsProxy*> items = children.keys();
    for (ObjectGraphicsProxy* item : items) {
        // A child whose parent is in the box as well is not posed on its own; the parent's pose is
        // the one that is set from the box.
        if (!item || !children.contains(item) || children.contains(item->parentProxy(nullptr, true)))
            continue;
        item->refreshToDisplayInfo(childSpriteInfo(item), true, nullptr, false, false, nullptr, nullptr);
    }
    QGraphicsItemGroup::mouseMoveEvent(event);
    // Marks the drag for the release handler. A press and release without a move leaves this false
    // and makes no undo step.
    if (event->buttons() & Qt::LeftButton)
        changed = true;
    refreshObjectForm();
}

// Commit

QUndoStack* TransformControlItemGroup::undoStack() const
{
    // Null unless the box is in a KelvaneCanvasScene; both commit methods then return without
    // doing anything.
    KelvaneCanvasScene* canvas = qobject_cast<KelvaneCanvasScene*>(scene());
    return canvas ? canvas->undoStack() : nullptr;
}

void TransformControlItemGroup::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    dragging = false;
    if (changed) {
        // Cleared before committing, so the same drag cannot be committed twice.
        changed = false;
        QString prefix;
        if (children.size() == 1) {
            if (primaryChildItem && primaryChildItem->timeline())
                prefix = primaryChildItem->name() + QStringLiteral(" ");
        } else {
            prefix = QString::number(children.size()) + QStringLiteral(" objects ");
        }
        if (currentHandle == TransformMath::RotateHandleId) {
            commitTransform(prefix
                            + (children.size() == 1 ? QStringLiteral(" angle changed")
                                                    : QStringLiteral(" angles changed and objects repositioned")));
        } else if (isSizeHandle(currentHandle)) {
            commitTransform(prefix + QStringLiteral("resized"));
        } else if (currentHandle == TransformMath::PivotHandleId && children.size() == 1) {
            commitPivot(prefix + QStringLiteral("pivot point changed"));
        } else if (currentHandle == TransformMath::PivotHandleId) {
            for (auto it = children.cbegin(); it != children.cend(); ++it) {
                if (it.key())
                    it.key()->refresh(nullptr, nullptr, false, true, false, nullptr, 0, false, nullptr);
            }
        } else {
            commitTransform(prefix);
        }
        // Re-bases the box on the committed state: the origin goes to the pivot, boxInfo returns
        // to scale 1, the children are stored relative to that, and the present bounds become the
        // new referenceRect. If the old infos were kept, a resize just committed would count again
        // in the next drag.
        frame->setPos(pivotScenePos());
        boxInfo.setToGraphicsItem(frame, 1, 1);
        refreshChildrenLocalCoords();
        setBoxToChildren(true);
    }
    // Reset only after the commit, because commitTransform reads currentHandle to learn what was
    // dragged.
    currentHandle = -3;
    QGraphicsItemGroup::mouseReleaseEvent(event);
    refreshObjectForm();
}

// Puts the new keys on the undo stack as a single step. QUndoStack runs a command as it is pushed,
// so the order here is also the order of effects, and undo runs it backwards; with a selection
// command on either side of the keys, one of them follows the key changes in both directions.
void TransformControlItemGroup::commitTransform(const QString& text)
{
    KelvaneCanvasScene* canvas = qobject_cast<KelvaneCanvasScene*>(scene());
    QUndoStack* stack = undoStack();
    if (!canvas || !stack)
        return;
    const bool rotated = currentHandle == TransformMath::RotateHandleId;
    const bool resized = currentHandle >= 0;
    UndoMacroGuard step(stack, text);
    stack->push(new ObjectSelectionCommand(canvas, false, false, false));
    // Goes through a copy of the keys, as pushing commands may change the selection.
    // findParentAndKey checks membership again and passes over an object that is no longer in the
    // box.
    const QList<ObjectGraphicsProxy*> items = children.keys();
    for (ObjectGraphicsProxy* item : items)
        findParentAndKey(item, rotated, resized);
    stack->push(new ObjectSelectionCommand(canvas, true, false, false));
    EntityInstance* instance = canvas->entityInstance(-1);
    canvas->createUndoKeysForMandatoryRefs(instance ? instance->mainlineKey(true) : nullptr);
    stack->push(new RefreshTimelineCommand(canvas->model(), true));
}

// Writes a key at the current time for an object whose parent is not in the box. If the parent is
// in the box too, the parent is keyed instead and p is only marked as done.
void TransformControlItemGroup::findParentAndKey(ObjectGraphicsProxy* p, bool rotated, bool resized)
{
    if (!p || !children.contains(p))
        return;
    ObjectGraphicsProxy* parent = p->parentProxy(nullptr, true);
    if (parent && children.contains(parent)) {
        if (!keyedChildren.value(parent, false))
            findParentAndKey(parent, rotated, resized);
        keyedChildren.insert(p, true);
        return;
    }
    p->currentInfo = childSpriteInfo(p);
    EntityInstance* instance = p->entityInstance();
    Timeline* line = p->timeline();
    if (line && instance) {
        // The new key takes over file, curve, entity and skin from the key in effect, so that only
        // the pose changes. When there is no such key, the proxy's present values and a default
        // curve are used.
        TimelineKey* inEffect = p->actualCurrentKey(false);
        const int time = instance->currentTime(false);
        TimelineKey key(inEffect ? inEffect->fileInfo() : p->currentFileInfo, p->mappedInfo(p->currentInfo),
                        inEffect ? inEffect->tweenInfo() : TweenInfo(), time,
                        inEffect ? inEffect->entityInfo() : p->currentEntityInfo, ValKey_DEPRECATED(),
                        inEffect ? inEffect->skinInfo() : p->currentSkin);
        p->keyNonInheritingProxies(true, rotated, false, resized);
        line->createUndoFromKey(key, qobject_cast<KelvaneCanvasScene*>(scene()), true, false, false);
    }
    keyedChildren.insert(p, true);
}

// Stores a moved pivot for the only child without letting its picture jump: the child is re-posed
// with the new pivot, the resulting displacement is measured and taken back, and the corrected
// pose is keyed.
void TransformControlItemGroup::commitPivot(const QString& text)
{
    KelvaneCanvasScene* canvas = qobject_cast<KelvaneCanvasScene*>(scene());
    QUndoStack* stack = undoStack();
    ObjectGraphicsProxy* only = childSprite(0);
    if (!canvas || !stack || !only)
        return;
    frame->setPos(pivotScenePos());
    if (DisplayInfo* local = childSpriteLocalInfo(only)) {
        // Local position (0, 0) puts the child's own pivot exactly on the box's pivot, and the
        // ratios are copied from the box so that both agree.
        local->setX(0);
        local->setY(0);
        local->setPivotX(boxInfo.pivotX(false), false);
        local->setPivotY(boxInfo.pivotY(false), false);
    }
    setBoxToChildren(false);
    UndoMacroGuard step(stack, text);
    stack->push(new RefreshTimelineCommand(canvas->model(), false));
    stack->push(new ObjectSelectionCommand(canvas, false, false, false));

    // The top left handle serves as the measuring point. If it lies at x = 100 before the child is
    // re-posed and at 103 afterwards, the shift is 3, and the child is stored 3 further left to
    // make up for it.
    const QPointF before = handleScenePos(0);
    only->refreshToDisplayInfo(childSpriteInfo(0), false, nullptr, true, false, nullptr, nullptr);
    setBoxToChildren(true);
    const QPointF shift = handleScenePos(0) - before;
    if (DisplayInfo* local = childSpriteLocalInfo(only)) {
        const QPointF moved = frame->mapFromScene(only->scenePos() - shift);
        local->setX(finiteOr(moved.x(), 0.0));
        local->setY(finiteOr(moved.y(), 0.0));
    }
    EntityInstance* instance = only->entityInstance();
    Timeline* line = only->timeline();
    if (line && instance) {
        TimelineKey* inEffect = only->actualCurrentKey(false);
        const int time = instance->currentTime(false);
        // Read only now, after the correction above went into the local info, so the key holds the
        // corrected position.
        const DisplayInfo info = only->mappedInfo(childSpriteInfo(0));
        const TweenInfo curve = inEffect ? inEffect->tweenInfo() : TweenInfo();
        // A sub-entity's key is built from its entity info alone, while other objects also need
        // their file and skin.
        TimelineKey key = only->isSubEntity()
            ? TimelineKey(only->currentEntityInfo, info, curve, time)
            : TimelineKey(inEffect ? inEffect->fileInfo() : only->currentFileInfo, info, curve, time,
                          only->currentEntityInfo, ValKey_DEPRECATED(), only->currentSkin);
        line->createUndoFromKey(key, canvas, false, false, false);
    }
    stack->push(new RefreshTimelineCommand(canvas->model(), false));
    stack->push(new ObjectSelectionCommand(canvas, true, false, false));
    EntityInstance* current = canvas->entityInstance(-1);
    canvas->createUndoKeysForMandatoryRefs(current ? current->mainlineKey(true) : nullptr);
    stack->push(new RefreshTimelineCommand(canvas->model(), true));
}

