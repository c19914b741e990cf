/*
 * Shows one animation as rows of keys and turns mouse work on them into undo steps. A refresh goes
 * through beginRefresh, the rebuilding of the rows, fitSceneToRows, the laying out of the keys and
 * endRefresh, either in one go by refreshToEntityInstance or in timed slices by refreshStep. Both
 * work on the same row tree, zoom and step fields, so a whole refresh cancels one in slices.
 * Scrolling and resizing ask for the key items around the visible part. The zoom turns times into
 * scene x, and the handle's x is read back as the current time. Press, move and release together
 * record a drag.
 */
#include "timeline/timelineview.h"

#include <QElapsedTimer>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QUndoStack>
#include <QWheelEvent>

#include <algorithm>
#include <climits>
#include <cmath>

#include "canvas/editorcontext.h"
#include "canvas/entityinstance.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/objectgraphicsproxy.h"
#include "canvas/objectselectioncommand.h"
#include "canvas/topz.h"
#include "document/commands/keys/deletetimelinekeycommand.h"
#include "document/commands/refreshtimelinecommand.h"
#include "document/commands/undomacroguard.h"
#include "document/commands/variables/editvaluelineholdercommand.h"
#include "document/kelxdata.h"
#include "document/sharedfunctions.h"
#include "model/animation.h"
#include "model/kelvanesettings.h"
#include "model/mainlinekey.h"
#include "model/timeline.h"
#include "model/timelinekey.h"
#include "variables/valkey.h"
#include "variables/valline.h"
#include "variables/valuelineholder.h"
#include "timeline/animationpropertiesdialog.h"
#include "timeline/applylipsyncdialog.h"
#include "timeline/curvefloater.h"
#include "timeline/keypaste.h"
#include "timeline/keyselectioncommand.h"
#include "timeline/mainlineview.h"
#include "timeline/timelinedockwidget.h"
#include "timeline/timelinehandle.h"
#include "timeline/timelinekeygraphicsproxy.h"
#include "timeline/timelinekeylayer.h"
#include "timeline/timelinelabelview.h"
#include "timeline/timelinemath.h"
#include "timeline/timelinerowaccess.h"
#include "timeline/timelineviewtimelinerect.h"

TimelineView::TimelineView(QWidget* parent)
    : QGraphicsView(parent),
      keyPen(QBrush(Qt::black), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin),
      cursorKeyPen(QBrush(QColor(255, 100, 100)), 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin),
      keyBrush(QColor(210, 210, 210)),
      cursorKeyBrush(QColor(255, 180, 180)),
      selectedKeyBrush(COLOR_SELECTION),
      selectedCursorKeyBrush(QColor(255, qMax(0, COLOR_SELECTION.green() - 30), qMax(0, COLOR_SELECTION.blue() - 30)))
{
    // The scene has to exist before the floater is added to it below. It is the view's child, yet
    // the destructor deletes it by hand, because child objects would otherwise go after the
    // members, rootRow among them.
    setScene(new QGraphicsScene(this));
    // Rows span the whole width: a BSP index files each in a share of all its
    // cells, which grows faster than the rows. A linear index stays linear.
    scene()->setItemIndexMethod(QGraphicsScene::NoIndex);
    setDragMode(RubberBandDrag);
    setTransformationAnchor(AnchorUnderMouse);
    setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    setBackgroundBrush(QBrush(QColor(30, 30, 30)));
    timeHandle = new TimelineHandle(this);
    timeHandle->setVisible(true);
    timeHandle->setPos(0, -22);
    rows = new TimelineRowAccess(this);
    rootRow.setChildrenExpanded(true);
    curveFloater = new CurveFloater(this, QPoint(100, 100));
    curveFloater->resize(48, 24);
    curveFloaterItem = scene()->addWidget(curveFloater);
    curveFloaterItem->setZValue(TopZ);
    curveFloater->hostProxy = curveFloaterItem;
    // Rows outside the visible span may still lack key items, so each vertical scroll asks for
    // those that have come into range.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &TimelineView::makeKeyItemsInView);
}

TimelineView::~TimelineView()
{
    // The retired scenes go first, while the view is still whole: the loop below cuts the link to
    // the view only for key items of the present scene.
    finishRetiring();
    // The key items go while the view is taken apart: they must not call back into it.
    for (QGraphicsItem* item : scene()->items())
        if (item->type() == TimelineKeyGraphicsProxy::Type)
            static_cast<TimelineKeyGraphicsProxy*>(item)->view = nullptr;
    menuKeyItem = nullptr;
    pressedKeyItem = nullptr;
    delete rows;
    rows = nullptr;
    // A handle that sits in the scene is deleted with it. Only one that is in no scene has to be
    // deleted here, and doing it for both would free it twice.
    if (timeHandle && !timeHandle->scene())
        delete timeHandle;
    timeHandle = nullptr;
    // The scene goes before the rows: it deletes all their items in one sweep, where
    // the rows would take them out one at a time, each a search of the scene's lists.
    delete scene();
}

TimelineRowAccess* TimelineView::rowAccess() const
{
    return rows;
}

Animation* TimelineView::animation() const
{
    EntityInstance* instance = entityInstance();
    return instance ? instance->animation() : nullptr;
}

EntityInstance* TimelineView::entityInstance() const
{
    KelvaneCanvasScene* scene = canvasScene();
    return scene ? scene->entityInstance(-1) : nullptr;
}

KelvaneCanvasScene* TimelineView::canvasScene() const
{
    return EditorContext::mainScene;
}

KelxData* TimelineView::kelxData() const
{
    KelvaneCanvasScene* scene = canvasScene();
    return scene ? scene->model() : nullptr;
}

