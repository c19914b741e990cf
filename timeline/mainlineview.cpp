/*
 * Draws the time ruler and turns mouse input on it into time changes, key drags and onion-skin
 * ranges. A press decides the gesture and records it in scrubbing, pressedKeyItem or
 * adjustingOnionBefore. Moves pass through mouseMoveEvent, which thins them out, to handleMove,
 * which acts on those fields. The release runs a leftover move, creates undo steps for dragged
 * keys and resets the gesture. timelineView supplies the zoom, the handle and the animation, and
 * is checked for null before use.
 */
#include "timeline/mainlineview.h"

#include <QGraphicsRectItem>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include "canvas/editorcontext.h"
#include "canvas/entityinstance.h"
#include "canvas/kelvanecanvasscene.h"
#include "model/animation.h"
#include "model/kelvanesettings.h"
#include "timeline/timelinehandle.h"
#include "timeline/timelinekeygraphicsproxy.h"
#include "timeline/timelinekeylayer.h"
#include "timeline/timelinemath.h"
#include "timeline/timelinerowaccess.h"
#include "timeline/timelineview.h"

MainlineView::MainlineView(QWidget* parent) : QGraphicsView(parent)
{
    setDragMode(RubberBandDrag);
    setBackgroundBrush(QBrush(QColor(30, 30, 30, 255)));
    setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    // Zero interval: the timer runs out on a later pass of the event loop, so moves already queued
    // behind a handled one can find it active.
    moveCoalesceTimer = new QTimer(this);
    moveCoalesceTimer->setSingleShot(true);
    moveCoalesceTimer->setInterval(0);
    // Restarted whenever a scrub step plays sound, so it runs out 200 ms after the last such step.
    scrubSoundTimer = new QTimer(this);
    scrubSoundTimer->setSingleShot(true);
    scrubSoundTimer->setInterval(200);
    connect(scrubSoundTimer, &QTimer::timeout, this, &MainlineView::everyTick);
}

MainlineView::~MainlineView()
{
    delete pendingMove;
}

EntityInstance* MainlineView::entityInstance() const
{
    return timelineView ? timelineView->entityInstance() : nullptr;
}

int MainlineView::roundToCoolValue(int v)
{
    return TimelineMath::roundToCoolValue(v);
}

int MainlineView::roundToCoolSnapValue(int v, int s)
{
    return TimelineMath::roundToCoolSnapValue(v, s);
}

// Ends the scrub sound once scrubbing pauses. During playback the sounds are left running, and
// playSound modes other than 2 start no scrub sound here.
void MainlineView::everyTick()
{
    if (!timelineView || timelineView->isPlaying() || KelvaneSettings::playSound != 2)
        return;
    Animation* animation = timelineView->animation();
    if (animation)
        animation->stopSounds();
}

void MainlineView::visibleRange(int* leftX, int* rightX) const
{
    *leftX = int(mapToScene(QPoint(0, 0)).x());
    *rightX = int(mapToScene(QPoint(viewport()->width(), viewport()->height())).x());
}

// Time between labels, taken as the time that 120 pixels cover and then rounded. If 1200 pixels
// span 3000 time units, the raw step is 3000 * 120 / 1200 = 300. With snapping on, the rounding
// also takes the snap interval into account.
int MainlineView::labelStep(int leftX, int rightX) const
{
    if (!timelineView)
        return 1;
    // A collapsed view spans no pixels: one pixel stands in for it.
    const int span = qMax(1, rightX - leftX);
    const int rawStep = int((timelineView->timeFromX(rightX) - timelineView->timeFromX(leftX)) * 120.0 / span);
    Animation* animation = timelineView->animation();
    int step;
    if (KelvaneSettings::snappingEnabled && animation)
        step = roundToCoolSnapValue(rawStep, TimelineMath::snapInterval(animation->snappingInterval()));
    else
        step = roundToCoolValue(rawStep);
    // The drawing code divides by the step and takes remainders with it, so it must not reach 0,
    // which a deep zoom could give as the raw value.
    return qMax(1, step);
}

int MainlineView::tickStep(int step) const
{
    Animation* animation = timelineView ? timelineView->animation() : nullptr;
    if (KelvaneSettings::snappingEnabled && animation)
        return TimelineMath::snapInterval(animation->snappingInterval());
    // Ten ticks to a label where the step divides evenly: 50 gives 5, 25 gives 2, and steps below
    // 10 fall back to 1.
    return step > 9 ? int(step / 10.0) : 1;
}

