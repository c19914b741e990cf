/*
 * Splits the last segment of a skin's chain in two, or removes that segment, and keeps the
 * mainline key's references in step with the mesh. A press changes the mesh first and then pushes
 * the reference commands between openSkinUndo and closeSkinUndo. When extending, the press also
 * stores the segment's two end columns in the shared controls; each move places the new seam
 * between them, and the release closes the edit. Segment index and timeline reference index are
 * the same number throughout. Column positions are relative to a bone, so they are converted
 * whenever they pass from one bone's segment to another's.
 */
#include "mesh/ui/extendrectractskinarrow.h"

#include <QGraphicsSceneMouseEvent>
#include <QUndoStack>

#include "canvas/entityinstance.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/objectgraphicsproxy.h"
#include "canvas/topz.h"
#include "document/commands/refs/appendrefcommand.h"
#include "document/commands/refs/changeparentingcommand.h"
#include "document/commands/refs/deleterefcommand.h"
#include "mesh/meshframe.h"
#include "mesh/skininfo.h"
#include "mesh/ui/meshcontrolmath.h"
#include "mesh/ui/skintransformcontrols.h"
#include "model/animation.h"
#include "model/mainlinekey.h"
#include "model/object.h"
#include "model/objectref.h"
#include "model/zorderref.h"

namespace {

// A column carried out of a frame onto the canvas.
QVector<Vert> unmappedVertColumn(QVector<Vert> column, const DisplayInfo& info)
{
    // The column is a by-value copy, so the mesh keeps its own points until a caller assigns the
    // result.
    for (Vert& vert : column)
        vert.setXY(placeInFrame(vert.pos(), info));
    return column;
}

// A column carried from the canvas into a frame; an axis with a zero scale keeps its value.
QVector<Vert> mappedVertColumn(QVector<Vert> column, const DisplayInfo& info)
{
    for (Vert& vert : column)
        vert.setXY(mapToBoneFrame(info, vert.pos(), vert.pos()));
    return column;
}

// The mainline key in force at the current instance's time.
MainlineKey* keyInForce(KelvaneCanvasScene* canvas)
{
    // Null when there is no scene, no animation or no current instance; callers then change the
    // mesh without touching references.
    Animation* shown = canvas ? canvas->animation() : nullptr;
    EntityInstance* current = canvas ? canvas->entityInstance(-1) : nullptr;
    return shown && current ? shown->mainlineKeyFromTime(current->currentTime(false), false) : nullptr;
}

}

ExtendRectractSkinArrow::ExtendRectractSkinArrow(SkinTransformControls* owner, bool extends, int bone)
    : controls(owner), extend(extends), boneId(bone)
{
    setPixmap(QPixmap(extend ? QStringLiteral(":/images/splitskinarrow.png") : QStringLiteral(":/images/delete.png")));
    const QSize size = pixmap().size();
    // The position marks the middle of the image's right edge when extending, and of its left edge
    // when retracting.
    setOffset(extend ? QPointF(-size.width(), -size.height() / 2.0) : QPointF(0, -size.height() / 2.0));
    // Qt's default press handler ignores the event for an item that is neither movable nor
    // selectable, and the moves and release would then not arrive here.
    setFlag(ItemIsMovable, true);
    setZValue(TopZ);
}

ExtendRectractSkinArrow::~ExtendRectractSkinArrow() = default;

KelvaneCanvasScene* ExtendRectractSkinArrow::scene() const
{
    // The qualified call is needed because this method hides the base one and would otherwise call
    // itself. The result is null outside a KelvaneCanvasScene.
    return qobject_cast<KelvaneCanvasScene*>(QGraphicsItem::scene());
}

ObjectGraphicsProxy* ExtendRectractSkinArrow::boneParent() const
{
    KelvaneCanvasScene* canvas = scene();
    return canvas ? canvas->objectIdProxy(boneId, nullptr) : nullptr;
}

ObjectGraphicsProxy* ExtendRectractSkinArrow::lastBoneParent() const
{
    KelvaneCanvasScene* canvas = scene();
    return canvas ? canvas->objectIdProxy(lastBoneId, nullptr) : nullptr;
}

void ExtendRectractSkinArrow::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    KelvaneCanvasScene* canvas = scene();
    if (controls && controls->proxy && canvas) {
        canvas->savedSelection.setToSelection(canvas);
        // Noted before the mesh edit and the base handler run, so that the release can tell
        // whether mesh mode changed in between.
        meshModeAtPress = canvas->skinMode() != nullptr;
        if (extend)
            extendPress();
        else
            retractPress();
    }
    QGraphicsPixmapItem::mousePressEvent(event);
}