// The dock is looked for exactly two levels up: the view's parent is a form, and that form's
// parent must be the dock. In another nesting the cast gives null, and the callers here then do
// without it.
TimelineDockWidget* TimelineView::dockWidget() const
{
    QWidget* form = parentWidget();
    return form ? qobject_cast<TimelineDockWidget*>(form->parentWidget()) : nullptr;
}

bool TimelineView::isPlaying() const
{
    TimelineDockWidget* dock = dockWidget();
    return dock ? dock->isPlaying() : false;
}

bool TimelineView::snappingEnabled() const
{
    return KelvaneSettings::snappingEnabled;
}

double TimelineView::snapSize() const
{
    Animation* shown = animation();
    return shown ? double(TimelineMath::snapInterval(shown->snappingInterval())) : 100.0;
}

double TimelineView::xFromTime(int t) const
{
    return t * zoom;
}

// The length is kept at zero or more because -1 is the value passed when there is no animation,
// and a negative length must not be mistaken for it.
int TimelineView::timeFromX(double x) const
{
    Animation* shown = animation();
    return TimelineMath::timeFromX(x, zoom, shown ? qMax(0, shown->length()) : -1);
}

int TimelineView::handleTime() const
{
    return timeFromX(timeHandle->x());
}

// The ten pixels held back match the ten that fitSceneToRows adds to the scene width. With a
// viewport 810 wide and a length of 1000 the zoom is 0.8, and the scene becomes 1000 * 0.8 + 10 =
// 810 wide, so it just fits without sideways scrolling.
double TimelineView::fitZoom(int length) const
{
    // A collapsed view or an empty animation has nothing to fit.
    if (length <= 0)
        return 0.0001;
    return (viewport()->width() - 10) / double(length);
}

// Takes a plain zoom, floored at 0.0001, or exactly -1 to fit the animation at once. Zero leaves
// the floor value in place, and the next beginRefresh with an animation raises that to the fit,
// which is how callers ask for a reset. Infinite or NaN input leaves the zoom as it was. Nothing
// is laid out here, so the keys move with the next refresh.
void TimelineView::setZoomFactor(double f)
{
    if (!std::isfinite(f))
        return;
    zoom = qMax(0.0001, f);
    Animation* shown = animation();
    if (f == -1 && shown)
        zoom = qMax(zoom, fitZoom(shown->length()));
}

void TimelineView::setEntityInstance(EntityInstance* inst)
{
    Q_UNUSED(inst);
    refreshToEntityInstance();
    setZoomFactor(0);
}

// Starts a refresh that refreshStep has to carry on until it answers false. Without an animation
// there is nothing to step through, so the zoom reset is done at once and no stage is entered.
void TimelineView::beginRefreshInSlices(bool thenResetZoom)
{
    resetSteps();
    Animation* shown = beginRefresh(nullptr);
    if (!shown) {
        if (thenResetZoom)
            setZoomFactor(0);
        return;
    }
    // Set after resetSteps, which clears this flag along with the rest of the step state.
    stepResetZoom = thenResetZoom;
    // Rows made but not yet laid out lie on one another: the views paint once they are in place.
    holdPaints(true);
    rows->beginRebuild(shown);
    stepStage = SteppingRows;
}

// Paints are released only if a stage was under way, which pairs this with the hold in
// beginRefreshInSlices. The pending zoom reset is wiped too, so a caller that still wants it must
// copy stepResetZoom first, as refreshToEntityInstance and refreshStep do.
void TimelineView::resetSteps()
{
    if (stepStage != NotStepping)
        holdPaints(false);
    stepStage = NotStepping;
    stepNext = 0;
    stepChildTop = 0;
    stepTotalHeight = 0;
    stepResized = false;
    stepResetZoom = false;
    stepChildren.clear();
}

void TimelineView::dropSteppedRefresh()
{
    resetSteps();
}

// Swaps in an empty scene instead of taking the row items out one by one, and leaves the old scene
// to be deleted bit by bit from a timer. The time handle and the curve floater outlive the rows
// and move to the new scene.
void TimelineView::dropRowItems()
{
    // The rows must let go of their items before the old scene is retired, and so must the two key
    // item pointers below, or they would point at items the timer deletes later.
    rootRow.forgetGraphicsItems();
    menuKeyItem = nullptr;
    pressedKeyItem = nullptr;
    QGraphicsScene* old = scene();
    auto* fresh = new QGraphicsScene(this);
    fresh->setItemIndexMethod(QGraphicsScene::NoIndex);
    for (QGraphicsItem* item : {static_cast<QGraphicsItem*>(timeHandle), static_cast<QGraphicsItem*>(curveFloaterItem)}) {
        if (item && item->scene() == old) {
            // removeItem hands ownership back, so the item survives the old scene's deletion and
            // belongs to the new one after addItem.
            old->removeItem(item);
            fresh->addItem(item);
        }
    }
    setScene(fresh);
    // The mainline view is moved over only if it was showing this same scene, which it would
    // otherwise keep showing while its items are deleted.
    if (mainlineView && mainlineView->scene() == old)
        mainlineView->setScene(fresh);
    retireScene(old);
    if (labelView)
        labelView->scene()->clear();
}