void MainlineView::drawBackground(QPainter* painter, const QRectF& rect)
{
    QGraphicsView::drawBackground(painter, rect);
    Animation* animation = timelineView ? timelineView->animation() : nullptr;
    if (!animation)
        return;
    const double zoom = timelineView->zoomFactor();
    const int length = qMax(0, animation->length());
    const int endX = int(length * zoom);
    int leftX, rightX;
    visibleRange(&leftX, &rightX);
    const int labels = labelStep(leftX, rightX);
    const int ticks = qMax(1, tickStep(labels));
    // Only what the repaint exposes is drawn: the steps come from the whole view.
    const int fromX = qMax(leftX, int(rect.left()) - 1);
    const int toX = qMin(rightX, int(rect.right()) + 1);
    painter->save();
    painter->setBrush(QColor(60, 60, 60, 255));
    painter->setPen(QPen(Qt::black));
    painter->drawRect(QRect(0, -7, endX, 7));
    painter->setPen(QPen(Qt::lightGray));
    painter->drawLine(0, -7, endX, -7);
    // Ticks start at the first one in view.
    for (qint64 t = qMax<qint64>(0, qint64(fromX / qMax(zoom, 1e-9)) / ticks * ticks); t < length; t += ticks) {
        // With zoom 0.5, a tick step of 20 and fromX 95, the loop starts at 190 / 20 * 20 = 180,
        // which is x 90 and skipped; 200 at x 100 is the first one drawn.
        const int x = int(t * zoom);
        if (x <= leftX || x < fromX)
            continue;
        const bool major = t != 0 && t % labels == 0;
        painter->setPen(QPen(major ? Qt::gray : Qt::darkGray));
        painter->drawLine(x, 0, x, major ? -21 : -12);
        if (x > toX)
            break;
    }
    painter->setPen(QPen(Qt::lightGray));
    painter->drawLine(endX, -28, endX, 100);
    painter->restore();
}

void MainlineView::drawForeground(QPainter* painter, const QRectF& rect)
{
    QGraphicsView::drawForeground(painter, rect);
    Animation* animation = timelineView ? timelineView->animation() : nullptr;
    int leftX, rightX;
    visibleRange(&leftX, &rightX);
    painter->save();
    if (animation) {
        const double zoom = timelineView->zoomFactor();
        const int length = qMax(0, animation->length());
        const int step = labelStep(leftX, rightX);
        const int interval = TimelineMath::snapInterval(animation->snappingInterval());
        // Frames per label when labels count frames: a step of 500 over an interval of 100 gives
        // 5, so the label for k = 3 reads 15 instead of 1500. The floor of 1 covers a step smaller
        // than the interval.
        const int frameStep = step / interval >= 1 ? step / interval : 1;
        const bool frames = KelvaneSettings::snappingEnabled && KelvaneSettings::useSnappingFramesAsUnits;
        const int fromX = qMax(leftX, int(rect.left()) - 1);
        const int toX = qMin(rightX, int(rect.right()) + 1);
        // A label's box spans x - 11 to x + 10. Starting 11 pixels early and testing both edges
        // keeps labels that are only partly exposed.
        for (qint64 k = qMax<qint64>(0, qint64((fromX - 11) / qMax(zoom, 1e-9)) / step); k * step < length; ++k) {
            const qint64 t = k * step;
            const int x = int(t * zoom);
            if (x + 10 < fromX)
                continue;
            if (x - 11 > toX)
                break;
            painter->setPen(Qt::NoPen);
            painter->setBrush(QColor(30, 30, 30, 200));
            painter->drawRect(QRect(x - 11, -27, 22, 10));
            painter->setPen(QPen(Qt::lightGray));
            painter->drawText(QRect(x - 10, -26, 20, 8), Qt::AlignCenter | Qt::TextDontClip,
                              QString::number(frames ? k * frameStep : t));
        }
    }
    if (KelvaneSettings::showTimelineRange && timelineView) {
        painter->setOpacity(0.5);
        const int xs = int(timelineView->xFromTime(KelvaneSettings::timelineRangeStart));
        const int xe = int(timelineView->xFromTime(KelvaneSettings::timelineRangeEnd));
        painter->setPen(QPen(QBrush(Qt::red), 3));
        painter->drawLine(xs, -26, xs, 0);
        painter->setPen(QPen(QBrush(Qt::green), 3));
        painter->drawLine(xe, -26, xe, 0);
        painter->setPen(Qt::NoPen);
        painter->setBrush(Qt::white);
        // A QRect built from two points includes both corners, so xe - 1 makes the band end just
        // before the green line's position.
        painter->drawRect(QRect(QPoint(xs, -26), QPoint(xe - 1, 1)));
    }
    painter->restore();
}

