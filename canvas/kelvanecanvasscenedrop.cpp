/*
 * Turns drags over the canvas into a preview item, and drops into undoable changes to the current
 * entity and animation. The enter handler picks a preview maker by the kind of data, the move
 * handler keeps dragPreview under the pointer, and the drop handler runs the matching commit.
 * Images, objects and frame lists use a throwaway preview and change the document only on the
 * drop, whereas an animation is added as a sub-entity on entry and its drop records the final
 * place. dragPreview links these events, so a commit must read what it needs before endDragPreview
 * deletes a throwaway item.
 */
#include "canvas/kelvanecanvasscene.h"

#include <QDir>
#include <QFileInfo>
#include <QGraphicsSceneDragDropEvent>
#include <QMimeData>
#include <QSet>
#include <QUndoStack>
#include <QUrl>
#include <QWidget>

#include "canvas/animationdragsource.h"
#include "canvas/canvasdroppayload.h"
#include "canvas/entityinstance.h"
#include "canvas/objectgraphicsproxy.h"
#include "canvas/objectselectioncommand.h"
#include "canvas/topz.h"
#include "canvas/transformcontrolitemgroup.h"
#include "document/commands/keys/appendmainlinekeycommand.h"
#include "document/commands/refreshtimelinecommand.h"
#include "document/commands/refs/appendrefcommand.h"
#include "document/commands/refs/changeparentingcommand.h"
#include "document/commands/structure/appendobjectastimelinecommand.h"
#include "document/commands/structure/appendobjectcommand.h"
#include "document/file.h"
#include "document/kelxdata.h"
#include "model/animation.h"
#include "model/boneref.h"
#include "model/editorfeedback.h"
#include "model/entity.h"
#include "model/kelvanesettings.h"
#include "model/mainlinekey.h"
#include "model/object.h"
#include "model/timeline.h"
#include "model/timelinekey.h"
#include "model/zorderref.h"
#include "panels/animationlistdockwidget.h"
#include "panels/animationview.h"

