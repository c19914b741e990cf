#ifndef TIMELINEGRAPHICSPROXY_H
#define TIMELINEGRAPHICSPROXY_H

#include <QColor>
#include <QHash>
#include <QPair>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QVector>

#include <memory>

#include "model/address.h"
#include "model/tweeninfo.h"
#include "variables/keytimechangeinstructionset.h"

class LabelViewTimelineRect;
class QGraphicsItem;
class QGraphicsScene;
class QGraphicsSimpleTextItem;
class Timeline;
class TimelineGfxProxCheckBox;
class TimelineKeyGraphicsProxy;
class TimelineKeyLayer;
class TimelineView;
class TimelineViewTimelineRect;

typedef QVector<QPair<AddressWrapper, QVector<int> > > RowSelection;

// One row of the timeline editor: its bands in the label and timeline views,
// its expand box, its name and one key item per key. A row owns its items;
// children are members of the subclasses, reported by childTimelines().
class TimelineGraphicsProxy
{
public:
    TimelineGraphicsProxy();
    TimelineGraphicsProxy(const TimelineGraphicsProxy& other);
    TimelineGraphicsProxy& operator=(const TimelineGraphicsProxy& other);
    virtual ~TimelineGraphicsProxy();

    virtual void selectAllFromSceneSelection();
    virtual int height(bool withChildren);
    virtual QString label() = 0;
    // Deletes the items and drops their pointers; the next layout makes new ones.
    virtual void init();
    virtual TimelineGraphicsProxy* proxFromTimeline(Timeline* timeline);
    virtual void enactChangesCommand(bool passOn);
    virtual KeyTimeChangeInstructionSet childChanges();
    virtual void setCurveEditorToKey(TimelineKeyGraphicsProxy* item);
    virtual void deleteSelectedItemsCommand();
    virtual void showMenu(TimelineKeyGraphicsProxy* item, QPointF scenePos);
    virtual void changeTweenInfoCommand(TimelineKeyGraphicsProxy* item, TweenInfo curve);
    virtual TweenInfo getTweenInfo(TimelineKeyGraphicsProxy* item);
    virtual void openSpecialDialog(TimelineKeyGraphicsProxy* item);
    virtual void openCustomTweenEditor(TimelineKeyGraphicsProxy* item);
    virtual void performSpecialActionAtTime(int time);
    virtual QVector<int> keyTimes() = 0;
    virtual QVector<TimelineGraphicsProxy*> childTimelines() = 0;
    virtual QColor color() = 0;
    virtual QColor textColor();
    virtual bool showCheckBox();

    void setTo(const TimelineGraphicsProxy& other);
    // In the scenes of the given view, else of the main window's timeline view.
    void initGraphicsItems(TimelineView* view = nullptr);

    int keyCount() const { return keys.size(); }
    TimelineKeyGraphicsProxy* key(int index) const;
    QGraphicsItem* rectAsItem() const;
    QRectF textLabelRect() const;
    bool childrenExpanded() const;
    // Announced to the document, which refreshes the timeline, unless told not to.
    void setChildrenExpanded(bool expanded, bool announce = true);
    TimelineGraphicsProxy* timelineFromY(int y);

    // Without children, the rows below are neither laid out nor hidden.
    void updateKeys(QVector<int> times, TimelineView* view, int y, int x, int depth, bool children = true);
    void updateKeys(TimelineView* view, int y, int x, int depth);
    void updateKeyProxies(TimelineView* view);
    // Makes the key items of a row laid out without them, where it lies now. A row gets
    // its key items only once it comes near the view's shown area, or when an edit or a
    // selection needs them: a key without an item is never selected.
    void ensureKeyItems();
    // Makes the key items of the shown rows, this one and those below it, whose tops lie
    // in [from, to].
    void makeKeyItemsBetween(int from, int to);
    void repaintRects();
    void clearProxies();
    // Forgets the items of this row and of every row below it, without deleting them: for
    // the scenes' clear, which deletes them all in one sweep where the rows would take each
    // out of its scene's lists on its own.
    void forgetGraphicsItems();
    void hideChildren();
    void hideSelfAndChildren();

    QVector<QPair<int, int> > changes() const;
    QVector<int> selectedTimes(bool positional) const;
    RowSelection overallSelection(bool positional);
    void setSelection(RowSelection* selection);
    void selectKeyAtTime(int time, bool spread, bool spreadFurther);
    void selectChildrenAtTime(int time, bool spreadFurther);
    void selectAllChildrenRecursive();
    void markAllSelectedKeysForDeletion();
    // Whether the row's selected keys (and the given item) may all move by the
    // offset, clamped to [0, length]: none may land on a key that stays, nor two
    // on one time. Verdicts are kept until the next press or layout.
    bool keysMayMove(TimelineKeyGraphicsProxy* item, int offset, int length);
    void forgetMoveVerdicts() { moveVerdicts.clear(); }
    // Address equality compares paths only, and a value line has its owner's
    // path: rows are told apart by path, kind and line.
    static bool sameRow(const Address& a, const Address& b);

    int rowTop() const { return top; }
    int rowIndent() const { return indent; }
    TimelineGfxProxCheckBox* expandBox() const { return checkBox; }

    AddressWrapper address;

protected:
    // Width of key i at time t of the given times.
    int keyWidth(const QVector<int>& times, int i, TimelineView* view);
    void deleteGraphicsItems();
    // The key part of a layout: one item per time, in the row's strip.
    void layOutKeyItems(const QVector<int>& times, TimelineView* view);
    // Points the row, and its band, at the address.
    void setAddress(const Address& to);
    // The main window's timeline view, else the view of the last layout.
    TimelineView* rowView() const;
    // Makes the item the view's menu item and, given the key's curve, pops the key menu up.
    void showKeyMenu(TimelineKeyGraphicsProxy* item, QPointF scenePos, const TweenInfo* curve, bool soundEntries);

    TimelineViewTimelineRect* timelineRect = nullptr;
    int top = 0;
    int indent = 0;
    QVector<TimelineKeyGraphicsProxy*> keys;
    // The address the keys carry, shared by them all.
    std::shared_ptr<AddressWrapper> keysAddress;
    // The keys' parent in the view's scene.
    TimelineKeyLayer* keyLayer = nullptr;
    TimelineGfxProxCheckBox* checkBox = nullptr;
    // The state a row without its box yet is given; its box starts in it.
    bool expandedUnshown = false;
    LabelViewTimelineRect* labelRect = nullptr;
    QGraphicsSimpleTextItem* labelText = nullptr;
    QPointer<TimelineView> shownIn;
    // The scenes the items were made in: a scene deletes its items when it
    // goes, so the row must not delete them again.
    QPointer<QGraphicsScene> labelItemsScene;
    QPointer<QGraphicsScene> keyItemsScene;
    QHash<int, bool> moveVerdicts;
    // Laid out and shown, with keys, but with no key items made yet.
    bool keysPending = false;
};

#endif