void MainlineView::updateOnionIndicators()
{
    EntityInstance* instance = entityInstance();
    if (!instance || !timelineView || !onionBeforeBar || !onionAfterBar)
        return;
    const int t = instance->currentTime(false);
    // A difference of two positions, so a fixed offset in xFromTime drops out. The bar runs from
    // -wBefore to 0 in its own coordinates, with the red strongest at 0.
    const double wBefore = timelineView->xFromTime(t) - timelineView->xFromTime(t - instance->onionBefore);
    QLinearGradient before(-wBefore, 0, 0, 0);
    before.setColorAt(0, QColor(255, 0, 0, 0));
    before.setColorAt(1, QColor(255, 0, 0, 153));
    onionBeforeBar->setBrush(before);
    onionBeforeBar->setRect(-wBefore, -13, wBefore, 10);
    const double wAfter = timelineView->xFromTime(t + instance->onionAfter) - timelineView->xFromTime(t);
    QLinearGradient after(0, 0, wAfter, 0);
    after.setColorAt(0, QColor(0, 255, 0, 153));
    after.setColorAt(1, QColor(0, 255, 0, 0));
    onionAfterBar->setBrush(after);
    onionAfterBar->setRect(0, -13, wAfter, 10);
}

// Clamped at the current time so that a range cannot turn negative. With the current time at 400,
// dragging the before side to 250 gives onionBefore 150, while dragging it to 500 gives min(500,
// 400) = 400 and so 0.
void MainlineView::setOnionToX(bool before, double x)
{
    adjustingOnionBefore = before;
    EntityInstance* instance = entityInstance();
    if (!instance || !timelineView)
        return;
    const int c = instance->currentTime(false);
    const int tx = timelineView->timeFromX(x);
    if (before)
        instance->onionBefore = c - qMin(tx, c);
    else
        instance->onionAfter = qMax(tx, c) - c;
    KelvaneSettings::lastUpdateTime = KelvaneSettings::updateStamp();
    instance->refresh(false, false, false, true, KelvaneSettings::lastUpdateTime, false,
                      EntityInstance::identityInfo(), nullptr, 0.0, false, nullptr);
    updateOnionIndicators();
}

// Passes on lastUpdateTime as it stands, so callers take a fresh stamp first.
void MainlineView::setTime(int time)
{
    EntityInstance* instance = entityInstance();
    if (!instance)
        return;
    instance->setCurrentTime(time, false, false, false, true, KelvaneSettings::lastUpdateTime,
                             EntityInstance::identityInfo(), nullptr, 0.0);
}

void MainlineView::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->pos();
    QGraphicsItem* item = TimelineKeyLayer::itemAt(this, p);
    const bool bar = item && (item == onionBeforeBar || item == onionAfterBar);
    if (event->buttons() == Qt::LeftButton) {
        const QPointF scenePos = mapToScene(p);
        if (!item || bar) {
            // Above the ruler's lower strip a press starts scrubbing, or with Alt a rubber band
            // selection.
            if (scenePos.y() < -7) {
                if (event->modifiers() & Qt::AltModifier) {
                    setDragMode(RubberBandDrag);
                    QGraphicsView::mousePressEvent(event);
                } else {
                    scrubbing = true;
                }
            } else {
                QGraphicsView::mousePressEvent(event);
            }
        } else {
            QGraphicsView::mousePressEvent(event);
            if (item->type() == TimelineKeyGraphicsProxy::Type) {
                // A rubber band must not start while a key is being dragged. keysDragged stays
                // false until a move arrives, so a mere click creates no undo step on release.
                setDragMode(NoDrag);
                keysDragged = false;
                pressedKeyItem = item;
            }
        }
        const bool cursorOrEmpty = !item || bar || item->type() == TimelineHandle::Type;
        if (cursorOrEmpty && scrubbing && timelineView) {
            const int right = int(sceneRect().right());
            // Keeps the handle within the scene; the inner qMax stops the upper bound from falling
            // below 0, as qBound needs ordered limits.
            const int x = qBound(0, int(scenePos.x()), qMax(0, right));
            timelineView->handle()->setPos(x, -12);
            QGraphicsView::mousePressEvent(event);
            pressedKeyItem = nullptr;
            int t = timelineView->timeFromX(timelineView->handle()->x());
            EntityInstance* instance = entityInstance();
            if (!instance || t == instance->currentTime(false))
                return;
            KelvaneSettings::lastUpdateTime = KelvaneSettings::updateStamp();
            Animation* animation = timelineView->animation();
            if (KelvaneSettings::snappingEnabled && animation)
                t = TimelineMath::nearestGridTime(t, animation->snappingInterval());
            setTime(t);
            timelineView->setHandleToTime();
        }
        return;
    }
    if (event->buttons() == Qt::RightButton) {
        event->accept();
        if (p.y() <= 12) {
            EntityInstance* instance = entityInstance();
            if (instance && timelineView) {
                const double x = mapToScene(p).x();
                setOnionToX(timelineView->timeFromX(x) <= instance->currentTime(false), x);
            }
        }
        QGraphicsView::mousePressEvent(event);
        return;
    }
    QGraphicsView::mousePressEvent(event);
}