namespace {

// Above the items of every entity instance.
const double PreviewZ = TopZ;
// Item data of a preview, read back by the drop.
enum PreviewData { ObjectIndexData = 256, StartTimeData = 258, EndTimeData = 259, NamesData = 260 };

// The drags differ only in position and pivot here: an image or object takes its pivot from the
// payload, a frame list uses 0, 0 and an animation 0, 0.5.
DisplayInfo dropTransform(QPointF at, double pivotX, double pivotY)
{
    return DisplayInfo(at.x(), at.y(), 0.0, 1.0, 1.0, pivotX, pivotY, 1.0, QColor(Qt::white), 200.0, 200.0);
}

// The image's name without its folders and without everything from its first ".".
QString objectNameForFile(File* file)
{
    // For example, body/arm.left.png becomes arm. Without a slash lastIndexOf gives -1, so mid(0)
    // keeps the whole name. A name starting with a dot, or no file, gives an empty string.
    QString name = file ? file->fileName(false) : QString();
    name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    const int dot = name.indexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

// The item's current transform placed where the item is.
DisplayInfo placedTransform(const ObjectGraphicsProxy* item)
{
    DisplayInfo info = item->currentInfo;
    info.setX(item->pos().x());
    info.setY(item->pos().y());
    return info;
}

// Gives a preview the picture it shows through the character map, never waiting for it: one
// on its way stands in at its file's size and draws nothing until it arrives.
void showPreviewPicture(ObjectGraphicsProxy* item, const FileInfo& image)
{
    File* own = image.file(false);
    File* shown = own ? own->charMapTarget()->address()->file(false) : nullptr;
    if (shown && shown->picturePending()) {
        item->placeholderExtent = shown->size();
        item->setPixmap(File::pendingPixmap());
        return;
    }
    item->setPixmap(image.pixmap(true));
}

// Drags that started in one of our own widgets; anything from another program has no source.
bool fromOurViews(const QGraphicsSceneDragDropEvent* event)
{
    return event->source() != nullptr;
}

// The first local file a drag from another program carries that is a sprite sheet's atlas
// description (by its name: it is not read here); empty for none.
QString draggedSheet(const QMimeData* data)
{
    if (!data || !data->hasUrls())
        return QString();
    for (const QUrl& url : data->urls()) {
        const QString path = url.isLocalFile() ? url.toLocalFile() : QString();
        if (QFileInfo(path).suffix().compare(QLatin1String("json"), Qt::CaseInsensitive) == 0)
            return path;
    }
    return QString();
}

// What a sheet dropped on the canvas needs instead: its frames are placed, from the Files tab.
QString sheetDropNote(const QString& sheet, KelxData* document)
{
    const QFileInfo file(sheet);
    const QString project = document ? document->filePath() : QString();
    const QString folder = project.isEmpty() ? QString() : QDir(project).canonicalPath();
    const QString canonical = file.canonicalFilePath();
    // Canonical paths resolve links and dots, so the same folder compares equal however it was
    // reached. They are empty for a path that does not exist, which counts as outside. The added
    // slash stops /work/game2/a.json from counting as part of /work/game.
    const bool inProject = !folder.isEmpty() && !canonical.isEmpty()
        && canonical.startsWith(folder + QLatin1Char('/'));
    if (inProject)
        return QObject::tr("%1 is a sprite sheet: its frames go on the canvas, not the sheet. Double-click it in "
                           "the Files tab to open its frames, then drag a frame onto the canvas.")
            .arg(file.fileName());
    return QObject::tr("%1 is a sprite sheet outside the project folder: copy it and its picture into the "
                       "project folder, double-click it in the Files tab to open its frames, then drag a frame "
                       "onto the canvas.")
        .arg(file.fileName());
}

}

void KelvaneCanvasScene::setAnimationDragSource(QWidget* view, AnimationDragSource* source)
{
    animationDragView = view;
    animationDrag = view ? source : nullptr;
}

// Walks from the animation through its sub-entity timelines, following the animation each key
// plays, so indirect nesting counts: if A plays B and B plays C, asking about A and C gives true.
// An animation does not count as nested in itself unless a key leads back to it, which is why
// enterSubEntityDrag tests for equality separately.
bool KelvaneCanvasScene::animationNests(Animation* animation, Animation* nested)
{
    // A null nested must stop here, because a key whose address leads to no animation would
    // otherwise equal it below.
    if (!animation || !nested)
        return false;
    QSet<Animation*> seen;
    QVector<Animation*> pending{animation};
    while (!pending.isEmpty()) {
        Animation* current = pending.takeLast();
        // The seen set makes the walk end even when animations play each other in a loop, and the
        // null test drops keys whose animation was not found.
        if (!current || seen.contains(current))
            continue;
        seen.insert(current);
        for (int i = 0; i < current->timelineCount(); ++i) {
            Timeline* line = current->timeline(i);
            Object* owner = line ? line->object() : nullptr;
            if (!owner || !owner->isSubEntity())
                continue;
            for (int k = 0; k < line->keyCount(); ++k) {
                TimelineKey* key = line->key(k);
                if (!key || key->entityInfo().animationAddress().isEmpty())
                    continue;
                Animation* played = key->entityInfo().animationAddress()->animation();
                if (played == nested)
                    return true;
                pending.append(played);
            }
        }
    }
    return false;
}

// Dispatch

void KelvaneCanvasScene::dragEnterEvent(QGraphicsSceneDragDropEvent* event)
{
    const QMimeData* data = event->mimeData();
    if (CanvasDropPayload::carriesImageOrObject(data)) {
        // The maker runs only if there is no preview yet and the drag is ours, and it builds the
        // preview as part of this test. A second enter while a preview exists is therefore refused
        // instead of putting two items in the scene.
        if (dragPreview || !fromOurViews(event) || !makeImageOrObjectPreview(event))
            event->ignore();
        return;
    }
    // A drag from another program has a null source, which would equal an unset animation view
    // without the first test.
    if (event->source() && event->source() == animationDragView.data()) {
        enterSubEntityDrag(event);
        return;
    }
    if (CanvasDropPayload::carriesFrameList(data)) {
        if (dragPreview || !fromOurViews(event) || !makeFrameListPreview(event))
            event->ignore();
        return;
    }
    // A sheet is told what to do on its way in, and taken so that its drop tells it again.
    const QString sheet = fromOurViews(event) ? QString() : draggedSheet(data);
    if (!sheet.isEmpty()) {
        EditorFeedback::current().showStatusMessage(sheetDropNote(sheet, model()), 15000);
        event->acceptProposedAction();
        return;
    }
    event->ignore();
}

void KelvaneCanvasScene::dragMoveEvent(QGraphicsSceneDragDropEvent* event)
{
    if (!fromOurViews(event)) {
        if (draggedSheet(event->mimeData()).isEmpty())
            event->ignore();
        else
            event->acceptProposedAction();
        return;
    }
    event->acceptProposedAction();
    if (!dragPreview)
        return;
    const QPointF at = event->scenePos();
    dragPreview->setPos(at);
    dragPreview->currentInfo.setX(at.x());
    dragPreview->currentInfo.setY(at.y());
    if (dragPreview->isSubEntity(nullptr)) {
        dragPreview->refreshSubEntity(nullptr);
        // The new sub-entity is selected: its box goes with it.
        if (transformControl && transformControl->hasChild(dragPreview))
            fitBoxToSelection();
    }
}

void KelvaneCanvasScene::dragLeaveEvent(QGraphicsSceneDragDropEvent* event)
{
    // Whatever the drag, a drag that leaves ends its preview: a later one must not find it.
    const bool owned = CanvasDropPayload::carriesImageOrObject(event->mimeData());
    // Read before endDragPreview clears the pointer. Image and object drags stop short of the base
    // handler, and are accepted only if they had a preview to end.
    const bool hadPreview = dragPreview != nullptr;
    endDragPreview();
    if (owned) {
        if (hadPreview)
            event->accept();
        return;
    }
    QGraphicsScene::dragLeaveEvent(event);
}

void KelvaneCanvasScene::dropEvent(QGraphicsSceneDragDropEvent* event)
{
    QGraphicsScene::dropEvent(event);
    const QMimeData* data = event->mimeData();
    if (CanvasDropPayload::carriesImageOrObject(data) || CanvasDropPayload::carriesFrameList(data)) {
        if (!fromOurViews(event)) {
            event->ignore();
            return;
        }
        event->accept();
        const bool frameList = !CanvasDropPayload::carriesImageOrObject(data);
        bool done = true;
        // Only a throwaway preview is committed here. With none, done stays true, and the box
        // refresh and signal still follow. A commit that returns false has pushed nothing, so both
        // are skipped.
        if (dragPreview && !dragPreview->entityInstance())
            done = frameList ? commitFrameListDrop() : commitImageOrObjectDrop();
        endDragPreview();
        if (!done)
            return;
        refreshTransformBox(true);
        emit newObjectDropped();
        return;
    }
    const QString sheet = fromOurViews(event) ? QString() : draggedSheet(data);
    if (!sheet.isEmpty()) {
        // Nothing is placed: the note says how its frames are.
        EditorFeedback::current().showStatusMessage(sheetDropNote(sheet, model()), 15000);
        event->setDropAction(Qt::IgnoreAction);
        event->accept();
        return;
    }
    if (dragPreview && dragPreview->entityInstance() && dragPreview->isSubEntity(nullptr)) {
        commitSubEntityDrop();
        endDragPreview();
    }
    emit newObjectDropped();
}

// Previews

ObjectGraphicsProxy* KelvaneCanvasScene::newDragPreview()
{
    ObjectGraphicsProxy* item = new ObjectGraphicsProxy(nextPreviewIndex++, nullptr, nullptr, -1);
    addItem(item);
    item->setZValue(PreviewZ);
    dragPreview = item;
    return item;
}

// Does nothing when there is no preview, as when a commit has already ended it and dropEvent ends
// it again. Any earlier copy of the pointer to a throwaway item dangles after this call.
void KelvaneCanvasScene::endDragPreview()
{
    ObjectGraphicsProxy* item = dragPreview;
    dragPreview = nullptr;
    // An instance's item (a dragged sub-entity) stays with its instance.
    if (item && !item->entityInstance()) {
        removeItem(item);
        delete item;
    }
}

// Returns false to refuse the drag, and each refusal comes before newDragPreview, so none leaves
// an item in the scene. No command is pushed here: commitImageOrObjectDrop makes the change later
// from what is stored on the item.
bool KelvaneCanvasScene::makeImageOrObjectPreview(QGraphicsSceneDragDropEvent* event)
{
    const CanvasDropPayload payload = CanvasDropPayload::read(event->mimeData());
    KelxData* document = model();
    if (payload.kind != CanvasDropPayload::ImageFile && payload.kind != CanvasDropPayload::ObjectInstance)
        return false;
    if (!document)
        return false;
    File* file = payload.folderId >= 0 ? document->file(payload.folderId, payload.fileId) : nullptr;

    Object* dragged = nullptr;
    if (payload.kind == CanvasDropPayload::ObjectInstance) {
        EntityInstance* current = entityInstance(-1);
        Entity* entity = current ? current->entity() : nullptr;
        dragged = entity ? entity->object(payload.objectIndex) : nullptr;
        // An object that is not there has nothing to drop.
        if (!dragged)
            return false;
        MainlineKey* key = current->mainlineKey(false);
        // An object the current key already refers to is refused and announced by the signal, so
        // the drop cannot add a second reference to it there.
        if (key && key->refFromObjectName(dragged->name())) {
            emit recievedInvalidDrag();
            return false;
        }
    } else if (!file) {
        return false;
    }

    ObjectGraphicsProxy* item = newDragPreview();
    DisplayInfo info = dropTransform(event->scenePos(), payload.pivotX, payload.pivotY);
    // commitImageOrObjectDrop reads this back: 0 or more picks an object of the entity, while a
    // negative value has a new one made from the file.
    item->setData(ObjectIndexData, payload.objectIndex);
    if (file) {
        info.setPivotFile(file);
        item->heldObjectType = payload.sprite ? SpriteObjectType : SkinObjectType;
        const FileInfo image(file);
        item->refreshToFileInfo(image);
        showPreviewPicture(item, image);
    } else {
        item->heldObjectType = dragged->objectType();
        item->objectId = dragged->id();
        item->makeObjectToType(true);
    }
    item->refreshToDisplayInfo(info, false, nullptr, true, false, nullptr, nullptr);
    event->accept();
    return true;
}

bool KelvaneCanvasScene::makeFrameListPreview(QGraphicsSceneDragDropEvent* event)
{
    const CanvasDropPayload payload = CanvasDropPayload::read(event->mimeData());
    KelxData* document = model();
    if (payload.kind != CanvasDropPayload::ImageFileNameList || !document)
        return false;
    File* first = document->file(payload.names.first(), false);
    if (!first)
        return false;
    ObjectGraphicsProxy* item = newDragPreview();
    DisplayInfo info = dropTransform(event->scenePos(), 0.0, 0.0);
    info.setPivotFile(first);
    item->heldObjectType = SpriteObjectType;
    const FileInfo image(first);
    item->refreshToFileInfo(image);
    showPreviewPicture(item, image);
    item->refreshToDisplayInfo(info, false, nullptr, true, false, nullptr, nullptr);
    item->setPos(event->scenePos());
    item->setData(ObjectIndexData, -1);
    item->setData(StartTimeData, payload.startTime);
    item->setData(EndTimeData, payload.endTime);
    item->setData(NamesData, payload.names);
    event->accept();
    return true;
}

// Commits

void KelvaneCanvasScene::raiseInBand(ObjectGraphicsProxy* item, EntityInstance* instance)
{
    // Rows are 500 apart and the item goes just below the next row's start. Row 2 gives 499 + 1000
    // = 1499 for an instance with an onion parent and 1001499 for one without, which lifts the
    // latter above the onion copies.
    if (item && instance)
        item->setZValue(499.0 + 500.0 * instance->row() + (instance->onionParent() ? 0.0 : 1000000.0));
}

// Does nothing unless exactly one timeline item is selected and it is a bone with a reference. It
// reads the live selection, so it has to run before the dropped item is selected. boneInfo, if
// given, is written only when the parenting goes ahead; otherwise the caller's default stands.
void KelvaneCanvasScene::parentToSelectedBone(MainlineKey* key, ObjectRef* child, DisplayInfo* boneInfo)
{
    const QList<ObjectGraphicsProxy*> selected = timelineProxys(selectedItems(), false);
    if (!key || !child || selected.size() != 1 || !selected.first()->isBone())
        return;
    ObjectGraphicsProxy* bone = selected.first();
    ObjectRef* boneRef = bone->ref(false);
    if (!boneRef)
        return;
    if (boneInfo)
        *boneInfo = bone->currentInfo;
    undoStack()->push(new ChangeParentingCommand(*key, this, child, boneRef, EntityInstance::identityInfo(),
                                                 bone->currentInfo, true));
}

// Expects an open undo bracket and closes it. Parenting comes first, while the old selection still
// names the bone; only then does the new item become the sole selection. The result is null if the
// timeline has no item. dragPreview is left pointing at the result, so the callers reset it.
ObjectGraphicsProxy* KelvaneCanvasScene::selectDroppedItem(EntityInstance* current, Timeline* timeline,
                                                          MainlineKey* key)
{
    ObjectGraphicsProxy* item = current->timelineProxy(timeline);
    raiseInBand(item, current);
    if (item)
        parentToSelectedBone(key, item->ref(false), nullptr);
    // The dropped item stands as the preview until the bracket is closed, so that it is spared.
    dragPreview = item;
    if (dragPreview) {
        clearSelection();
        dragPreview->setSelected(true);
    }
    endUndoWithSelection(false, true, true);
    finishDrop();
    return dragPreview;
}

void KelvaneCanvasScene::fitBoxToSelection()
{
    if (!transformControl)
        return;
    transformControl->setIdentityState(nullptr, true);
    transformControl->setBoxToChildren(true);
}

// The last step of each placement, run after its undo bracket has closed. The box is fitted after
// the refresh, so that it is laid round the items as they then stand.
void KelvaneCanvasScene::finishDrop()
{
    refresh(false, false, false, false);
    fitBoxToSelection();
    if (KelxData* document = model())
        emit document->boneStructureChanged();
}

// Pushing a command on a QUndoStack runs it at once, so the lookup that follows can find the
// timeline just added. A timeline the object already has is reused. Returns null when the entity
// has no object of that name.
Timeline* KelvaneCanvasScene::timelineForDroppedObject(Entity* entity, Animation* animation, const QString& name)
{
    Object* object = entity->objectFromName(name);
    if (object && !animation->timelineFromObjectName(name))
        undoStack()->push(new AppendObjectAsTimelineCommand(animation, object, this));
    return object ? animation->timelineFromObjectId(object->id()) : nullptr;
}

bool KelvaneCanvasScene::commitImageOrObjectDrop()
{
    ObjectGraphicsProxy* preview = dragPreview;
    EntityInstance* current = entityInstance(-1);
    Entity* entity = current ? current->entity() : nullptr;
    Animation* animation = current ? current->animation() : nullptr;
    QUndoStack* stack = undoStack();
    if (!entity || !animation || !stack)
        return false;
    const bool skin = preview->heldObjectType == SkinObjectType;
    const int index = preview->data(ObjectIndexData).toInt();
    Object* existing = index >= 0 ? entity->object(index) : nullptr;
    File* file = preview->currentFileInfo.file(false);
    if (index >= 0 ? !existing : !file)
        return false;

    const QString typeName = skin ? QStringLiteral("skin") : preview->objectTypeName();
    startUndoWithSelection(QStringLiteral("new ") + typeName + QStringLiteral(" created"), false, true);
    QString name;
    if (!existing) {
        name = entity->uniqueObjectName(objectNameForFile(file));
        Object added(name, SpriteObjectType);
        stack->push(new AppendObjectCommand(&added, entity, false));
    } else {
        name = existing->name();
    }
    Timeline* timeline = timelineForDroppedObject(entity, animation, name);
    // The bracket opened above has to be closed on this way out too. The result is true because a
    // command may already have been pushed.
    if (!timeline) {
        endUndoWithSelection(false, true, false);
        return true;
    }
    const DisplayInfo info = placedTransform(preview);
    const int time = current->currentTime(false);
    // With true the lookup wants a key at this very time, so a missing one is added. With false,
    // as below, it settles for the key in force at that time.
    if (!animation->mainlineKeyFromTime(time, true))
        stack->push(new AppendMainlineKeyCommand(animation, time));
    if (MainlineKey* key = animation->mainlineKeyFromTime(time, false)) {
        if (skin || preview->isBone())
            stack->push(new AppendRefCommand(*key, this, new BoneRef(timeline), -1));
        stack->push(new AppendRefCommand(*key, this, new ZRef(timeline, skin ? 0 : -1), -1));
    }
    const TimelineKey key(preview->currentFileInfo, info, TweenInfo(), time, preview->currentEntityInfo,
                          ValKey_DEPRECATED(), SkinInfo());
    timeline->createUndoFromKey(key, this, false, false, false);

    // This deletes the preview, so nothing below may use it; its type lives on in skin. It also
    // clears dragPreview for the real item that selectDroppedItem puts there.
    endDragPreview();
    current->setCurrentAnimation(animation, KelvaneSettings::updateStamp());
    ObjectGraphicsProxy* item = selectDroppedItem(current, timeline, animation->mainlineKeyFromTime(time, false));
    if (skin && item)
        item->heldObjectType = SkinObjectType;
    dragPreview = nullptr;
    return true;
}

// One object and one timeline serve the whole list, with a timeline key for each file found, all
// in one undo step. The checks and the reading of the stored times and names come before the
// bracket opens, so false means nothing was changed.
bool KelvaneCanvasScene::commitFrameListDrop()
{
    ObjectGraphicsProxy* preview = dragPreview;
    EntityInstance* current = entityInstance(-1);
    Entity* entity = current ? current->entity() : nullptr;
    Animation* animation = current ? current->animation() : nullptr;
    KelxData* document = model();
    QUndoStack* stack = undoStack();
    File* first = preview->currentFileInfo.file(false);
    if (!entity || !animation || !stack || !document || !first)
        return false;
    const int start = preview->data(StartTimeData).toInt();
    const int end = preview->data(EndTimeData).toInt();
    const QStringList names = preview->data(NamesData).toStringList();
    if (names.isEmpty())
        return false;

    startUndoWithSelection(QStringLiteral("new sprite created"), false, true);
    const QString name = entity->uniqueObjectName(objectNameForFile(first));
    Object added(name, SpriteObjectType);
    stack->push(new AppendObjectCommand(&added, entity, false));
    Timeline* timeline = timelineForDroppedObject(entity, animation, name);
    if (!timeline) {
        endUndoWithSelection(false, true, false);
        return true;
    }
    const DisplayInfo info = placedTransform(preview);
    const int count = names.size();
    int previousRow = 0;
    int lastTime = current->currentTime(false);
    // Over a span shorter than the frame count the spread times repeat; each frame then
    // takes the millisecond after the one before, which the span still holds.
    int previousKeyTime = start - 1;
    for (int i = 0; i < count; ++i) {
        // A name with no file is passed over without moving the others: its slot in the spread
        // stays empty.
        File* file = document->file(names.at(i), false);
        if (file) {
            // The even spread stops one share short of the end: 0 to 100 with four frames gives 0,
            // 25, 50, 75. With 0 to 3 it would give 0, 0, 1, 2, and the lower bound turns that
            // into 0, 1, 2, 3.
            const int t = qMax(int(start + double(end - start) * (double(i) / double(count))), previousKeyTime + 1);
            previousKeyTime = t;
            if (!animation->mainlineKeyFromTime(t, true))
                stack->push(new AppendMainlineKeyCommand(animation, t));
            if (MainlineKey* atTime = animation->mainlineKeyFromTime(t, true)) {
                const int row = atTime->row();
                // Mainline keys lying between two frames need the reference too, or they would not
                // list the sprite: going from row 2 to row 5, rows 3 and 4 each get one.
                for (int r = previousRow + 1; r < row; ++r) {
                    if (MainlineKey* between = animation->mainlineKey(r))
                        stack->push(new AppendRefCommand(*between, this, new ZRef(timeline, -1), -1));
                }
                MainlineKey* inForce = animation->mainlineKeyFromTime(t, false);
                // The key may already refer to this object, and a second reference would duplicate
                // it.
                if (inForce && !inForce->refFromId(timeline->objectId(), -1))
                    stack->push(new AppendRefCommand(*inForce, this, new ZRef(timeline, -1), -1));
            }
            const TimelineKey key(FileInfo(file), info, TweenInfo(), t, preview->currentEntityInfo,
                                  ValKey_DEPRECATED(), SkinInfo());
            timeline->createUndoFromKey(key, this, false, false, false);
            lastTime = t;
        }
        if (MainlineKey* last = animation->mainlineKeyFromTime(lastTime, false))
            previousRow = last->row();
    }

    endDragPreview();
    selectDroppedItem(current, timeline, animation->mainlineKeyFromTime(lastTime, false));
    dragPreview = nullptr;
    return true;
}

// Unlike the other kinds, this changes the document on entry: object, timeline, keys and reference
// go in as one undo step, so that a real sub-entity follows the pointer. The drop then adds a
// second step with the final position. The early returns before the bracket opens change nothing
// in the document.
void KelvaneCanvasScene::enterSubEntityDrag(QGraphicsSceneDragDropEvent* event)
{
    EntityInstance* current = entityInstance(-1);
    Animation* shown = current ? current->animation() : nullptr;
    Entity* entity = current ? current->entity() : nullptr;
    if (!animationDrag || !animationDrag->held || animationDrag->animation.isEmpty() || !entity || !shown)
        return;
    Animation* dragged = animationDrag->animation->animation();
    Entity* draggedEntity = dragged ? dragged->parentEntity() : nullptr;
    // An animation that plays the current one, directly or through others, would play itself.
    if (!dragged || !draggedEntity || dragged == shown || animationNests(dragged, shown))
        return;
    QUndoStack* stack = undoStack();
    if (!stack || dragPreview)
        return;
    // Released only once the checks above have passed, so a refused drag leaves the source held.
    animationDrag->release();

    const DisplayInfo info = dropTransform(event->scenePos(), 0.0, 0.5);
    EntityInfo payload;
    payload.animationAddress() = dragged->address();
    payload.setTimeRatio(0.0);
    event->accept();

    startUndoWithSelection(QStringLiteral("Added SubEntity ") + draggedEntity->name() + QLatin1Char(':')
                               + dragged->name(),
                           false, true);
    const QString name = entity->uniqueObjectName(draggedEntity->name());
    Object added(name, SubEntityObjectType);
    stack->push(new AppendObjectCommand(&added, entity, false));
    Object* object = entity->objectFromName(name);
    if (object && !shown->timelineFromObjectName(name))
        stack->push(new AppendObjectAsTimelineCommand(shown, object, this));
    const int time = current->currentTime(false);
    Timeline* timeline = object ? shown->timelineFromObjectId(object->id()) : nullptr;
    if (!timeline) {
        endUndoWithSelection(false, true, false);
        return;
    }
    if (!shown->mainlineKeyFromTime(time, true))
        stack->push(new AppendMainlineKeyCommand(shown, time));
    MainlineKey* key = shown->mainlineKeyFromTime(time, false);
    if (key)
        stack->push(new AppendRefCommand(*key, this, new ZRef(timeline, -1), -1));
    timeline->createUndoFromKey(TimelineKey(payload, info, TweenInfo(), time), this, false, false, false);
    key = shown->mainlineKeyFromTime(time, false);
    ObjectRef* reference = key ? key->refFromId(timeline->objectId(), -1) : nullptr;
    // Starts as identity and takes the bone's transform only if the new reference is parented. It
    // must last until the drop, where commitSubEntityDrop maps the final position through it.
    dragParentInfo = EntityInstance::identityInfo();
    if (reference)
        parentToSelectedBone(key, reference, &dragParentInfo);
    refresh(false, false, false, false);
    stack->push(new ObjectSelectionCommand(this, true, false, true));
    // The item is looked for after the refresh and selected before the step is closed. As
    // dragPreview it is what dragMoveEvent moves and what dropEvent hands to commitSubEntityDrop;
    // because it has an entity instance, endDragPreview will not delete it.
    if (ObjectGraphicsProxy* item = objectIdProxy(object->id(), nullptr)) {
        clearSelection();
        item->setSelected(true);
        dragPreview = item;
    }
    if (MainlineKey* inForce = current->mainlineKey(true))
        createUndoKeysForMandatoryRefs(inForce);
    stack->push(new RefreshTimelineCommand(model(), true));
    closeUndoStep();
    finishDrop();
}

// Writes a key at the current time for the sub-entity that enterSubEntityDrag added, in an undo
// step of its own. The object is looked up again by name in the current entity, and if it or its
// timeline is not found, nothing is changed.
void KelvaneCanvasScene::commitSubEntityDrop()
{
    ObjectGraphicsProxy* item = dragPreview;
    EntityInstance* current = entityInstance(-1);
    Entity* entity = current ? current->entity() : nullptr;
    Animation* animation = current ? current->animation() : nullptr;
    QUndoStack* stack = undoStack();
    Object* owner = item->object();
    Object* object = owner && entity ? entity->objectFromName(owner->name()) : nullptr;
    Timeline* timeline = object && animation ? animation->timelineFromObjectId(object->id()) : nullptr;
    if (!timeline || !stack)
        return;
    startUndoWithSelection(QStringLiteral("new subEntity moved"), false, true);
    const DisplayInfo info = placedTransform(item);
    const int time = current->currentTime(false);
    if (!animation->mainlineKeyFromTime(time, true))
        stack->push(new AppendMainlineKeyCommand(animation, time));
    TimelineKey key(item->currentFileInfo, info, TweenInfo(), time, item->currentEntityInfo, ValKey_DEPRECATED(),
                    SkinInfo());
    // The item's position is in scene terms, but under a bone the key needs values relative to
    // that bone, so the transform is mapped through the parent recorded on entry. With no bone it
    // goes through identity.
    key.displayInfo() = info.mapToParentInfo(dragParentInfo);
    timeline->createUndoFromKey(key, this, false, false, false);
    clearSelection();
    item->setSelected(true);
    endUndoWithSelection(false, true, true);
    finishDrop();
    // The animation list shows the document as the drop left it.
    if (auto* view = qobject_cast<AnimationView*>(animationDragView.data()))
        if (view->listDock)
            view->listDock->setModelToKelx(nullptr);
    refreshTransformBox(false);
}