void ExtendRectractSkinArrow::extendPress()
{
    ObjectGraphicsProxy* item = controls->proxy;
    KelvaneCanvasScene* canvas = scene();
    SkinInfo& mesh = item->currentSkin;
    if (mesh.segments.isEmpty())
        return;
    ObjectGraphicsProxy* lastParent = lastBoneParent();
    ObjectGraphicsProxy* offered = boneParent();

    // Both end columns are copied before appendSegment, because afterwards -1 means the new
    // segment and the pointers into the mesh no longer hold.
    const QVector<Vert>* first = mesh.vertColumn(-1, 0);
    controls->splitStartColumn = first ? *first : QVector<Vert>();
    const int count = mesh.segments.size();
    ObjectRef* whole = item->ref(false);
    // Column 0 of the last segment repeats the previous segment's last column, so its numbers
    // belong to the previous bone. With 3 segments, it goes from the bone of segment 1 to that of
    // segment 2. Both stored columns are then in one frame and can be interpolated.
    if (count >= 2 && whole) {
        const int before = whole->segmentParentBoneId(count - 2);
        const int last = whole->segmentParentBoneId(count - 1);
        ObjectGraphicsProxy* beforeBone = canvas->objectIdProxy(before, nullptr);
        ObjectGraphicsProxy* lastBone = canvas->objectIdProxy(last, nullptr);
        if (before != last && beforeBone && lastBone)
            controls->splitStartColumn = mappedVertColumn(
                unmappedVertColumn(controls->splitStartColumn, beforeBone->currentInfo), lastBone->currentInfo);
    }
    const QVector<Vert>* end = mesh.vertColumn(-1, mesh.segXSize(-1) - 1);
    controls->splitEndColumn = end ? *end : QVector<Vert>();

    mesh.appendSegment();
    // Only the new segment's far column moves to the offered bone's frame; its first column is the
    // seam and must stay equal to its twin.
    if (lastParent && offered && lastParent != offered) {
        if (QVector<Vert>* column = mesh.vertColumn(-1, -1)) {
            *column = mappedVertColumn(unmappedVertColumn(*column, lastParent->currentInfo), offered->currentInfo);
            mesh.segments.last().kind = 1;
        }
    }

    // With 2 segments before the press, the new one has index 2, and its reference gets that index
    // too.
    const int added = mesh.segments.size() - 1;
    KelvaneCanvasScene* target = controls->openSkinUndo();
    MainlineKey* key = keyInForce(target);
    QUndoStack* stack = target ? target->undoStack() : nullptr;
    if (key && stack && item->timeline()) {
        int parentBoneId = boneId;
        // Without a bone of its own, the new segment's reference goes under the parent object of
        // the skin; if that is missing too, the id stays -1.
        if (parentBoneId < 0) {
            ObjectGraphicsProxy* parentItem = item->parentProxy(nullptr, true);
            Object* parentObject = parentItem ? parentItem->object() : nullptr;
            parentBoneId = parentObject ? parentObject->id() : -1;
        }
        ObjectRef* boneRef = key->refFromId(parentBoneId, -1);
        // The push runs the command at once, so the new reference can be looked up on the next
        // line and then be parented.
        stack->push(new AppendRefCommand(*key, target, new ZRef(item->timeline(), added), 1));
        ObjectRef* appended = key->refFromTimeline(item->timeline(), added);
        if (boneRef && appended)
            stack->push(new ChangeParentingCommand(*key, target, appended, boneRef, EntityInstance::identityInfo(),
                                                   EntityInstance::identityInfo(), false));
    }
    controls->closeSkinUndo(target);
    controls->deleteControlPoints(false);
    controls->refreshSkin(true);
    // The skin stays put while the arrow is dragged; the release makes it movable again.
    if (controls->proxy && mesh.segXSize(-1) > 0)
        controls->proxy->setFlag(ItemIsMovable, false);
}

