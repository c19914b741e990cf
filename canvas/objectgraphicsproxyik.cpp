// ObjectGraphicsProxy: bone inverse kinematics, aiming and the spawn preview's shaping.
#include <cmath>

#include "canvas/entityinstance.h"
#include "canvas/ikmath.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/objectgraphicsproxy.h"
#include "canvas/transformcontrolitemgroup.h"
#include "canvas/transformmath.h"
#include "model/kelvanesettings.h"
#include "model/object.h"

namespace {

// Longest chain the relaxation builds; deeper hierarchies are cut there.
const int MaxChain = 1000;

// Rejects NaN and infinity in either coordinate, so that neither reaches the angle and scale
// arithmetic.
bool finitePoint(const QPointF& point)
{
    return std::isfinite(point.x()) && std::isfinite(point.y());
}

}

bool ObjectGraphicsProxy::relaxationIteration(QPointF point, bool commit, MainlineKey* key)
{
    return relaxationIteration(point.x(), point.y(), commit, key);
}

// Moves a chain of selected bones one step toward the target. False means there is no chain to
// relax, and callers then fall back to the two-bone solution in doIkWithParent.
bool ObjectGraphicsProxy::relaxationIteration(double x, double y, bool commit, MainlineKey* key)
{
    KelvaneCanvasScene* canvas = canvasScene();
    if (!isBone() || !canvas)
        return false;
    QVector<Bone_2D_ConstraintRelaxation_World>& joints = canvas->ikJoints;
    QVector<Bone_2D_ConstraintRelaxation>& bones = canvas->ikBones;
    QVector<ObjectGraphicsProxy*>& chain = canvas->ikChain;
    // The three lists run in parallel: one index names the same bone in each. Lists of unequal
    // length cannot be matched up, so they are built anew.
    if (joints.size() != bones.size() || joints.size() != chain.size()) {
        joints.clear();
        bones.clear();
        chain.clear();
    }
    // The lists live on the canvas and carry over from one pointer move to the next, so each step
    // goes on from the last. leftPress empties them when a new drag starts.
    if (joints.isEmpty()) {
        const double length = defaultState().displayInfo().width() * currentInfo.scaleX();
        joints.append(
            Bone_2D_ConstraintRelaxation_World{pos().x(), pos().y(), std::isfinite(length) ? length : 0.0, 0.01});
        bones.append(Bone_2D_ConstraintRelaxation());
        chain.append(this);
        // Walks up only as long as the parents are selected, so the selection decides how far the
        // pull reaches. Each parent is prepended: the topmost bone ends at index 0 and this bone
        // at the end.
        for (ObjectGraphicsProxy* up = parentProxy(key, true); up && up->isSelected() && chain.size() < MaxChain;
             up = up->parentProxy(key, true)) {
            // A parent already in the chain means the hierarchy loops, and the walk would
            // otherwise repeat up to the length limit.
            if (chain.contains(up))
                break;
            const QPointF next = chain.first()->pos();
            // The reach is the distance between the two positions, not the bone's width, since a
            // child need not sit at its parent's tip.
            const double reach = QLineF(up->pos(), next).length();
            joints.prepend(Bone_2D_ConstraintRelaxation_World{up->pos().x(), up->pos().y(), reach, 0.01});
            bones.prepend(Bone_2D_ConstraintRelaxation());
            chain.prepend(up);
        }
    }
    const int n = chain.size();
    if (n < 2)
        return false;
    const QPointF target(x, y);
    // Nothing moves, yet the answer is true: a chain exists, and false would send the same
    // unusable target to the two-bone solution.
    if (!finitePoint(target))
        return true;
    IkMath::relaxationStep(joints, bones, target);

    // The order from root to tip matters, because each bone is placed from the currentInfo its
    // parent has after its own refresh.
    for (int i = 0; i < n; ++i) {
        ObjectGraphicsProxy* item = chain.at(i);
        DisplayInfo info = item->currentInfo;
        double px = joints.at(0).x, py = joints.at(0).y;
        double angle = IkMath::degrees(bones.at(i).angle);
        if (i > 0) {
            const DisplayInfo& parent = chain.at(i - 1)->currentInfo;
            // The stored offset is scaled and turned by the parent. With the parent at (100, 50),
            // scale 2 and angle 90, an offset of (100, 0) places the bone at (100, 250).
            const QPointF offset = item->displayInfo().pos();
            const double theta = parent.angle() / 57.29577951308232;
            px = parent.x() + offset.x() * parent.scaleX() * std::cos(theta)
                - offset.y() * parent.scaleY() * std::sin(theta);
            py = parent.y() + offset.x() * parent.scaleX() * std::sin(theta)
                + offset.y() * parent.scaleY() * std::cos(theta);
            angle += parent.angle()
                + IkMath::degrees(std::atan2(offset.y() * parent.scaleY(), offset.x() * parent.scaleX()));
        }
        if (i < n - 1) {
            const QPointF next = chain.at(i + 1)->displayInfo().pos();
            // The solved angle belongs to the line from joint to joint, while the bone's axis may
            // differ from it. With the next bone at offset (100, 100) and scale 1, that line lies
            // 45 degrees off the axis, so a line at 60 gives a bone angle of 15.
            angle -= IkMath::degrees(std::atan2(next.y() * info.scaleY(), next.x() * info.scaleX()));
        } else {
            // The last bone has no next joint. It drops the summed angle and points from its new
            // place straight at the target.
            angle = IkMath::degrees(std::atan2(y - py, x - px));
        }
        // If a value is not a number the bone keeps its former pose, but it is still refreshed
        // and, on commit, recorded.
        if (std::isfinite(px) && std::isfinite(py) && std::isfinite(angle)) {
            info.setX(px);
            info.setY(py);
            info.setAngle(angle);
        }
        item->refreshToDisplayInfo(info, true, nullptr, true, false, key, i < n - 1 ? chain.at(i + 1) : nullptr);
        if (commit)
            item->createUndo(false);
    }
    return true;
}

