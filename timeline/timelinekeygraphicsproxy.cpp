/*
 * Draws a key and turns a mouse drag into a proposed time for it. Two times are kept apart:
 * keyTime is the key's settled time, dragTime the time its item currently stands at, and a drag
 * changes only dragTime. Placement by code goes through timeKept() with positioned switched off,
 * so itemChange() lets it pass; mouse moves run with positioned on, so itemChange() converts x to
 * a time, asks moveAllowed() and may refuse. Much else, such as menus, curve editing and
 * selection, is handed to the view's rowAccess().
 */
#include "timeline/timelinekeygraphicsproxy.h"

#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include <climits>
#include <cmath>

#include "canvas/entityinstance.h"
#include "model/animation.h"
#include "model/object.h"
#include "model/objecttype.h"
#include "model/kelvanesettings.h"
#include "model/timeline.h"
#include "timeline/curvefloater.h"
#include "timeline/timelinegraphicsproxy.h"
#include "timeline/timelineitemsteps.h"
#include "timeline/timelinemath.h"
#include "timeline/timelinerowaccess.h"
#include "timeline/timelineview.h"
#include "model/wavvisualizer.h"
#include "variables/valline.h"

TimelineKeyGraphicsProxy::TimelineKeyGraphicsProxy(TimelineView* view) : QGraphicsRectItem(-4, -22, 8, 20), view(view)
{
    // Without ItemSendsGeometryChanges, Qt would not report position changes to itemChange(), and
    // drags would be neither snapped nor refused.
    setFlags(ItemIsMovable | ItemIsSelectable | ItemSendsGeometryChanges);
    setZValue(2000);
    // The view's brush and pen are shared by every key, not copied for each.
    if (view) {
        setBrush(view->keyBrush);
        setPen(view->keyPen);
    } else {
        setBrush(QBrush(Qt::gray));
    }
    // The time tip is made in the hover handlers, which Qt calls only when hover events are
    // accepted.
    setAcceptHoverEvents(true);
}

TimelineKeyGraphicsProxy::~TimelineKeyGraphicsProxy()
{
    // The view and its curve floater hold bare pointers to key items. Those checked here are
    // cleared when they name this item, so they do not dangle after it is deleted.
    if (view && view->menuKeyItem == this) {
        view->menuKeyItem = nullptr;
        view->hideCurveFloater();
    }
    if (view && view->pressedKeyItem == this)
        view->pressedKeyItem = nullptr;
    if (view && view->curveFloater && view->curveFloater->sourceItem == this)
        view->curveFloater->sourceItem = nullptr;
}

QRectF TimelineKeyGraphicsProxy::boundingRect() const
{
    TimelineItemSteps::addKeyLookedAt();
    return QGraphicsRectItem::boundingRect();
}

Object* TimelineKeyGraphicsProxy::soundObject() const
{
    const Address* address = lineAddress();
    if (!address)
        return nullptr;
    // A row without an address, and the lines of the animation or of a timeline itself, have no
    // sound box even when the timeline belongs to a sound.
    if (address->kind() == Address::AnimationLineKind || address->kind() == Address::TimelineLineKind)
        return nullptr;
    Timeline* line = timeline();
    Object* object = line ? line->object() : nullptr;
    return object && object->objectType() == SoundObjectType ? object : nullptr;
}

void TimelineKeyGraphicsProxy::setCurrentTime(int t, int y, int width, TimelineGraphicsProxy* row)
{
    // Placed in one move: each move of an item is told to it and to its scene.
    positioned = false;
    // setPos() calls itemChange() before it returns. With positioned still on, the placement would
    // be handled like a drag: snapped, possibly refused, and dragTime overwritten.
    setPos(timeKept(t), y);
    positioned = true;
    this->row = row;
    if (!soundObject())
        setRect(-1, -20, width + 1, 20);
    if (!toolTip().isEmpty())
        setTimeTip();
}

// Moves the item in x only. The former value of positioned is put back, not simply true, so a
// caller that had already switched it off keeps it off.
void TimelineKeyGraphicsProxy::setCurrentTime(int t)
{
    const double x = timeKept(t);
    const bool wasPositioned = positioned;
    positioned = false;
    setX(x);
    positioned = wasPositioned;
}

