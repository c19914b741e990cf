/*
 * Adapts a value line to the interface the timeline's rows share. setTo binds the row to a line of
 * an animation or of an object timeline, and the overrides then answer from that line.
 */
#ifndef VALLINEGRAPHICSPROXY_H
#define VALLINEGRAPHICSPROXY_H

#include "timeline/timelinegraphicsproxy.h"
#include "variables/lineid.h"

class Animation;
class ValKey;
class ValLine;

// The row of one variable or tag line of an animation or of an object timeline.
class ValLineGraphicsProxy : public TimelineGraphicsProxy
{
public:
    ValLineGraphicsProxy() = default;
    // Copying is memberwise and this class adds no data, so the base class decides what two copies
    // share.
    ValLineGraphicsProxy(const ValLineGraphicsProxy& other) = default;
    ValLineGraphicsProxy& operator=(const ValLineGraphicsProxy& other) = default;
    ~ValLineGraphicsProxy() override;

    QString label() override;
    void setCurveEditorToKey(TimelineKeyGraphicsProxy* item) override;
    void showMenu(TimelineKeyGraphicsProxy* item, QPointF scenePos) override;
    void changeTweenInfoCommand(TimelineKeyGraphicsProxy* item, TweenInfo curve) override;
    TweenInfo getTweenInfo(TimelineKeyGraphicsProxy* item) override;
    void openCustomTweenEditor(TimelineKeyGraphicsProxy* item) override;
    QVector<int> keyTimes() override;
    QVector<TimelineGraphicsProxy*> childTimelines() override;
    QColor color() override;
    bool showCheckBox() override;

    // Both overloads ignore a null owner and keep the previous address.
    void setTo(Animation* animation, LineId line);
    void setTo(Timeline* timeline, LineId line);
    // Looked up anew at each call and possibly null, so test it before use.
    ValLine* valLine();
    ValKey* valKeyFromProx(TimelineKeyGraphicsProxy* item);

private:
    // Integer and float lines carry easing curves.
    bool hasCurves();
};

#endif