// While dragging, two relaxation steps run for each pointer move and nothing is recorded. On
// commit a single step runs and records every bone of the chain; the caller opens and closes the
// undo step around it.
bool ObjectGraphicsProxy::fullIk(QPointF point, bool commit)
{
    EntityInstance* owner = entityInstance();
    MainlineKey* key = owner ? owner->mainlineKey(false) : nullptr;
    if (commit)
        return relaxationIteration(point, true, key);
    for (int step = 0; step < 2; ++step) {
        if (!relaxationIteration(point, false, key))
            return false;
    }
    KelvaneCanvasScene* canvas = canvasScene();
    if (canvas && canvas->transformBox() && canvas->transformBox()->frame->isVisible())
        canvas->transformBox()->refresh(true);
    // commitAngleDrag reads this on release to record the drag as inverse kinematics and not as a
    // plain turn.
    ikMoved = true;
    return true;
}

// Solves for two bones: the parent turns first, then this bone aims at the target from wherever
// that turn has left it. Without a parent no bone turns.
void ObjectGraphicsProxy::doIkWithParent(QPointF target, int extraLength, bool refreshBox, MainlineKey* key)
{
    ikMoved = true;
    ObjectGraphicsProxy* parent = parentProxy(key, true);
    if (!parent)
        return;
    const DisplayInfo parentBefore = parent->currentInfo;
    const DisplayInfo ownBefore = currentInfo;
    const QRectF r = boundingRect();
    // The right edge of the bounds times the scale, cut to a whole number: 200 at a scale of 1.259
    // is 251.8 and becomes 251. The sign is dropped only after the range check, so a mirrored bone
    // gets a positive length.
    double length = std::trunc((r.x() + r.width()) * currentInfo.scaleX());
    if (!std::isfinite(length) || std::fabs(length) > 1e9)
        length = 0.0;
    length = std::fabs(length) + extraLength;
    // True when exactly one of the parent's scales is negative; two negative scales amount to a
    // half turn, not a mirror image.
    const bool mirrored = parentBefore.scaleX() * parentBefore.scaleY() < 0.0;
    const double parentAngle = IkMath::twoBoneParentAngle(parent->scenePos(), parentBefore.angle(),
                                                          parentBefore.scaleX(), mirrored, scenePos(), length,
                                                          target, ikReversed);
    DisplayInfo turned = parentBefore;
    turned.setAngle(parentAngle);
    ObjectGraphicsProxy* carrier = nullptr;
    // The root bone of a sub-entity is not turned itself: the carrier takes the turn, and the
    // whole sub-entity goes with it.
    if (parent->subEntityRootBone) {
        EntityInstance* owner = entityInstance();
        carrier = owner ? owner->subEntityProx() : nullptr;
        if (carrier)
            carrier->refreshToDisplayInfo(turned, true, nullptr, false, false, nullptr, nullptr);
    } else {
        parent->refreshToDisplayInfo(turned, true, nullptr, false, false, key, nullptr);
    }
    // scenePos() is read again here on purpose. A value taken before the parent's refresh would
    // aim from the old place.
    const double ownAngle = IkMath::twoBoneChildAngle(scenePos(), currentInfo.scaleX(), mirrored, target);
    DisplayInfo aimed = currentInfo;
    if (std::isfinite(ownAngle))
        aimed.setAngle(ownAngle);
    refreshToDisplayInfo(aimed, true, nullptr, false, false, key, nullptr);
    if (carrier && carrier->currentInfo != parentBefore)
        carrier->ikChanged = true;
    if (!carrier && parent->currentInfo != parentBefore)
        parent->ikChanged = true;
    // Marked only when the pose really differs, because the anchored variant records an undo just
    // for marked bones.
    if (currentInfo != ownBefore)
        ikChanged = true;
    KelvaneCanvasScene* canvas = canvasScene();
    if (refreshBox && canvas)
        canvas->refreshTransformBox(true);
}

