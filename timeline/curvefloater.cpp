#include "timeline/curvefloater.h"

#include <QGraphicsProxyWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QtMath>

#include "canvas/editorcontext.h"
#include "model/animation.h"
#include "model/clock.h"
#include "model/mainlinekey.h"
#include "model/timeline.h"
#include "model/timelinekey.h"
#include "timeline/curveeditordialog.h"
#include "timeline/keycurvemenu.h"
#include "timeline/timelinekeygraphicsproxy.h"
#include "timeline/timelineview.h"
#include "variables/tweenablekey.h"
#include "variables/valuelineholder.h"

CurveFloater::CurveFloater(QWidget* parent, QPoint pos) : QDialog(parent, Qt::WindowFlags())
{
    setAutoFillBackground(false);
    setAttribute(Qt::WA_MouseTracking);
    lastStepMs = Clock::now();
    connect(&fadeTimer, &QTimer::timeout, this, &CurveFloater::on_fadeTimer_timeout);
    fadeTimer.start(16);
    if (qobject_cast<TimelineView*>(parent))
        connect(this, &CurveFloater::curveEditorRequested, this, &CurveFloater::openCurveEditor);
    if (hostProxy)
        hostProxy->setPos(pos);
}

CurveFloater::~CurveFloater() = default;

void CurveFloater::clearSources()
{
    mainlineKeyAddress = AddressWrapper();
    timelineKeyAddress = AddressWrapper();
    lineOwnerAddress = AddressWrapper();
    lineTimeId = LineTimeId();
    lineOfTimeline = false;
    sourceItem = nullptr;
}

void CurveFloater::setKey(MainlineKey* key)
{
    wakeFade();
    clearSources();
    if (key)
        mainlineKeyAddress = key->address();
    else
        elapsedMs = VISIBLE_MS;
    update();
}

void CurveFloater::setKey(TimelineKey* key)
{
    wakeFade();
    clearSources();
    if (key)
        timelineKeyAddress = key->address();
    else
        elapsedMs = VISIBLE_MS;
    update();
}

void CurveFloater::setKey(TweenableKey* key, LineTimeId id, Animation* animation, Timeline* timeline)
{
    wakeFade();
    clearSources();
    if (key && (animation || timeline)) {
        // The key is found again through its line and time, never kept itself.
        lineTimeId = LineTimeId(id.lineId(), key->time());
        lineOfTimeline = timeline != nullptr;
        lineOwnerAddress = timeline ? timeline->address() : animation->address();
    } else {
        elapsedMs = VISIBLE_MS;
    }
    update();
}

void CurveFloater::setKey()
{
    clearSources();
    ownerItem = nullptr;
    elapsedMs = HIDDEN_MS;
    on_fadeTimer_timeout();
}

void CurveFloater::wakeFade()
{
    if (!fadeTimer.isActive()) {
        lastStepMs = Clock::now();
        fadeTimer.start(16);
    }
}

MainlineKey* CurveFloater::mainlineKey()
{
    return mainlineKeyAddress.isEmpty() ? nullptr : mainlineKeyAddress->mainlineKey();
}

TimelineKey* CurveFloater::timelineKey()
{
    return timelineKeyAddress.isEmpty() ? nullptr : timelineKeyAddress->key();
}

TweenableKey* CurveFloater::tweenableKey()
{
    if (lineOwnerAddress.isEmpty())
        return nullptr;
    ValueLineHolder* holder = nullptr;
    if (lineOfTimeline) {
        Timeline* timeline = lineOwnerAddress->timeline();
        holder = timeline ? timeline->valueLines() : nullptr;
    } else {
        Animation* animation = lineOwnerAddress->animation();
        holder = animation ? animation->valueLines() : nullptr;
    }
    return holder ? dynamic_cast<TweenableKey*>(holder->key(lineTimeId)) : nullptr;
}

bool CurveFloater::hasSource()
{
    return mainlineKey() || timelineKey() || tweenableKey();
}

double CurveFloater::opacity() const
{
    return hostProxy ? hostProxy->opacity() : 0.0;
}

void CurveFloater::addElapsed(qint64 ms)
{
    // Counted no further than the invisible value, so it never overflows.
    elapsedMs = int(qBound<qint64>(0, qint64(elapsedMs) + ms, HIDDEN_MS));
}

