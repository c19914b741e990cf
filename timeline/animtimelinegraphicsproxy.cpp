/*
 * Links the row of one object timeline to its model and to its item on the canvas. The timeline is
 * looked up through its address on each use, so it may be null at any call, while the canvas item
 * is remembered and searched for again when it is lost. Key items are matched to timeline keys by
 * position, and the curve, menu, copy and delete methods build on that match. color also stores
 * the label's colour for textColor, so it has to be asked first.
 */
#include "timeline/animtimelinegraphicsproxy.h"

#include <QMenu>

#include "canvas/canvasitems.h"
#include "canvas/editorcontext.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/objectgraphicsproxy.h"
#include "document/commands/refreshtimelinecommand.h"
#include "document/commands/undomacroguard.h"
#include "document/kelxdata.h"
#include "mesh/skininfo.h"
#include "model/animation.h"
#include "model/entityinfo.h"
#include "model/fileinfo.h"
#include "model/kelvanesettings.h"
#include "model/object.h"
#include "model/objecttype.h"
#include "model/timeline.h"
#include "model/timelinekey.h"
#include "model/ui/soundchangedialog.h"
#include "model/valkey_deprecated.h"
#include "timeline/curveeditordialog.h"
#include "timeline/curvefloater.h"
#include "timeline/keycurvemenu.h"
#include "timeline/timelinekeygraphicsproxy.h"
#include "timeline/timelineview.h"

namespace {

// Only these four kinds are looked up on the canvas; for others, such as sounds and events, the
// scene is not asked at all.
bool hasCanvasKind(Timeline* timeline)
{
    if (!timeline)
        return false;
    const int type = timeline->objectType();
    return type == SpriteObjectType || type == BoneObjectType || type == PointObjectType || type == BoxObjectType;
}

} // namespace

// The meta-data row is not copied: the new row starts with an empty one and needs setTo to fill
// it.
AnimTimelineGraphicsProxy::AnimTimelineGraphicsProxy(const AnimTimelineGraphicsProxy& other)
    : TimelineGraphicsProxy(other), canvasItemAddress(other.canvasItemAddress), labelTextColor(Qt::lightGray)
{
}

// The target keeps its own meta-data row and label colour, so a setTo has to follow here too.
AnimTimelineGraphicsProxy& AnimTimelineGraphicsProxy::operator=(const AnimTimelineGraphicsProxy& other)
{
    TimelineGraphicsProxy::operator=(other);
    canvasItemAddress = other.canvasItemAddress;
    return *this;
}

AnimTimelineGraphicsProxy::~AnimTimelineGraphicsProxy() = default;

Timeline* AnimTimelineGraphicsProxy::timeline()
{
    return address->timeline();
}

KelvaneCanvasScene* AnimTimelineGraphicsProxy::scene()
{
    return EditorContext::mainScene;
}

// A null timeline only drops the canvas item; the row's address and its meta-data row stay as they
// were.
void AnimTimelineGraphicsProxy::setTo(Timeline* newTimeline)
{
    if (!newTimeline) {
        canvasItemAddress->invalidate();
        return;
    }
    setAddress(newTimeline->address());
    metaDataRow.setTo(newTimeline);
    ObjectGraphicsProxy* item = hasCanvasKind(newTimeline) && scene() ? scene()->timelineProxy(newTimeline, nullptr)
                                                                      : nullptr;
    // A miss is not final, as sceneProx asks the scene again when the item is next needed.
    if (item)
        canvasItemAddress->setDirectPointer(item, false);
    else
        canvasItemAddress->invalidate();
}

// Tries the remembered address first and the scene second, and stores what the scene finds. A miss
// is not stored, so each later call searches again.
ObjectGraphicsProxy* AnimTimelineGraphicsProxy::sceneProx()
{
    Timeline* rowTimeline = timeline();
    if (!hasCanvasKind(rowTimeline))
        return nullptr;
    if (ObjectGraphicsProxy* item = CanvasItems::objectItem(*canvasItemAddress))
        return item;
    ObjectGraphicsProxy* item = scene() ? scene()->timelineProxy(rowTimeline, nullptr) : nullptr;
    if (item)
        canvasItemAddress->setDirectPointer(item, false);
    return item;
}

bool AnimTimelineGraphicsProxy::hasCanvasItem()
{
    return sceneProx() != nullptr;
}