// Pulls an anchored bone and its parent back to the anchor kept in the object's definition, then
// does the same down the hierarchy if asked. A bone that is not anchored is passed over, but its
// children are still visited.
void ObjectGraphicsProxy::doIkWithParent(bool recurse, bool commit, bool refreshBox, MainlineKey* key)
{
    Object* definition = object();
    if (definition && definition->anchored()) {
        ikMoved = true;
        if (!key) {
            EntityInstance* owner = entityInstance();
            key = owner ? owner->mainlineKey(false) : nullptr;
        }
        ObjectGraphicsProxy* parent = parentProxy(key, true);
        const QPointF anchor(definition->anchorX(), definition->anchorY());
        if (parent && finitePoint(anchor)) {
            // Here the bend side comes from the definition; a mouse drag derives it from the pose
            // through setIkReversal.
            ikReversed = definition->anchorReversed();
            doIkWithParent(anchor, 0, false, key);
        }
        if (commit) {
            if (ikChanged)
                createUndo(false);
            // The parent is recorded even if only the child changed, as the two poses form one
            // solution.
            if (parent && (ikChanged || parent->ikChanged))
                parent->createUndo(false);
        }
    }
    if (recurse) {
        // Children come after their parent's solution, so they start from its new pose. They are
        // told not to refresh the box, which is done once at the end.
        for (ObjectGraphicsProxy* child : childrenProxys(key)) {
            if (child != this)
                child->doIkWithParent(true, commit, false, key);
        }
    }
    KelvaneCanvasScene* canvas = canvasScene();
    if (refreshBox && canvas)
        canvas->refreshTransformBox(true);
}

// Reads the bend side from the present pose, so that a drag goes on bending the way the bones
// already do. A relative angle of 30 gives true and one of 330 gives false; a mirrored scaleX on
// one of the two bones swaps the result.
void ObjectGraphicsProxy::setIkReversal()
{
    if (forwardProxy) {
        forwardProxy->setIkReversal();
        return;
    }
    ObjectGraphicsProxy* parent = parentProxy(nullptr, true);
    if (!parent)
        return;
    const DisplayInfo relative = currentInfo.mapToParentInfo(parent->currentInfo);
    ikReversed = !(relative.angle() > 180.0);
    if (parent->currentInfo.scaleX() * currentInfo.scaleX() < 0.0)
        ikReversed = !ikReversed;
}