// Queues a scene for deletion. Its key items are listed so that they can go in small batches
// first; everything else in the scene goes with it in finishRetiring. Several scenes may wait at
// once, and their keys share one list.
void TimelineView::retireScene(QGraphicsScene* old)
{
    retiringScenes.append(old);
    for (QGraphicsItem* item : old->items(Qt::SortOrder(-1)))
        if (item->type() == TimelineKeyGraphicsProxy::Type)
            retiringKeys.append(item);
    std::sort(retiringKeys.begin(), retiringKeys.end());
    if (!retireTimer) {
        retireTimer = new QTimer(this);
        // An interval of zero fires whenever the event loop has dealt with its waiting events, so
        // input is still handled between two batches.
        retireTimer->setInterval(0);
        connect(retireTimer, &QTimer::timeout, this, &TimelineView::retireStep);
    }
    retireTimer->start();
}

void TimelineView::retireStep()
{
    QElapsedTimer slice;
    slice.start();
    // The clock is read after each batch of 256 rather than after each key. With 600 keys the
    // batches are 256, 256 and 88. Returning when the time is up leaves the timer running, so the
    // next tick goes on from the end of the list, where takeLast moves no other entry.
    while (!retiringKeys.isEmpty()) {
        for (int i = 0; i < 256 && !retiringKeys.isEmpty(); ++i)
            delete retiringKeys.takeLast();
        if (slice.hasExpired(STEP_MILLISECONDS))
            return;
    }
    finishRetiring();
}

// Ends the retiring at once, whether the keys are used up or not. Keys still listed are not
// deleted one by one: they belong to the retired scenes and go with them, so the list has to be
// emptied and not deleted as well.
void TimelineView::finishRetiring()
{
    if (retireTimer)
        retireTimer->stop();
    retiringKeys.clear();
    qDeleteAll(retiringScenes);
    retiringScenes.clear();
}

// Does one slice of work and answers whether more is left. The rows are made first, then laid out
// child by child; the clock is checked between groups of ROWS_PER_CHECK, so a slice can overrun by
// one group. The last slice runs endRefresh and answers false.
bool TimelineView::refreshStep()
{
    if (stepStage == NotStepping)
        return false;
    // The document changed under the slices: the rest at once, for what it holds now.
    if (animation() != shownAnimation) {
        // stepResetZoom is still set at this point, so the whole refresh picks it up and resets
        // the zoom at its end.
        refreshToEntityInstance();
        return false;
    }
    QElapsedTimer slice;
    slice.start();
    while (!slice.hasExpired(STEP_MILLISECONDS)) {
        if (stepStage == SteppingRows) {
            if (!rows->rebuildStep(ROWS_PER_CHECK))
                startSteppedLayout();
            continue;
        }
        if (stepNext < stepChildren.size()) {
            for (int end = qMin(stepChildren.size(), stepNext + ROWS_PER_CHECK); stepNext < end; ++stepNext) {
                TimelineGraphicsProxy* child = stepChildren.at(stepNext);
                // Children are stacked: each starts where the one before it ended, with that one's
                // own shown children counted in. With the first top at 0 and heights of 20 and 60,
                // the three tops are 0, 20 and 80.
                child->updateKeys(child->keyTimes(), this, stepChildTop, rootRow.rowIndent() + 8, 1);
                stepChildTop += child->height(true);
            }
            continue;
        }
        // A new size meanwhile that moves the keys or stretches the bands: laid out again, in slices too.
        if (stepResized) {
            stepResized = false;
            if (!fitsLayout()) {
                startSteppedLayout();
                continue;
            }
        }
        // Both values are copied because resetSteps clears them. It has to run before endRefresh:
        // makeKeyItemsInView does nothing while a stage is set, and the views cannot paint until
        // the hold is released.
        const bool resetZoom = stepResetZoom;
        const int totalHeight = stepTotalHeight;
        resetSteps();
        endRefresh(totalHeight);
        if (resetZoom)
            setZoomFactor(0);
        return false;
    }
    return true;
}

// Begins the layout stage, or begins it afresh after a resize. The total height comes from
// fitSceneToRows, so the rows must all be made by now.
void TimelineView::startSteppedLayout()
{
    stepStage = SteppingLayout;
    stepNext = 0;
    stepChildren.clear();
    Animation* shown = animation();
    stepTotalHeight = fitSceneToRows(shown ? shown->length() : 0);
    // The root's own row at once; its children, when shown, in the slices after.
    rootRow.updateKeys(rootRow.keyTimes(), this, -20, -8, 0, false);
    if (rootRow.childrenExpanded()) {
        stepChildren = rootRow.childTimelines();
        stepChildTop = rootRow.rowTop() + rootRow.height(false);
    } else {
        rootRow.hideChildren();
    }
}

// Gives the scene y range, as top and bottom, in which rows should have key items. The margin lets
// short scrolls land on rows that are ready: a view showing y 0 to 300 gives -200 to 500.
QPair<int, int> TimelineView::keyItemSpan() const
{
    // The whole view rather than its viewport: a view not shown yet has the size it was given.
    const QRectF shown = mapToScene(rect()).boundingRect();
    const int margin = 200;
    return qMakePair(int(std::floor(shown.top())) - margin, int(std::ceil(shown.bottom())) + margin);
}

// A top below zero means the root row, which is laid out at -20, so its keys are wanted wherever
// the view is scrolled. Other rows count by their top edge alone, with both ends of the span
// included.
bool TimelineView::keyItemsWanted(int rowTop) const
{
    if (rowTop < 0)
        return true;
    const QPair<int, int> span = keyItemSpan();
    return rowTop >= span.first && rowTop <= span.second;
}

void TimelineView::makeKeyItemsInView()
{
    // A layout in slices lays out the rows where they then are.
    if (stepStage != NotStepping || !shownAnimation)
        return;
    const QPair<int, int> span = keyItemSpan();
    rootRow.makeKeyItemsBetween(span.first, span.second);
}

void TimelineView::hideCurveFloater()
{
    rows->hideCurveFloater();
}