// The third item stands for key 2. Null comes back for an item of another row, and when the model
// has fewer keys than the row has items.
TimelineKey* AnimTimelineGraphicsProxy::timelineKeyFromProx(TimelineKeyGraphicsProxy* item)
{
    Timeline* rowTimeline = timeline();
    const int index = item ? keys.indexOf(item) : -1;
    if (!rowTimeline || index < 0 || index >= rowTimeline->keyCount())
        return nullptr;
    return rowTimeline->key(index);
}

// An item without a key behind it adds a null, so the length equals the number of selected items.
// The root's deletion compares that length with the scene's selection, and users of the list have
// to expect nulls.
QVector<TimelineKey*> AnimTimelineGraphicsProxy::selectedKeys()
{
    QVector<TimelineKey*> selected;
    for (TimelineKeyGraphicsProxy* item : keys)
        if (item && item->isSelected())
            selected.append(timelineKeyFromProx(item));
    return selected;
}

// A selected key is held back only if it is mandatory and its mainline key stays. Selected alone,
// such a key is left out; with its mainline key in the list, it goes. A key without a mainline key
// goes in either case, and a null list means that no mainline key goes.
QVector<TimelineKey*> AnimTimelineGraphicsProxy::timeKeysToDelete(QVector<MainlineKey*>* goingMainlineKeys)
{
    QVector<TimelineKey*> going;
    for (TimelineKeyGraphicsProxy* item : keys) {
        if (!item || !item->isSelected())
            continue;
        TimelineKey* key = timelineKeyFromProx(item);
        if (!key)
            continue;
        MainlineKey* mainKey = key->mainKey();
        const bool mainlineKeyStays = mainKey && !(goingMainlineKeys && goingMainlineKeys->contains(mainKey));
        if (mainlineKeyStays && key->keyIsMandatory())
            continue;
        going.append(key);
    }
    return going;
}

QPair<AddressWrapper, ValueLineHolder> AnimTimelineGraphicsProxy::copiedHolder(int length)
{
    return metaDataRow.copyOfSelected(length);
}

QString AnimTimelineGraphicsProxy::label()
{
    Timeline* rowTimeline = timeline();
    return rowTimeline ? rowTimeline->name() : QString();
}

int AnimTimelineGraphicsProxy::height(bool withChildren)
{
    Timeline* rowTimeline = timeline();
    const bool sound = rowTimeline && rowTimeline->objectType() == SoundObjectType;
    // Sound rows are 40 higher than others, with or without their children.
    return TimelineGraphicsProxy::height(withChildren) + (sound ? 40 : 0);
}

// Selection outranks hovering, so an item that is both gets the selected colour. Each branch also
// sets labelTextColor to suit the background it returns.
QColor AnimTimelineGraphicsProxy::color()
{
    ObjectGraphicsProxy* item = sceneProx();
    if (item && item->isSelected()) {
        labelTextColor = Qt::black;
        return QColor(233, 139, 27);
    }
    bool hovered = item && scene() && scene()->hoveredProxy == item;
    if (!hovered && item) {
        TimelineView* view = rowView();
        // An item also counts as hovered by its name alone. Without the isEmpty test, an item with
        // an empty name would match whenever no name is hovered.
        hovered = view && !view->hoveredObjectName.isEmpty() && item->name() == view->hoveredObjectName;
    }
    if (hovered) {
        labelTextColor = Qt::white;
        return QColor(179, 127, 67);
    }
    labelTextColor = Qt::lightGray;
    return QColor(50, 50, 50);
}

QColor AnimTimelineGraphicsProxy::textColor()
{
    // A colour that was never set is invalid, which is the case until color has run; light gray
    // stands in for it.
    return labelTextColor.isValid() ? labelTextColor : QColor(Qt::lightGray);
}

QVector<int> AnimTimelineGraphicsProxy::keyTimes()
{
    QVector<int> times;
    if (Timeline* rowTimeline = timeline())
        for (int i = 0; i < rowTimeline->keyCount(); ++i)
            if (TimelineKey* key = rowTimeline->key(i))
                times.append(key->time(true));
    return times;
}

QVector<TimelineGraphicsProxy*> AnimTimelineGraphicsProxy::childTimelines()
{
    return {&metaDataRow};
}

