/*
 * Shows the keys of a value line as a timeline row and leads commands on a key item back to the
 * model. The row reaches its line through an address at each call, and matches an item to a key by
 * the item's position in the row's list. Curve operations apply to int and float lines only. A
 * curve change is made on a clone that goes to the holder as a command; the key in the line is not
 * written to here.
 */
#include "timeline/vallinegraphicsproxy.h"

#include <memory>

#include <QMenu>

#include "model/animation.h"
#include "model/kelvanesettings.h"
#include "model/timeline.h"
#include "timeline/curveeditordialog.h"
#include "timeline/curvefloater.h"
#include "timeline/keycurvemenu.h"
#include "timeline/timelinekeygraphicsproxy.h"
#include "timeline/timelineview.h"
#include "variables/tweenablekey.h"
#include "variables/valline.h"
#include "variables/valuelineholder.h"

ValLineGraphicsProxy::~ValLineGraphicsProxy() = default;

QString ValLineGraphicsProxy::label()
{
    return address->valLineName();
}

ValLine* ValLineGraphicsProxy::valLine()
{
    return address->valLine();
}

bool ValLineGraphicsProxy::hasCurves()
{
    // A missing line counts as one without curves, so callers that test this first need no
    // separate check.
    ValLine* line = valLine();
    return line && (line->varType() == VAR_INT || line->varType() == VAR_FLOAT);
}

ValKey* ValLineGraphicsProxy::valKeyFromProx(TimelineKeyGraphicsProxy* item)
{
    // The item's position in keys serves as the key's index in the line, so both must stay in the
    // same order, the one keyTimes reports. A null or unknown item, or an index past the line's
    // end, gives null.
    ValLine* line = valLine();
    const int index = item ? keys.indexOf(item) : -1;
    if (!line || index < 0 || index >= line->keyCount())
        return nullptr;
    return line->valKey(index);
}

void ValLineGraphicsProxy::setTo(Animation* animation, LineId line)
{
    // A null animation leaves the row on its former address.
    if (!animation)
        return;
    setAddress(Address(animation, line));
}

void ValLineGraphicsProxy::setTo(Timeline* timeline, LineId line)
{
    if (!timeline)
        return;
    setAddress(Address(timeline, line));
}

QVector<int> ValLineGraphicsProxy::keyTimes()
{
    QVector<int> times;
    if (ValLine* line = valLine())
        for (int i = 0; i < line->keyCount(); ++i)
            if (const ValKey* key = line->valKey(i))
                times.append(key->time());
    return times;
}

QVector<TimelineGraphicsProxy*> ValLineGraphicsProxy::childTimelines()
{
    return {};
}

QColor ValLineGraphicsProxy::color()
{
    return QColor(90, 90, 90);
}

bool ValLineGraphicsProxy::showCheckBox()
{
    return false;
}

TweenInfo ValLineGraphicsProxy::getTweenInfo(TimelineKeyGraphicsProxy* item)
{
    if (!hasCurves())
        return TweenInfo();
    TweenableKey* key = dynamic_cast<TweenableKey*>(valKeyFromProx(item));
    return key ? key->curve() : TweenInfo();
}

void ValLineGraphicsProxy::setCurveEditorToKey(TimelineKeyGraphicsProxy* item)
{
    // A line without curves still calls the floater, with a null key; a line with curves whose
    // item matches no key leaves the floater as it is.
    if (!hasCurves()) {
        CurveFloater::showBeside(static_cast<TimelineKey*>(nullptr), nullptr);
        return;
    }
    TweenableKey* key = dynamic_cast<TweenableKey*>(valKeyFromProx(item));
    if (!key)
        return;
    CurveFloater::showBeside(key, LineTimeId(address->line(), -1), address->animation(),
                                       address->timeline(), item);
}

void ValLineGraphicsProxy::openCustomTweenEditor(TimelineKeyGraphicsProxy* item)
{
    if (!hasCurves() || address.isEmpty())
        return;
    TweenableKey* key = dynamic_cast<TweenableKey*>(valKeyFromProx(item));
    TimelineView* view = rowView();
    if (!key || !view)
        return;
    runCurveEditor(new CurveEditorDialog(view, key, LineTimeId(address->line(), key->time()), address->animation(),
                                         address->timeline()),
                   view);
}

void ValLineGraphicsProxy::showMenu(TimelineKeyGraphicsProxy* item, QPointF scenePos)
{
    if (!hasCurves())
        return;
    TweenableKey* key = dynamic_cast<TweenableKey*>(valKeyFromProx(item));
    // The menu gets a pointer to the curve that the key returns by reference, or null when the
    // item matches no key.
    showKeyMenu(item, scenePos, key ? &key->curve() : nullptr, false);
}

void ValLineGraphicsProxy::changeTweenInfoCommand(TimelineKeyGraphicsProxy* item, TweenInfo curve)
{
    if (!item || !hasCurves())
        return;
    ValKey* key = valKeyFromProx(item);
    Animation* animation = address->animation();
    ValueLineHolder* holder = address->lineHolder();
    if (!key || !animation || !holder)
        return;
    // The unique_ptr keeps ownership and deletes the clone when this method ends, so setKeyCommand
    // must not hold on to the pointer.
    std::unique_ptr<ValKey> copy(key->clone(false));
    TweenableKey* tweenable = dynamic_cast<TweenableKey*>(copy.get());
    if (!tweenable)
        return;
    tweenable->setCurve(curve);
    // valLine() cannot be null here, because valKeyFromProx has just found a key in it. The type
    // is taken from the line itself and only the id from the address.
    const LineId line(valLine()->varType(), address->line().id);
    // The object timeline is the command's target when the address has one, the animation
    // otherwise. The length comes from the animation in both cases, hence the null check above.
    if (Timeline* timeline = address->timeline())
        holder->setKeyCommand(line, copy.get(), animation->length(), timeline);
    else
        holder->setKeyCommand(line, copy.get(), animation->length(), animation);
}