void CurveFloater::on_fadeTimer_timeout()
{
    const qint64 now = Clock::now();
    addElapsed(now - lastStepMs);
    lastStepMs = now;
    // Once faded out there is nothing to watch until a key or the pointer shows it again.
    if (elapsedMs >= HIDDEN_MS)
        fadeTimer.stop();
    if (!hostProxy)
        return;
    hostProxy->setOpacity(qBound(0.0, 2.0 - elapsedMs / double(VISIBLE_MS), 1.0));
    if (elapsedMs > VISIBLE_MS - 1)
        ownerItem = nullptr;
}

void CurveFloater::paintEvent(QPaintEvent*)
{
    TweenInfo curve;
    if (MainlineKey* key = mainlineKey())
        curve = key->tweenInfo();
    else if (TimelineKey* key = timelineKey())
        curve = key->tweenInfo();
    else if (TweenableKey* key = tweenableKey())
        curve = key->curve();
    else {
        elapsedMs = HIDDEN_MS;
        return;
    }
    QPainter painter(this);
    curve.drawCurve(&painter, QRectF(0, 0, width(), height()));
}

void CurveFloater::mouseMoveEvent(QMouseEvent* event)
{
    wakeFade();
    const int x = qRound(event->localPos().x());
    if (x <= 4)
        elapsedMs = 0;
    else
        addElapsed(5 * x + 100);
    QWidget::mouseMoveEvent(event);
}

void CurveFloater::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (opacity() > 0.5 && hasSource())
        emit curveEditorRequested();
    QWidget::mouseDoubleClickEvent(event);
}

void CurveFloater::openCurveEditor()
{
    TimelineView* view = qobject_cast<TimelineView*>(parentWidget());
    if (!view)
        return;
    CurveEditorDialog* dialog = nullptr;
    if (TimelineKey* key = timelineKey()) {
        dialog = new CurveEditorDialog(view, key);
    } else if (MainlineKey* key = mainlineKey()) {
        dialog = new CurveEditorDialog(view, key);
    } else if (TweenableKey* key = tweenableKey()) {
        Timeline* timeline = lineOfTimeline ? lineOwnerAddress->timeline() : nullptr;
        Animation* animation = lineOfTimeline ? nullptr : lineOwnerAddress->animation();
        dialog = new CurveEditorDialog(view, key, lineTimeId, animation, timeline);
    }
    if (!dialog)
        return;
    // The curve belongs to the key shown here, not to whichever key's menu was
    // opened last: the view's menu key is pointed at it first. The floater may
    // hide (and forget its source) while the editor runs, so the item is taken
    // now and looked for among the view's items when the curve comes back.
    TimelineKeyGraphicsProxy* shown = sourceItem;
    connect(dialog, &CurveEditorDialog::curveApplied, view, [view, shown] {
        const bool alive = shown && view->scene()->items().contains(shown);
        view->menuKeyItem = alive ? shown : nullptr;
    });
    runCurveEditor(dialog, view);
}

namespace {

// The floater of the view the item is shown in, renewed beside the item, which becomes
// the view's menu key item; null while there is no key, floater or host.
CurveFloater* floaterBeside(const void* key, TimelineKeyGraphicsProxy* keyItem)
{
    if (!key || !keyItem)
        return nullptr;
    TimelineView* view = keyItem->view ? keyItem->view : EditorContext::timelineView();
    CurveFloater* floater = view ? view->curveFloater : nullptr;
    if (!floater || !floater->hostProxy)
        return nullptr;
    view->menuKeyItem = keyItem;
    floater->elapsedMs = 0;
    const QRectF rect = keyItem->rect();
    floater->hostProxy->setPos(keyItem->pos().x() + rect.x() + rect.width(), keyItem->pos().y() + rect.y() - 2);
    return floater;
}

}

void CurveFloater::showBeside(MainlineKey* key, TimelineKeyGraphicsProxy* keyItem)
{
    if (CurveFloater* floater = floaterBeside(key, keyItem)) {
        floater->setKey(key);
        floater->sourceItem = keyItem;
    }
}

void CurveFloater::showBeside(TimelineKey* key, TimelineKeyGraphicsProxy* keyItem)
{
    if (CurveFloater* floater = floaterBeside(key, keyItem)) {
        floater->setKey(key);
        floater->sourceItem = keyItem;
    }
}

void CurveFloater::showBeside(TweenableKey* key, LineTimeId lineAndTime, Animation* animation, Timeline* timeline,
                              TimelineKeyGraphicsProxy* keyItem)
{
    if (CurveFloater* floater = floaterBeside(key, keyItem)) {
        floater->setKey(key, lineAndTime, animation, timeline);
        floater->sourceItem = keyItem;
    }
}