void ExtendRectractSkinArrow::retractPress()
{
    ObjectGraphicsProxy* item = controls->proxy;
    SkinInfo& mesh = item->currentSkin;
    // The chain keeps at least one segment.
    if (mesh.segments.size() < 2)
        return;
    // Taken before the removal: with 3 segments, segment 2 goes and so does reference 2.
    const int removed = mesh.segments.size() - 1;
    mesh.segments.removeLast();
    KelvaneCanvasScene* target = controls->openSkinUndo();
    MainlineKey* key = keyInForce(target);
    QUndoStack* stack = target ? target->undoStack() : nullptr;
    if (key && stack) {
        if (ObjectRef* ref = key->refFromTimeline(item->timeline(), removed))
            stack->push(new DeleteRefCommand(ref));
    }
    controls->closeSkinUndo(target);
    controls->deleteControlPoints(false);
    controls->refreshSkin(true);
}

void ExtendRectractSkinArrow::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    // The arrow itself follows the pointer; when extending, the seam is then recomputed from the
    // pointer's scene position.
    QGraphicsPixmapItem::mouseMoveEvent(event);
    if (extend && controls && controls->proxy)
        dragSplit(event->scenePos());
}

void ExtendRectractSkinArrow::dragSplit(QPointF scenePos)
{
    ObjectGraphicsProxy* item = controls->proxy;
    SkinInfo& mesh = item->currentSkin;
    const int count = mesh.segments.size();
    if (count < 2 || controls->splitStartColumn.isEmpty() || controls->splitEndColumn.isEmpty())
        return;
    SkinInfo::VertGrid grid = mesh.as3dVector();
    SkinInfo::SelectionGrid selected = mesh.as3dFalseVector();
    if (selected.size() < count || selected[count - 2].isEmpty() || selected[count - 1].isEmpty())
        return;
    // The seam is stored twice, as the last column of one segment and the first of the next. Both
    // copies are marked as fixed, so the tween moves only the other points.
    for (bool& flag : selected[count - 2].last())
        flag = true;
    for (bool& flag : selected[count - 1].first())
        flag = true;
    // The pointer is mapped into the frame of the segment that was last before the press, which
    // the two stored columns share. Their row 0 points give t, and the whole column is
    // interpolated with it: at t = 0.25 the seam lies a quarter of the way from start to end.
    // Working from the stored columns keeps rounding from building up in the seam over many moves.
    const QPointF m = mapToBoneFrame(controls->parentInfo(count - 2), scenePos, scenePos);
    const double t = splitParameter(m, controls->splitStartColumn.first().pos(), controls->splitEndColumn.first().pos());
    const QVector<Vert> seam = Segment::lerpColumn(controls->splitStartColumn, controls->splitEndColumn, t);
    // The seam keeps the shape of the grid's columns.
    auto fit = [&seam](QVector<Vert>& column) {
        // Stops at the shorter column, so rows without a counterpart keep their values.
        for (int r = 0; r < column.size() && r < seam.size(); ++r)
            column[r] = seam.at(r);
    };
    if (!grid[count - 1].isEmpty())
        fit(grid[count - 1].first());
    if (!grid[count - 2].isEmpty())
        fit(grid[count - 2].last());
    mesh.VertTweenToEdges(grid, selected, true);
    controls->refreshSkin(true);
    item->update();
}

void ExtendRectractSkinArrow::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    KelvaneCanvasScene* canvas = scene();
    ObjectGraphicsProxy* item = controls ? controls->proxy : nullptr;
    if (!item || !canvas) {
        QGraphicsPixmapItem::mouseReleaseEvent(event);
        if (controls)
            controls->setUnlockedSkinControls(nullptr);
        return;
    }
    // If mesh mode was switched since the press, the earlier state is restored, with the scene's
    // selection handling held off meanwhile.
    if (meshModeAtPress != (canvas->skinMode() != nullptr)) {
        canvas->ignoreSelectionChanges = true;
        canvas->setSkinMode(meshModeAtPress ? item : nullptr);
        canvas->ignoreSelectionChanges = false;
    }
    if (extend) {
        item->setFlag(ItemIsMovable, true);
        // Moves change the mesh without any undo call, so this pair comes after the last one, when
        // the seam has its final place.
        controls->closeSkinUndo(controls->openSkinUndo());
    }
    // The arrow takes over the bone of the segment that is now last; if that has none, it keeps
    // its old id.
    if (ObjectGraphicsProxy* bone = controls->parentProx(item->currentSkin.segments.size() - 1))
        boneId = bone->objectId;
    QGraphicsPixmapItem::mouseReleaseEvent(event);
    controls->setUnlockedSkinControls(controls->proxy);
}