// Limits how often moves are acted on. The first is handled at once and starts the timer; while it
// is active, each later one only replaces pendingMove, which mouseReleaseEvent runs. Qt's event
// lives only for this call, hence the copy.
void MainlineView::mouseMoveEvent(QMouseEvent* event)
{
    if (moveCoalesceTimer->isActive()) {
        delete pendingMove;
        pendingMove = new QMouseEvent(event->type(), event->localPos(), event->windowPos(), event->screenPos(),
                                      event->button(), event->buttons(), event->modifiers());
        return;
    }
    handleMove(event);
    // Older than the move just handled, so it must not run at release.
    delete pendingMove;
    pendingMove = nullptr;
    moveCoalesceTimer->start();
}

void MainlineView::handleMove(QMouseEvent* event)
{
    Animation* animation = timelineView ? timelineView->animation() : nullptr;
    const QPointF scenePos = mapToScene(event->pos());
    if (event->buttons() == Qt::LeftButton && animation) {
        if (scrubbing && !pressedKeyItem) {
            TimelineHandle* handle = timelineView->handle();
            handle->setPos(timelineView->xFromTime(timelineView->timeFromX(scenePos.x())), -12);
            int t = timelineView->timeFromX(handle->x());
            if (KelvaneSettings::snappingEnabled) {
                t = TimelineMath::nearestGridTime(t, animation->snappingInterval());
                handle->setPos(timelineView->xFromTime(t), -12);
            }
            EntityInstance* instance = entityInstance();
            // Several pixels can map to one time, above all with snapping; only a real change
            // refreshes and sounds.
            if (instance && instance->currentTime(false) != t) {
                KelvaneSettings::lastUpdateTime = KelvaneSettings::updateStamp();
                setTime(t);
                if (KelvaneSettings::playSound == 2) {
                    animation->scrubSound(t, 0);
                    scrubSoundTimer->start();
                }
            }
            timelineView->setWindowTitle();
        } else {
            timelineView->refreshCanvas();
            timelineView->updateViews();
            timelineView->setWindowTitle();
        }
    }
    // The side was fixed earlier, so a drag across the current time leaves that range at 0 and
    // does not switch to the other side.
    if (event->buttons() == Qt::RightButton && animation)
        setOnionToX(adjustingOnionBefore, scenePos.x());
    if (pressedKeyItem) {
        keysDragged = true;
        QGraphicsView::mouseMoveEvent(event);
    } else if (event->buttons() == Qt::LeftButton && event->modifiers() == Qt::AltModifier) {
        QGraphicsView::mouseMoveEvent(event);
    }
}

void MainlineView::mouseReleaseEvent(QMouseEvent* event)
{
    // The last stored move runs before the release, so that dragged keys and the scrubbed time
    // take in the newest mouse position before undo steps are built.
    if (pendingMove) {
        moveCoalesceTimer->stop();
        QMouseEvent* move = pendingMove;
        pendingMove = nullptr;
        handleMove(move);
        delete move;
    }
    QGraphicsView::mouseReleaseEvent(event);
    if (pressedKeyItem && keysDragged && timelineView)
        timelineView->createUndosFromSelectedItems();
    pressedKeyItem = nullptr;
    keysDragged = false;
    // scrubbing is read here and cleared only afterwards, so this refresh is left out at the end
    // of a scrub.
    if (!scrubbing && EditorContext::mainScene)
        EditorContext::mainScene->refresh(true, false, false, false);
    scrubbing = false;
    setDragMode(NoDrag);
    if (timelineView)
        timelineView->rowAccess()->selectAllChildrenRecursive();
}

void MainlineView::mouseDoubleClickEvent(QMouseEvent* event)
{
    QGraphicsView::mouseDoubleClickEvent(event);
    EntityInstance* instance = entityInstance();
    if (!instance || !timelineView)
        return;
    // items() lists the topmost item first, so the upper of two overlapping keys wins.
    for (QGraphicsItem* item : items(event->pos())) {
        if (item->type() == TimelineKeyGraphicsProxy::Type) {
            KelvaneSettings::lastUpdateTime = KelvaneSettings::updateStamp();
            setTime(static_cast<TimelineKeyGraphicsProxy*>(item)->currentTime());
            break;
        }
    }
    timelineView->setHandleToTime();
}

void MainlineView::wheelEvent(QWheelEvent* event)
{
    if (timelineView)
        timelineView->handleWheel(event);
}