double TimelineKeyGraphicsProxy::timeKept(int t)
{
    Animation* animation = view ? view->animation() : nullptr;
    // With a length of 1000, a t of 1200 becomes 1000 and -5 becomes 0; qMax() keeps the bounds in
    // order should the length be negative. Both times are then set alike, so oldNewTime() shows no
    // pending move.
    keyTime = animation ? qBound(0, t, qMax(0, animation->length())) : t;
    dragTime = keyTime;
    return view ? view->xFromTime(keyTime) : keyTime;
}

Timeline* TimelineKeyGraphicsProxy::timeline() const
{
    Address* address = lineAddress();
    return address ? address->timeline() : nullptr;
}

// Looks the key up by keyTime, so during a drag it still finds the key at its settled time, not at
// the place the item is shown.
TimelineKey* TimelineKeyGraphicsProxy::key() const
{
    Timeline* line = timeline();
    return line ? line->actualKeyFromTime(keyTime, false, true) : nullptr;
}

TimelineKeyGraphicsProxy* TimelineKeyGraphicsProxy::mainProx() const
{
    if (!view)
        return nullptr;
    return view->rowAccess()->mainlineKeyItemFor(const_cast<TimelineKeyGraphicsProxy*>(this));
}

void TimelineKeyGraphicsProxy::changeTweenInfoCommand(TweenInfo curve)
{
    if (view)
        view->rowAccess()->changeTweenInfoCommand(this, curve);
}

int TimelineKeyGraphicsProxy::dragTimeFromX(double x) const
{
    // With a snap size of 100, an x that stands for 340 gives 300, and one that stands for 350
    // gives 400.
    int time = view ? view->timeFromX(x) : int(x);
    if (view && view->snappingEnabled())
        time = TimelineMath::nearestGridTime(time, view->snapSize());
    return time;
}

// The offset counts from keyTime, not from the last drag position: a key at 200 dragged to 350 in
// several moves is judged by 150 at the end, however it got there.
bool TimelineKeyGraphicsProxy::moveAllowed(int offset, int length)
{
    Address* address = lineAddress();
    if (!address)
        return true; // a mainline key dropped on another replaces it
    if (row)
        return row->keysMayMove(this, offset, length);
    // Without a row: judged against the key's own line alone.
    const int target = qBound(0, keyTime + offset, qMax(0, length));
    if (address->kind() == Address::AnimationLineKind || address->kind() == Address::TimelineLineKind) {
        const ValLine* line = address->valLine();
        return !line || line->indexFromExactTime(target) < 0;
    }
    Timeline* line = timeline();
    return !line || !line->actualKeyFromTime(target, true, true);
}

void TimelineKeyGraphicsProxy::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    if (!view) {
        QGraphicsRectItem::paint(painter, option, widget);
        return;
    }
    EntityInstance* instance = view->entityInstance();
    const bool atCursor = (instance ? instance->currentTime(false) : -1) == dragTime;
    if (isSelected())
        setBrush(atCursor ? view->selectedCursorKeyBrush : view->selectedKeyBrush);
    else
        setBrush(atCursor ? view->cursorKeyBrush : view->keyBrush);
    // hasCursorPen remembers which pen is set, so the pen is changed only when the cursor reaches
    // or leaves the key, not on each paint.
    if (atCursor && !hasCursorPen) {
        setPen(view->cursorKeyPen);
        hasCursorPen = true;
    } else if (!atCursor && hasCursorPen) {
        setPen(view->keyPen);
        hasCursorPen = false;
    }
    const Object* sound = soundObject();
    if (sound) {
        // The sound's box: as long as the sound plays (at least a key's width,
        // so a sound without samples can still be taken), as tall as its row.
        const double length = view->xFromTime(int(qMin<qint64>(sound->waveform().lengthMs(), INT_MAX)));
        // The box stops 10 short of the scene's right edge: in a scene 1000 wide, a sound 200 long
        // at x 900 gets 90. At x 990 nothing would be left, so the minimum of 5 applies.
        const double width = qMax(5.0, qMin(length, view->sceneRect().width() - 10 - x()));
        const double height = row ? row->height(false) : 20;
        if (width != rect().width() || height != rect().height())
            setRect(0, rect().top(), width, height);
    }
    // A fresh option carries no selected state, so Qt does not draw its dashed selection frame;
    // selection shows through the brush alone. The exposed area is passed on.
    QStyleOptionGraphicsItem plain;
    plain.exposedRect = option->exposedRect;
    QGraphicsRectItem::paint(painter, &plain, widget);
    if (sound) {
        const QRectF box = rect();
        // The part of the box inside the viewport, in item coordinates. paintWav() gets it beside
        // the full box, so a long sound need not be drawn where it is scrolled out of sight.
        const QRectF visible =
            mapFromScene(view->mapToScene(view->viewport()->rect()).boundingRect()).boundingRect();
        sound->waveform().paintWav(*painter, box.intersected(visible), box);
    }
}