// The instance passed in is not the one shown, which entityInstance() supplies; a non-null one
// only makes beginRefresh refit the zoom. The steps depend on their order: the scene is sized from
// the rebuilt rows, and the keys are placed with the zoom set before that.
void TimelineView::refreshToEntityInstance(EntityInstance* inst, bool cleanKeys)
{
    Q_UNUSED(cleanKeys);
    // A whole refresh takes the place of one in slices.
    const bool resetZoom = stepResetZoom;
    resetSteps();
    Animation* shown = beginRefresh(inst);
    if (shown) {
        rows->rebuild(shown);
        const int totalHeight = fitSceneToRows(shown->length());
        rows->updateKeyProxies();
        endRefresh(totalHeight);
    }
    if (resetZoom)
        setZoomFactor(0);
}

// Records which animation is shown and raises the zoom to at least the fit. With a fit of 0.8, a
// zoom of 0.0001 becomes 0.8 while a zoom of 2 stays. It answers null without an animation, and
// the null left in shownAnimation keeps makeKeyItemsInView idle.
Animation* TimelineView::beginRefresh(EntityInstance* inst)
{
    Animation* before = shownAnimation;
    hideCurveFloater();
    // A new instance refits the zoom, as setEntityInstance does.
    if (inst)
        setZoomFactor(0);
    Animation* shown = animation();
    shownAnimation = shown;
    if (!shown)
        return nullptr;
    if (shown != before)
        scene()->clearSelection();
    zoom = qMax(zoom, fitZoom(qMax(0, shown->length())));
    const QRectF oldRect = sceneRect();
    timeHandle->cursorLine->setLine(QLineF(0, 0, 0, oldRect.bottom() + 100));
    return shown;
}

// Notes the zoom and names column width this layout is made for, which fitsLayout compares against
// later, and sizes the scene. The root row's height is taken off because that row lies above y 0:
// with a viewport 200 high, rows of 300 in total and a root row of 20, the scene is 280 high.
int TimelineView::fitSceneToRows(int length)
{
    laidOutZoom = zoom;
    laidOutLabelWidth = labelView ? labelView->viewport()->width() : 0;
    const int totalHeight = rows->height(true);
    const double width = qMax(0, length) * zoom + 10;
    setSceneRect(0, 0, width, qMax(double(viewport()->height()), double(totalHeight)) - rows->height(false));
    return totalHeight;
}

// Brings the neighbouring views, the height limits and the handle into line with the new scene
// rectangle, so fitSceneToRows must have run before. The total height is passed in because the
// scene's own height may be that of a taller viewport.
void TimelineView::endRefresh(int totalHeight)
{
    const double width = sceneRect().width();
    if (mainlineView)
        mainlineView->setSceneRect(0, -28, width, 28);
    if (labelView)
        labelView->setSceneRect(0, 0, labelView->viewport()->width(), sceneRect().height());
    // The view may grow no taller than its rows need. With 300 for the rows and a scroll bar hint
    // of 15, the limit is 300 + 15 - 25 = 290.
    const int maxHeight = totalHeight + horizontalScrollBar()->sizeHint().height() - 25;
    // Never below the least height: a maximum under the minimum makes the layout
    // centre the view below its cell.
    setMaximumHeight(qMax(minimumHeight(), maxHeight));
    if (labelView) {
        labelView->setMaximumHeight(qMax(labelView->minimumHeight(), maximumHeight()));
        labelView->verticalScrollBar()->setValue(verticalScrollBar()->value());
    }
    setHandleToTime();
    // The scene rectangle and scroll position are settled by now, so the span of visible rows is
    // the final one.
    makeKeyItemsInView();
    updateViews();
    // Called again although setHandleToTime can do it, because that skips it when the handle has
    // not moved, and the animation may still be another one.
    setWindowTitle();
    hideCurveFloater();
}

QVector<QAbstractScrollArea*> TimelineView::shownViews()
{
    QVector<QAbstractScrollArea*> views{this};
    if (mainlineView)
        views.append(mainlineView);
    if (labelView)
        views.append(labelView);
    return views;
}

// Switching updates back on also schedules a repaint, so what changed during the hold appears
// without a further call. A hold that is not released leaves the views frozen, hence the pairing
// through stepStage.
void TimelineView::holdPaints(bool hold)
{
    for (QAbstractScrollArea* view : shownViews())
        view->viewport()->setUpdatesEnabled(!hold);
}

// Repaints, and scrolls to the row of the first object selected on the canvas. With the filter for
// selected objects on, the set of rows depends on that selection, so they are rebuilt first.
void TimelineView::refresh()
{
    if (showSelectedOnly)
        refreshToEntityInstance();
    updateViews();
    KelvaneCanvasScene* canvas = canvasScene();
    if (!canvas || !animation())
        return;
    const QList<QGraphicsItem*> selected = canvas->selectedItems();
    if (selected.isEmpty() || selected.first()->type() != ObjectGraphicsProxy::Type)
        return;
    ObjectGraphicsProxy* object = static_cast<ObjectGraphicsProxy*>(selected.first());
    Timeline* timeline = object->timeline();
    if (!timeline)
        return;
    QGraphicsItem* band = rows->rectOfTimeline(timeline);
    if (!band)
        return;
    const int h = rows->rowHeightOfTimeline(timeline);
    // One pixel wide at the present scroll position, so that only the vertical scroll changes. It
    // reaches one row height above the band: with the band at 100 and a height of 20 it covers 80
    // to 120.
    const QRectF area(horizontalScrollBar()->value(), band->y() - h, 1, 2 * h);
    ensureVisible(area, 0, 0);
    ensureVisible(area, 0, 0);
}

