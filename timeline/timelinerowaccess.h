#ifndef TIMELINEROWACCESS_H
#define TIMELINEROWACCESS_H

#include <QPair>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QVector>

#include "model/address.h"
#include "model/tweeninfo.h"

class Animation;
class QGraphicsItem;
class Timeline;
class TimelineGraphicsProxy;
class TimelineKeyGraphicsProxy;
class TimelineView;

// The timeline view's row tree as the views use it: the root row and every
// question the views, key items and commands put to the rows.
class TimelineRowAccess
{
public:
    using Selection = QVector<QPair<AddressWrapper, QVector<int> > >;

    explicit TimelineRowAccess(TimelineView* view);
    ~TimelineRowAccess();
    TimelineRowAccess(const TimelineRowAccess&) = delete;
    TimelineRowAccess& operator=(const TimelineRowAccess&) = delete;

    // Layout.
    void rebuild(Animation* animation);
    // rebuild in slices: beginRebuild, then rebuildStep until it answers false.
    void beginRebuild(Animation* animation);
    bool rebuildStep(int rows);
    int height(bool withChildren);
    void updateKeyProxies();
    void repaintRects();
    void reinit();
    void hideCurveFloater();

    // Look-ups.
    Timeline* timelineFromY(int y);
    bool hasRowAt(int y);
    // The timeline of the index-th row shown (0 the mainline's row, which has none).
    Timeline* timelineOfShownRow(int index);
    Address rowAddressAt(int y);
    QRectF textLabelRectAt(int y);
    QGraphicsItem* rectOfTimeline(Timeline* timeline);
    int rowHeightOfTimeline(Timeline* timeline);
    static QString timelineName(Timeline* timeline);

    // Selection and changes.
    Selection overallSelection(bool dragged);
    void setSelection(Selection* selection);
    void selectAllChildrenRecursive();
    void enactChangesCommand();
    void deleteSelectedItemsCommand();
    void copySelected();

    // Row operations with a key item.
    void showMenu(TimelineKeyGraphicsProxy* item, QPointF scenePos);
    void changeTweenInfoCommand(TimelineKeyGraphicsProxy* item, TweenInfo curve);
    TweenInfo tweenInfo(TimelineKeyGraphicsProxy* item);
    void openSpecialDialog(TimelineKeyGraphicsProxy* item);
    void openCustomTweenEditor(TimelineKeyGraphicsProxy* item);
    void setCurveEditorToKey(TimelineKeyGraphicsProxy* item);
    void bindCurveFloater(TimelineKeyGraphicsProxy* item);
    bool curveFloaterBoundTo(TimelineKeyGraphicsProxy* item);
    TimelineKeyGraphicsProxy* mainlineKeyItemFor(TimelineKeyGraphicsProxy* item);
    void showTimelineEditorAt(int y, int time);
    void performSpecialActionAtTime(int y, int time);

private:
    TimelineView* view;
};

#endif