QVariant TimelineKeyGraphicsProxy::itemChange(GraphicsItemChange change, const QVariant& value)
{
    // Qt asks before the move, and the point returned here is the one the item takes.
    if (change == ItemPositionChange && positioned && view) {
        const QPointF proposed = value.toPointF();
        Animation* animation = view->animation();
        const int candidate = dragTimeFromX(proposed.x());
        if (!animation)
            return proposed;
        // A move that puts a key of this row onto one that stays, or two
        // moving keys onto one time, is refused; the item then keeps its last
        // accepted place and time.
        if (candidate != keyTime && !moveAllowed(candidate - keyTime, animation->length()))
            return pos();
        dragTime = candidate;
        // The x is worked out again from the accepted time, so the item stands exactly on it, and
        // the old y is kept so that a drag cannot leave the row.
        return QPointF(view->xFromTime(dragTime), pos().y());
    }
    // The base class runs first, then the selection spreads to child rows. Setting
    // selectingFromRow holds this back, so that a selection made by a row does not start another
    // spread.
    if (change == ItemSelectedHasChanged && value.toBool() && !selectingFromRow && view) {
        QVariant result = QGraphicsRectItem::itemChange(change, value);
        view->rowAccess()->selectAllChildrenRecursive();
        return result;
    }
    return QGraphicsRectItem::itemChange(change, value);
}

void TimelineKeyGraphicsProxy::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    positioned = true;
    QGraphicsRectItem::mousePressEvent(event);
    // A press counts as a click until a move event clears this flag; mouseReleaseEvent() binds the
    // curve floater only if it is still set.
    clicked = true;
    // The selection that moves may have changed with the press.
    if (row)
        row->forgetMoveVerdicts();
    if (event->button() == Qt::RightButton && view)
        view->rowAccess()->showMenu(this, event->scenePos());
}

void TimelineKeyGraphicsProxy::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    QGraphicsRectItem::mouseMoveEvent(event);
    clicked = false;
}

void TimelineKeyGraphicsProxy::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    QGraphicsRectItem::mouseReleaseEvent(event);
    if (clicked && view)
        view->rowAccess()->bindCurveFloater(this);
}

void TimelineKeyGraphicsProxy::setTimeTip()
{
    const QString tip = QStringLiteral(" time: ") + QString::number(keyTime);
    if (toolTip() != tip)
        setToolTip(tip);
}

void TimelineKeyGraphicsProxy::hoverEnterEvent(QGraphicsSceneHoverEvent* event)
{
    setTimeTip();
    QGraphicsRectItem::hoverEnterEvent(event);
}

void TimelineKeyGraphicsProxy::hoverMoveEvent(QGraphicsSceneHoverEvent* event)
{
    setTimeTip();
    QGraphicsRectItem::hoverMoveEvent(event);
    // Once a click has bound the floater to this key, moving the mouse over the key sends the key
    // to the curve editor; other keys leave it alone.
    if (view && row && view->rowAccess()->curveFloaterBoundTo(this))
        view->rowAccess()->setCurveEditorToKey(this);
}