void ObjectGraphicsProxy::angleBoneTowardTarget(QPointF target)
{
    if (subEntityRootBone) {
        EntityInstance* owner = entityInstance();
        if (ObjectGraphicsProxy* carrier = owner ? owner->subEntityProx() : nullptr) {
            carrier->angleBoneTowardTarget(target);
            return;
        }
    }
    if (!finitePoint(target))
        return;
    setAngleTemporarily(IkMath::degrees(std::atan2(target.y() - pos().y(), target.x() - pos().x())));
}

// Poses the item and its children at once without recording undo. An angle that is not finite is
// dropped, since it would spread to the children.
void ObjectGraphicsProxy::setAngleTemporarily(double angle)
{
    if (!std::isfinite(angle))
        return;
    currentInfo.setAngle(angle);
    if (KelvaneSettings::rotationSnapping)
        angle = TransformMath::snapAngle(angle, parentCurrentInfo().angle());
    // A negative scaleX makes the bone point backwards along its axis. The half turn makes up for
    // that: an asked angle of 30 is stored as 210, and the tip still points to 30.
    if (currentInfo.scaleX() < 0)
        angle += 180.0;
    currentInfo.setAngle(angle);
    DisplayInfo aimed(pos().x(), pos().y(), angle, currentInfo.scaleX(), currentInfo.scaleY(), 0, 0.5,
                      currentInfo.alpha(), Qt::white, 200, 200);
    refreshToDisplayInfo(aimed, false, nullptr, true, false, nullptr, nullptr);
    for (ObjectGraphicsProxy* child : childrenProxys(nullptr))
        child->refresh(&aimed, nullptr, false, false, false, nullptr, 0.0, false, nullptr);
}

void ObjectGraphicsProxy::angleTowardTarget(QPointF target)
{
    if (!finitePoint(target))
        return;
    const double angle = IkMath::degrees(std::atan2(target.y() - pos().y(), target.x() - pos().x()));
    currentInfo.setAngle(angle);
    currentInfo.setScaleX(1);
    currentInfo.setScaleY(1);
    refreshToDisplayInfo(DisplayInfo(pos().x(), pos().y(), angle, 1, 1, 0.5, 0.5, currentInfo.alpha(), Qt::white,
                                     200, 200),
                         false, nullptr, true, false, nullptr, nullptr);
}

void ObjectGraphicsProxy::stretchAndAngleBoneTowardTarget(QPointF target)
{
    if (!finitePoint(target))
        return;
    const double angle = IkMath::degrees(std::atan2(target.y() - pos().y(), target.x() - pos().x()));
    // Only the length stretches: a target 300 away gives a scaleX of 1.5, while scaleY stays 1.
    const double scale = QLineF(pos(), target).length() / 200.0;
    currentInfo.setAngle(angle);
    currentInfo.setScaleX(scale);
    currentInfo.setScaleY(1);
    refreshToDisplayInfo(DisplayInfo(pos().x(), pos().y(), angle, scale, 1, 0, 0.5, currentInfo.alpha(), Qt::white,
                                     200, 200),
                         false, nullptr, true, false, nullptr, nullptr);
}

void ObjectGraphicsProxy::stretchBoxToTarget(QPointF target)
{
    if (!finitePoint(target))
        return;
    // A target left of or above the start gives negative scales, so the box opens in any direction
    // from its fixed corner. 50 to the left and 150 down gives -0.5 and 1.5.
    const double sx = (target.x() - pos().x()) / 100.0;
    const double sy = (target.y() - pos().y()) / 100.0;
    currentInfo.setScaleX(sx);
    currentInfo.setScaleY(sy);
    refreshToDisplayInfo(DisplayInfo(pos().x(), pos().y(), currentInfo.angle(), sx, sy, 0, 0, currentInfo.alpha(),
                                     Qt::white, 200, 200),
                         false, nullptr, true, false, nullptr, nullptr);
}

// The spawn preview is shaped by kind: bones stretch and aim, boxes stretch, points only aim.
// Other kinds do not react to the pointer.
void ObjectGraphicsProxy::performSpawningSpatialAction(QPointF point)
{
    if (isBone())
        stretchAndAngleBoneTowardTarget(point);
    else if (isBox())
        stretchBoxToTarget(point);
    else if (isPoint())
        angleTowardTarget(point);
}