// Where the row has a canvas item, its state overrides what the base call selected: all keys are
// selected with it or deselected with it. Rows without one keep the base call's result.
void AnimTimelineGraphicsProxy::selectAllFromSceneSelection()
{
    TimelineGraphicsProxy::selectAllFromSceneSelection();
    ObjectGraphicsProxy* item = sceneProx();
    if (!item)
        return;
    const bool selected = item->isSelected();
    // Key items are made only for selecting; where none exist there is nothing to deselect.
    if (selected)
        ensureKeyItems();
    for (TimelineKeyGraphicsProxy* keyItem : keys)
        if (keyItem)
            keyItem->setSelected(selected);
}

void AnimTimelineGraphicsProxy::setCurveEditorToKey(TimelineKeyGraphicsProxy* item)
{
    // Unlike in the root row, an item without a key leaves the curve floater alone.
    if (TimelineKey* key = timelineKeyFromProx(item))
        CurveFloater::showBeside(key, item);
}

void AnimTimelineGraphicsProxy::showMenu(TimelineKeyGraphicsProxy* item, QPointF scenePos)
{
    TimelineKey* key = timelineKeyFromProx(item);
    Timeline* keyTimeline = key ? key->parentTimeline() : nullptr;
    const bool sound = keyTimeline && keyTimeline->objectType() == SoundObjectType;
    showKeyMenu(item, scenePos, key ? &key->tweenInfo() : nullptr, sound);
}

TweenInfo AnimTimelineGraphicsProxy::getTweenInfo(TimelineKeyGraphicsProxy* item)
{
    TimelineKey* key = timelineKeyFromProx(item);
    return key ? key->tweenInfo() : TweenInfo();
}

void AnimTimelineGraphicsProxy::changeTweenInfoCommand(TimelineKeyGraphicsProxy* item, TweenInfo curve)
{
    if (TimelineKey* key = timelineKeyFromProx(item))
        key->changeTweenInfoCommand(curve);
}

// Does nothing for rows other than sound rows.
void AnimTimelineGraphicsProxy::openSpecialDialog(TimelineKeyGraphicsProxy* item)
{
    Timeline* rowTimeline = timeline();
    TimelineKey* key = timelineKeyFromProx(item);
    if (!rowTimeline || rowTimeline->objectType() != SoundObjectType || !key)
        return;
    SoundChangeDialog* dialog = new SoundChangeDialog(rowView(), key);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // exec returns once the dialog is closed, and closing deletes it, so the pointer must not be
    // used after this line.
    dialog->exec();
}

void AnimTimelineGraphicsProxy::openCustomTweenEditor(TimelineKeyGraphicsProxy* item)
{
    TimelineKey* key = timelineKeyFromProx(item);
    TimelineView* view = rowView();
    if (!key || !view)
        return;
    runCurveEditor(new CurveEditorDialog(view, key), view);
}

// Adds a trigger key at the given time to a sound or event row; other kinds are ignored.
void AnimTimelineGraphicsProxy::performSpecialActionAtTime(int time)
{
    Timeline* rowTimeline = timeline();
    if (!rowTimeline)
        return;
    const int type = rowTimeline->objectType();
    if (type != SoundObjectType && type != EventObjectType)
        return;
    TimelineView* view = rowView();
    KelxData* document = rowTimeline->model();
    Object* object = rowTimeline->object();
    // With something missing no key can be made, so the view, if there is one, moves its handle to
    // the time instead.
    if (!view || !view->entityInstance() || !document || !object) {
        if (view)
            view->setHandleToTime();
        return;
    }
    const DisplayInfo transform(0, 0, 0, 1, 1, 0, 0, 1, Qt::white, 200, 200);
    const bool sound = type == SoundObjectType;
    // A sound key also carries its file, found by joining the document's path and the object's
    // sound file; an event key needs only transform and time.
    TimelineKey key = sound ? TimelineKey(FileInfo(document->file(document->filePath() + object->soundFile(), false)),
                                          transform, TweenInfo(), time, EntityInfo(), ValKey_DEPRECATED(), SkinInfo())
                            : TimelineKey(transform, time);
    const QString text = QStringLiteral("added ") + (sound ? QStringLiteral("sound") : QStringLiteral("event"))
                         + QStringLiteral(" trigger ") + rowTimeline->name();
    // The macro lasts until the end of the scope, so the key and both refresh commands are undone
    // as one step.
    UndoMacroGuard step(document->undoStack(), text);
    document->pushUndo(new RefreshTimelineCommand(document, false));
    rowTimeline->createUndoFromKey(key, EditorContext::mainScene, false, false, false);
    document->pushUndo(new RefreshTimelineCommand(document, true));
}