void TimelineView::updateViews()
{
    for (QAbstractScrollArea* view : shownViews())
        view->viewport()->update();
}

// Tiny differences are ignored, so calling this repeatedly, as the double click handler does,
// moves nothing and leaves the dock alone.
void TimelineView::setHandleToTime()
{
    EntityInstance* instance = entityInstance();
    if (!instance)
        return;
    const double x = xFromTime(instance->currentTime(false));
    if (std::abs(timeHandle->x() - x) >= 1e-5) {
        timeHandle->setPos(x, -12);
        setWindowTitle();
    }
}

// Takes no text, unlike the QWidget method it hides: it passes the current time on to the dock,
// and does nothing without an animation, an instance or a dock.
void TimelineView::setWindowTitle()
{
    EntityInstance* instance = entityInstance();
    TimelineDockWidget* dock = dockWidget();
    if (!animation() || !instance || !dock)
        return;
    dock->showCurrentTime(instance->currentTime(false));
    dock->on_cancelLengthButton_pressed();
}

void TimelineView::refreshCanvas()
{
    refreshCanvasThread(true);
}

void TimelineView::poseAt(int time)
{
    EntityInstance* instance = entityInstance();
    if (!instance)
        return;
    // The same fresh stamp goes into the shared setting and into the instance, so the two agree on
    // when the pose was made.
    KelvaneSettings::lastUpdateTime = KelvaneSettings::updateStamp();
    instance->setCurrentTime(time, false, false, false, true, KelvaneSettings::lastUpdateTime,
                             EntityInstance::identityInfo(), nullptr, 0.0);
}

// Runs in the caller's thread, whatever its name suggests. The busy flag turns away a call that
// arrives while another is at work, unless it is forced, as refreshCanvas does.
void TimelineView::refreshCanvasThread(bool force)
{
    if (canvasRefreshBusy && !force)
        return;
    canvasRefreshBusy = true;
    Animation* shown = animation();
    EntityInstance* instance = entityInstance();
    if (shown && instance && canvasScene()) {
        // The handle must be placed first, since handleTime below reads the time back from its
        // position.
        timeHandle->setPos(xFromTime(instance->currentTime(false)), -12);
        setWindowTitle();
        // The keys are put in time order before the mainline key for the handle's time is looked
        // up and the instance is posed.
        shown->sortAllKeysByTime(false);
        emit refreshedZOrder(shown->mainlineKeyFromTime(handleTime(), false));
        poseAt(handleTime());
        shown->sortAllKeysByTime(false);
    }
    canvasRefreshBusy = false;
}

void TimelineView::drawForeground(QPainter* painter, const QRectF& rect)
{
    QGraphicsView::drawForeground(painter, rect);
    Animation* shown = animation();
    if (!snappingEnabled() || !shown || shown->length() < 1)
        return;
    const int s = TimelineMath::snapInterval(snapSize());
    const int bottom = int(sceneRect().height());
    // Only the exposed part of the grid is drawn.
    const qint64 first = qMax<qint64>(0, qint64(rect.left() / zoom) / s * s);
    for (qint64 t = first; t < shown->length(); t += s) {
        const double x = xFromTime(int(t));
        if (x > rect.right())
            break;
        painter->drawLine(int(x), 0, int(x), bottom);
    }
}

void TimelineView::resizeEvent(QResizeEvent* event)
{
    QGraphicsView::resizeEvent(event);
    // A refresh in slices lays the rows out for the size it ends at.
    if (stepStage != NotStepping)
        stepResized = true;
    else
        refreshToSize();
    makeKeyItemsInView();
}

// Needs the rows to belong to the current animation; if they do not, or there is none, the whole
// refresh takes over.
void TimelineView::refreshToSize()
{
    // The rows stay as they are: a new size moves their keys only when it changes the zoom,
    // and stretches their bands only when it changes the names column's width.
    Animation* shown = animation();
    if (!shown || shown != shownAnimation) {
        refreshToEntityInstance();
        return;
    }
    // Asked before fitSceneToRows, which overwrites the noted zoom and width with the present ones
    // and would make the answer always true.
    const bool fits = fitsLayout();
    const int totalHeight = fitSceneToRows(shown->length());
    if (!fits)
        rows->updateKeyProxies();
    // Painted with the rest of the new size, not once more here.
    endRefresh(totalHeight);
}

// More than a question: it runs beginRefresh, which hides the curve floater and may raise the
// zoom. With a length of 1000 and a zoom of 0.8, widening the viewport from 810 to 1010 lifts the
// zoom to 1.0 and the answer is false. At a zoom of 2, or when the view narrows, the zoom stays.
// Exact comparison works because an unraised zoom is the very value that was noted.
bool TimelineView::fitsLayout()
{
    beginRefresh(nullptr);
    const int labelWidth = labelView ? labelView->viewport()->width() : 0;
    return zoom == laidOutZoom && labelWidth == laidOutLabelWidth;
}

// Each of these flips its flag before refreshing, and the whole refresh also ends one in slices
// that began under the old setting.
void TimelineView::toggleShowSprites() { showSprites = !showSprites; refreshToEntityInstance(); }
void TimelineView::toggleShowBones() { showBones = !showBones; refreshToEntityInstance(); }
void TimelineView::toggleShowSkins() { showSkins = !showSkins; refreshToEntityInstance(); }
void TimelineView::toggleShowPoints() { showPoints = !showPoints; refreshToEntityInstance(); }
void TimelineView::toggleShowBoxes() { showBoxes = !showBoxes; refreshToEntityInstance(); }
void TimelineView::toggleShowSubEntities() { showSubEntities = !showSubEntities; refreshToEntityInstance(); }
void TimelineView::toggleShowSounds() { showSounds = !showSounds; refreshToEntityInstance(); }
void TimelineView::toggleShowEvents() { showEvents = !showEvents; refreshToEntityInstance(); }
void TimelineView::toggleShowSelected() { showSelectedOnly = !showSelectedOnly; refreshToEntityInstance(); }

