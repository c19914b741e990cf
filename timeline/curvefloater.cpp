#include "timeline/curvefloater.h"

#include <QGraphicsProxyWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QtMath>

#include "model/animation.h"
#include "model/clock.h"
#include "model/mainlinekey.h"
#include "model/timeline.h"
#include "model/timelinekey.h"
#include "variables/tweenablekey.h"
#include "variables/valuelineholder.h"

CurveFloater::CurveFloater(QWidget* parent, QPoint pos) : QDialog(parent, Qt::WindowFlags())
{
    setAutoFillBackground(false);
    setAttribute(Qt::WA_MouseTracking);
    lastStepMs = Clock::now();
    connect(&fadeTimer, &QTimer::timeout, this, &CurveFloater::on_fadeTimer_timeout);
    fadeTimer.start(16);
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
}

void CurveFloater::setKey(MainlineKey* key)
{
    clearSources();
    if (key)
        mainlineKeyAddress = key->address();
    else
        elapsedMs = VISIBLE_MS;
    update();
}

void CurveFloater::setKey(TimelineKey* key)
{
    clearSources();
    if (key)
        timelineKeyAddress = key->address();
    else
        elapsedMs = VISIBLE_MS;
    update();
}

void CurveFloater::setKey(TweenableKey* key, LineTimeId id, Animation* animation, Timeline* timeline)
{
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