void TimelineView::initHover(QString name)
{
    // Hovering repeats the same name many times over, so the rows are repainted only when it
    // changes.
    if (hoveredObjectName == name)
        return;
    hoveredObjectName = name;
    rows->repaintRects();
}

void TimelineView::stopHover()
{
    if (hoveredObjectName.isEmpty())
        return;
    hoveredObjectName.clear();
    rows->repaintRects();
}

void TimelineView::selectAll()
{
    // Selected in one pass without each key spreading to its row's children,
    // then spread once: every key is visited once. The view repaints once
    // rather than collecting a region of every key.
    const ViewportUpdateMode mode = viewportUpdateMode();
    setViewportUpdateMode(FullViewportUpdate);
    // Every shown row's keys are selected: rows that wait for their items get them now.
    rootRow.makeKeyItemsBetween(INT_MIN, INT_MAX);
    // Unsorted: the order of selecting does not matter.
    for (QGraphicsItem* item : scene()->items(Qt::SortOrder(-1))) {
        if (item->type() != TimelineKeyGraphicsProxy::Type || !item->isVisible() || item->isSelected())
            continue;
        TimelineKeyGraphicsProxy* key = static_cast<TimelineKeyGraphicsProxy*>(item);
        key->selectingFromRow = true;
        key->setSelected(true);
        key->selectingFromRow = false;
    }
    rows->selectAllChildrenRecursive();
    setViewportUpdateMode(mode);
}

Timeline* TimelineView::timelineFromY(int y)
{
    return rows->timelineFromY(y);
}

// Row 0 is the mainline's and has no timeline, so the first timeline is row 1. Negative rows give
// null without asking the rows.
Timeline* TimelineView::timelineFromRow(int row)
{
    return row < 0 ? nullptr : rows->timelineOfShownRow(row);
}

// Turns a finished drag into one undo step. Both selections are read before any command is pushed,
// because pushing runs the command at once and enactChangesCommand alters the model they are read
// from.
void TimelineView::createUndosFromSelectedItems()
{
    KelxData* document = kelxData();
    if (!document || !document->undoStack())
        return;
    const KeySelectionCommand::Selection before = rows->overallSelection(false);
    const KeySelectionCommand::Selection after = rows->overallSelection(true);
    // A drag that put every key back where it was is no edit.
    bool moved = before.size() != after.size();
    // Rows are matched by position and only their number lists are compared. A key pressed and
    // moved by a jitter that ends at its old place gives equal lists, so no step is recorded.
    for (int i = 0; !moved && i < before.size(); ++i)
        moved = before.at(i).second != after.at(i).second;
    if (!moved)
        return;
    QUndoStack* stack = document->undoStack();
    UndoMacroGuard step(stack, QStringLiteral("keys moved"));
    // Undo runs the macro backwards, so the selection from before the drag is pushed first: it is
    // then handled last, once the keys are back at their old times. The selection after the drag
    // is pushed last for the same reason in the other direction.
    stack->push(new KeySelectionCommand(this, before, false));
    stack->push(new ObjectSelectionCommand(canvasScene(), false, false, true));
    rows->enactChangesCommand();
    stack->push(new KeySelectionCommand(this, after, true));
    stack->push(new ObjectSelectionCommand(canvasScene(), true, false, true));
}

void TimelineView::deleteSelectedItems()
{
    // The floater may be bound to a key that is about to go, so it is hidden first.
    hideCurveFloater();
    rows->deleteSelectedItemsCommand();
}

void TimelineView::copyKeys(bool fromCanvas)
{
    if (!animation() || scene()->selectedItems().isEmpty())
        return;
    if (!fromCanvas)
        rows->copySelected();
    else if (KelvaneCanvasScene* canvas = canvasScene())
        canvas->copySelectedItems();
}

void TimelineView::pasteKeys()
{
    KeyPaste::pasteKeys(this);
}

// Removes what lies beyond the new length as one undo step, but leaves the length itself to the
// caller. A key exactly at the new length stays: with keys at 0, 400 and 1000 and a length of 400,
// only the last goes.
void TimelineView::truncateAnimationLength(int newLength)
{
    Animation* shown = animation();
    KelxData* document = kelxData();
    if (!shown)
        return;
    scene()->clearSelection();
    // Keys of collapsed or filtered rows have no items: truncate in the model.
    QVector<TimelineKey*> late;
    for (int i = 0; i < shown->timelineCount(); ++i) {
        Timeline* timeline = shown->timeline(i);
        if (!timeline)
            continue;
        for (int k = 0; k < timeline->keyCount(); ++k) {
            TimelineKey* key = timeline->key(k);
            if (key && key->timeConst(true) > newLength)
                late.append(key);
        }
    }
    ValueLineHolder animationLines;
    const bool animationLinesLate = truncatedLines(*shown->valueLines(), newLength, &animationLines);
    QVector<QPair<Timeline*, ValueLineHolder> > timelineLines;
    for (int i = 0; i < shown->timelineCount(); ++i) {
        Timeline* timeline = shown->timeline(i);
        ValueLineHolder truncated;
        if (timeline && truncatedLines(*timeline->valueLines(), newLength, &truncated))
            timelineLines.append(qMakePair(timeline, truncated));
    }
    // All changes are gathered before the first push, so when nothing is late no empty step lands
    // on the undo stack.
    if ((late.isEmpty() && !animationLinesLate && timelineLines.isEmpty()) || !document || !document->undoStack())
        return;
    QUndoStack* stack = document->undoStack();
    UndoMacroGuard step(stack, QStringLiteral("keys deleted"));
    // A refresh command stands at both ends of the macro, so one of them runs last whether the
    // step is done or undone.
    stack->push(new RefreshTimelineCommand(document, false));
    // Last first, so every key is still where its command looks for it.
    for (int i = late.size() - 1; i >= 0; --i)
        stack->push(new DeleteTimelineKeyCommand(late.at(i)));
    if (animationLinesLate)
        stack->push(new EditValueLineHolderCommand(*shown->valueLines(), animationLines, shown,
                                                   QStringLiteral("keys deleted"), false));
    for (const auto& entry : timelineLines)
        stack->push(new EditValueLineHolderCommand(*entry.first->valueLines(), entry.second, entry.first,
                                                   QStringLiteral("keys deleted"), false));
    stack->push(new RefreshTimelineCommand(document, true));
    // Closed by hand so that the refresh below runs after the macro is complete, not inside it.
    step.close();
    refreshToEntityInstance();
}

// Fills the output with a full copy less the late keys, and answers whether any were removed. The
// copy is made even when the answer is false.
bool TimelineView::truncatedLines(const ValueLineHolder& lines, int newLength, ValueLineHolder* truncated)
{
    *truncated = lines;
    bool changed = false;
    for (int l = 0; l < lines.valLineCount(false, true); ++l) {
        const ValLine* line = lines.line(l, false, true);
        if (!line)
            continue;
        const LineId id = lines.lineIdFromIndex(l, false, true);
        // Walks the untouched original and deletes from the copy by line and time, so indexes do
        // not shift during the loop. With keys at 100, 500 and 900 and a length of 500, only 900
        // is deleted.
        for (int k = 0; k < line->keyCount(); ++k) {
            const ValKey* key = line->valKey(k);
            if (key && key->time() > newLength) {
                truncated->deleteKey(LineTimeId(id, key->time()));
                changed = true;
            }
        }
    }
    return changed;
}

// The key the menu was opened on gets the curve even if it is not selected, and then the selected
// keys follow, all in one undo step.
void TimelineView::setSelectedKeysToCurve(TweenInfo curve)
{
    if (!menuKeyItem)
        return;
    KelxData* document = kelxData();
    UndoMacroGuard step(document ? document->undoStack() : nullptr, QStringLiteral("key easing curve(s) changed"));
    menuKeyItem->changeTweenInfoCommand(curve);
    for (QGraphicsItem* item : scene()->selectedItems()) {
        if (item->type() != TimelineKeyGraphicsProxy::Type || item == menuKeyItem)
            continue;
        TimelineKeyGraphicsProxy* keyItem = static_cast<TimelineKeyGraphicsProxy*>(item);
        TimelineKeyGraphicsProxy* main = keyItem->mainProx();
        // A key whose main item is selected too is left to that one, so it does not get a command
        // of its own.
        if (main && main->isSelected())
            continue;
        keyItem->changeTweenInfoCommand(curve);
    }
}

void TimelineView::setKeyToInstant() { setSelectedKeysToCurve(TweenInfo::instantInfo()); }
void TimelineView::setKeyToLinear() { setSelectedKeysToCurve(TweenInfo()); }
void TimelineView::setKeyToCopiedTweenInfo() { setSelectedKeysToCurve(copiedTween); }

void TimelineView::setCopyTweenInfo()
{
    if (menuKeyItem && menuKeyItem->row)
        copiedTween = rows->tweenInfo(menuKeyItem);
}

void TimelineView::openCustomTweenEditor()
{
    if (menuKeyItem && menuKeyItem->row)
        rows->openCustomTweenEditor(menuKeyItem);
}

void TimelineView::openSoundProperties()
{
    if (menuKeyItem && menuKeyItem->row)
        rows->openSpecialDialog(menuKeyItem);
}

void TimelineView::openLipSyncProperties()
{
    TimelineKey* key = menuKeyItem ? menuKeyItem->key() : nullptr;
    if (!key)
        return;
    // open() returns at once, so the dialog has to live on the heap; it deletes itself when
    // closed, and no pointer to it may be kept.
    ApplyLipSyncDialog* dialog = new ApplyLipSyncDialog(this, key);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void TimelineView::popupAnimationProperties()
{
    Animation* shown = animation();
    if (!shown)
        return;
    AnimationPropertiesDialog* dialog = new AnimationPropertiesDialog(this, shown);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

// items() lists the topmost first, so this finds the uppermost key under the point even when
// another kind of item covers it.
TimelineKeyGraphicsProxy* TimelineView::keyItemAt(const QPoint& viewPos) const
{
    for (QGraphicsItem* item : items(viewPos))
        if (item->type() == TimelineKeyGraphicsProxy::Type)
            return static_cast<TimelineKeyGraphicsProxy*>(item);
    return nullptr;
}

void TimelineView::mousePressEvent(QMouseEvent* event)
{
    QGraphicsItem* item = TimelineKeyLayer::itemAt(this, event->pos());
    // Compares the whole button state: a right press while the left button is held goes on as an
    // ordinary press.
    if (event->buttons() == Qt::RightButton) {
        event->accept();
        // A row's band is the ground the keys lie on: a press there is on empty space.
        const bool empty = !item || item->type() == TimelineViewTimelineRect::Type;
        if (item && item->type() == TimelineKeyGraphicsProxy::Type) {
            QGraphicsView::mousePressEvent(event);
        } else if (empty && animation()) {
            QMenu* menu = new QMenu(this);
            // popup() does not wait, so the menu must outlive this call. deleteLater puts the
            // deletion off until the chosen action has been delivered, which happens after the
            // menu starts to hide.
            connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
            menu->addAction(QStringLiteral("Animation properties..."), this, &TimelineView::popupAnimationProperties);
            menu->popup(event->globalPos());
        }
        return;
    }
    // Notes what a drag would move. A press on the handle or on empty ground forgets the key; one
    // on any other item, such as a row's band, leaves both fields as they stand.
    if (item && item->type() == TimelineHandle::Type) {
        pressedKeyItem = nullptr;
        keysDragged = false;
    } else if (item && item->type() == TimelineKeyGraphicsProxy::Type) {
        pressedKeyItem = static_cast<TimelineKeyGraphicsProxy*>(item);
        keysDragged = false;
    } else if (!item) {
        pressedKeyItem = nullptr;
        keysDragged = false;
    }
    QGraphicsView::mousePressEvent(event);
}

void TimelineView::mouseMoveEvent(QMouseEvent* event)
{
    QGraphicsView::mouseMoveEvent(event);
    // Any movement after a press on a key counts as a drag here, however small. Whether a key
    // really changed place is settled by createUndosFromSelectedItems on release.
    if (pressedKeyItem)
        keysDragged = true;
    if (event->buttons() == Qt::LeftButton && animation() && pressedKeyItem) {
        refreshCanvas();
        updateViews();
    }
    if (event->buttons() == Qt::NoButton) {
        Timeline* timeline = timelineFromY(int(mapToScene(event->pos()).y()));
        const QString name = rows->timelineName(timeline);
        // A name is announced once, when it differs from the last one. Crossing a spot without a
        // name keeps the last, so coming back to the same row announces nothing.
        if (!name.isEmpty() && name != lastHoveredTimelineName) {
            lastHoveredTimelineName = name;
            emit hovered(name);
            if (canvasScene())
                canvasScene()->startHoverFade(name);
        }
    }
}

void TimelineView::mouseReleaseEvent(QMouseEvent* event)
{
    // The items handle the release first, so the undo step is built from where the drag ended. The
    // drag fields are cleared after it, since they decide whether there is a step at all.
    QGraphicsView::mouseReleaseEvent(event);
    if (keysDragged)
        createUndosFromSelectedItems();
    if (canvasScene())
        canvasScene()->refresh(true, false, false, false);
    pressedKeyItem = nullptr;
    keysDragged = false;
    rows->selectAllChildrenRecursive();
}

void TimelineView::mouseDoubleClickEvent(QMouseEvent* event)
{
    TimelineKeyGraphicsProxy* keyItem = keyItemAt(event->pos());
    if (keyItem) {
        // Moves the time to the key before the items see the double click, so whatever they open
        // works at the key's time.
        poseAt(keyItem->currentTime());
        setHandleToTime();
    }
    QGraphicsView::mouseDoubleClickEvent(event);
    EntityInstance* instance = entityInstance();
    if (!instance) {
        setHandleToTime();
        return;
    }
    QGraphicsItem* item = TimelineKeyLayer::itemAt(this, event->pos());
    // Looked up again because handling the double click may have changed the items, and the
    // earlier pointer must not be relied on after it.
    keyItem = keyItemAt(event->pos());
    if (keyItem) {
        poseAt(keyItem->currentTime());
        setHandleToTime();
    }
    if (!(item && curveFloaterItem && item == curveFloaterItem)) {
        const QPointF scenePos = mapToScene(event->pos());
        if (rows->hasRowAt(int(scenePos.y()))) {
            // Off a key, the time comes from the clicked x; on a key it was already set to the
            // key's own. The editor opens in both cases, the special action runs only off a key.
            if (!keyItem) {
                poseAt(timeFromX(scenePos.x()));
                setHandleToTime();
            }
            rows->showTimelineEditorAt(int(scenePos.y()), instance->currentTime(false));
            if (!keyItem)
                rows->performSpecialActionAtTime(int(scenePos.y()), instance->currentTime(false));
        }
    }
    setHandleToTime();
}

void TimelineView::handleWheel(QWheelEvent* event)
{
    wheelEvent(event);
}

// Zooms with Ctrl alone and scrolls with any other combination, Ctrl and Shift together included.
// The time under the pointer is meant to stay under it.
void TimelineView::wheelEvent(QWheelEvent* event)
{
    if (event->modifiers() != Qt::ControlModifier) {
        QGraphicsView::wheelEvent(event);
        return;
    }
    if (!animation())
        return;
    const QPoint at(int(event->position().x()), 0);
    const double sceneX = mapToScene(at).x();
    const int t = timeFromX(sceneX);
    // One common wheel notch of 120 changes the zoom by 0.6, up to 50. Below, setZoomFactor and
    // then beginRefresh in the refresh lift it back to the fit.
    setZoomFactor(qMin(zoom + event->angleDelta().y() / 200.0, 50.0));
    const int scroll = horizontalScrollBar()->value();
    refreshToEntityInstance();
    // Set after the refresh, which gives the scroll bar its new range. With zoom 1, scroll 100 and
    // the pointer 50 into the view, the time is 150; at zoom 1.6 that lies at x 240, so the scroll
    // becomes 240 - 50 = 190. Near either end the range cuts this short.
    horizontalScrollBar()->setValue(int(xFromTime(t) - (sceneX - scroll)));
    updateViews();
    event->accept();
}
