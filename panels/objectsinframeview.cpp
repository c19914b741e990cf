/*
 * Lists the z-ordered references of the current mainline key, highest first, and carries
 * selection, hover, renames and drops between the list and the canvas. refill takes the key, lets
 * showKey rebuild rows that differ from the last fill, then copies the canvas selection into the
 * list. In the other direction, onSelectionChanged selects canvas items by name and
 * on_listView_dataChanged turns an edited text into an undoable rename. The refilling flag and the
 * mirror's syncingSelection keep changes made by code from being handled as the user's. Row
 * numbers run against the z order, so the handlers convert between them.
 */
#include "panels/objectsinframeview.h"

#include <QDropEvent>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QWheelEvent>

#include "canvas/editorcontext.h"
#include "canvas/entityinstance.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/objectgraphicsproxy.h"
#include "canvas/transformcontrolitemgroup.h"
#include "document/commands/structure/renameobjectcommand.h"
#include "document/kelxdata.h"
#include "document/pictures/pictureloader.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/kelvanesettings.h"
#include "model/mainlinekey.h"
#include "model/object.h"
#include "model/objectref.h"
#include "model/zorderref.h"
#include "model/timeline.h"
#include "model/timelinekey.h"
#include "panels/listcanvasmirror.h"
#include "panels/listzoom.h"
#include "panels/objectlistdelegate.h"
#include "panels/viewdrag.h"

ObjectsInFrameView::ObjectsInFrameView(QWidget* parent) : QListView(parent)
{
    items = new QStandardItemModel(0, 1, this);
    rows = new ObjectListDelegate(this);
    setModel(items);
    setItemDelegate(rows);
    setMouseTracking(true);
    mirror = new ListCanvasMirror(this, [this](QMouseEvent* move) { mouseMoveEvent(move); });
    connect(mirror, &ListCanvasMirror::hovered, this, &ObjectsInFrameView::hovered);
    connect(mirror, &ListCanvasMirror::hoverOut, this, &ObjectsInFrameView::hoverOut);
    // setModel installs a new selection model, so this connection has to come after it.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &ObjectsInFrameView::onSelectionChanged);
    connect(items, &QStandardItemModel::dataChanged, this, &ObjectsInFrameView::modelEdited);
    connect(items, &QStandardItemModel::rowsInserted, this, &ObjectsInFrameView::modelEdited);
    connect(items, &QStandardItemModel::rowsRemoved, this, &ObjectsInFrameView::modelEdited);
    connect(items, &QStandardItemModel::rowsMoved, this, &ObjectsInFrameView::modelEdited);
    connect(items, &QStandardItemModel::layoutChanged, this, &ObjectsInFrameView::modelEdited);
    connect(items, &QStandardItemModel::modelReset, this, &ObjectsInFrameView::modelEdited);
    // Slots run in the order they were connected, so modelEdited has dropped the cached names
    // before a rename is handled.
    connect(items, &QStandardItemModel::dataChanged, this, &ObjectsInFrameView::on_listView_dataChanged);
}

void ObjectsInFrameView::modelEdited()
{
    // The name lookup goes stale with each model change, while shownRows is dropped just for
    // changes from outside showKey's own fill.
    rowByNameKnown = false;
    if (!fillingRows)
        shownRowsKnown = false;
}

// The same text and picture the key's list items are made with, without making them.
QVector<ObjectsInFrameView::ShownRow> ObjectsInFrameView::rowsOf(MainlineKey* key, bool* complete)
{
    QVector<ShownRow> result;
    *complete = true;
    const int count = key->zRefCount();
    result.reserve(count);
    for (int i = 0; i < count; ++i) {
        ZRef* reference = key->zRef(i);
        ShownRow row;
        if (!reference) {
            // A gap keeps whatever item the row had.
            *complete = false;
            result.append(row);
            continue;
        }
        row.objectId = reference->objectId();
        Animation* animation = reference->parentAnimation();
        // A missing animation, timeline, entity or object ends the lookup and leaves the row's
        // name at its default.
        Timeline* line = animation ? animation->timelineFromObjectId(row.objectId) : nullptr;
        Entity* entity = line ? line->parentEntity() : nullptr;
        if (Object* found = entity ? entity->objectFromId(row.objectId) : nullptr)
            row.name = found->name();
        // A sprite row carries the cache key of its picture, so a replaced image makes the rows
        // compare as different. The negative numbers tell apart rows without such a picture: no
        // parent key, a box or a point.
        if (!reference->parentMainlineKey())
            row.picture = -1;
        else if (TimelineKey* shown = reference->isSprite() ? reference->timelineKey(false, false, false) : nullptr)
            row.picture = PictureLoader::shownPicture(shown->fileInfo().file(false)).cacheKey();
        else if (reference->isBox())
            row.picture = -2;
        else if (reference->isPoint())
            row.picture = -3;
        result.append(row);
    }
    return result;
}

void ObjectsInFrameView::showKey(MainlineKey* key)
{
    if (!key)
        return;
    bool complete = true;
    QVector<ShownRow> wanted = rowsOf(key, &complete);
    // Skipping an identical fill leaves the existing items in place. With a gap in the references
    // the comparison cannot be relied on, so the list is filled each time.
    if (shownRowsKnown && complete && wanted == shownRows)
        return;
    fillingRows = true;
    key->setModelToZOrderedRefs(items);
    fillingRows = false;
    rowByNameKnown = false;
    shownRows = std::move(wanted);
    shownRowsKnown = complete;
}

KelvaneCanvasScene* ObjectsInFrameView::scene() const
{
    return EditorContext::mainScene;
}

QModelIndex ObjectsInFrameView::indexByName(const QString& name) const
{
    if (!rowByNameKnown) {
        rowByName.clear();
        rowByName.reserve(items->rowCount());
        // Filled from the last row up: a later insert replaces an earlier one, so of several rows
        // with the same name the topmost is found.
        for (int r = items->rowCount() - 1; r >= 0; --r)
            rowByName.insert(items->index(r, 0).data(Qt::DisplayRole).toString(), r);
        rowByNameKnown = true;
    }
    const auto found = rowByName.constFind(name);
    return found == rowByName.constEnd() ? QModelIndex() : items->index(found.value(), 0);
}

int ObjectsInFrameView::slotAt(const QPoint& pos) const
{
    // Looking half a row lower puts the border between slots at the middle of a row. With
    // unscrolled rows of 50, y = 10 looks at 35 and gives slot 0, while y = 30 looks at 55 and
    // gives slot 1. Below the last row the slot is the row count.
    const QModelIndex below = indexAt(QPoint(pos.x(), pos.y() + rows->rowSize / 2));
    return below.isValid() ? below.row() : items->rowCount();
}

void ObjectsInFrameView::refill()
{
    KelvaneCanvasScene* canvas = scene();
    EntityInstance* instance = canvas ? canvas->entityInstance(-1) : nullptr;
    MainlineKey* key = instance ? instance->mainlineKey(false) : nullptr;
    if (!key)
        return;
    // dropEvent calls refill with the flag already set, so the old state is put back instead of
    // false.
    const bool wasRefilling = refilling;
    refilling = true;
    showKey(key);
    setSelectionToScene();
    refilling = wasRefilling;
}

void ObjectsInFrameView::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->pos());
    if (index.isValid()) {
        mirror->lastHoveredName = index.data(Qt::DisplayRole).toString();
        // Row 0 holds the highest z: with 5 rows, pressing row 0 stores 4 and row 4 stores 0.
        // dropEvent sends this value on as the origin of the move.
        dragFromZ = items->rowCount() - 1 - index.row();
        // A plain click starts a new selection, so the canvas is cleared before the base class
        // selects the row. Shift and Control extend the selection and leave it alone.
        if (!(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)))
            if (KelvaneCanvasScene* canvas = scene())
                canvas->clearSelection();
    }
    QListView::mousePressEvent(event);
}

void ObjectsInFrameView::mouseMoveEvent(QMouseEvent* event)
{
    QListView::mouseMoveEvent(event);
    mirror->pointerMoved(event, scene());
}

void ObjectsInFrameView::initHover(QString hoveredObject)
{
    mirror->showFromElsewhere(indexByName(hoveredObject));
}

void ObjectsInFrameView::stopHover()
{
    mirror->stop();
}

void ObjectsInFrameView::wheelEvent(QWheelEvent* event)
{
    if (!ListZoom::rows(event, this, rows))
        QListView::wheelEvent(event);
}

void ObjectsInFrameView::onSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    KelvaneCanvasScene* canvas = scene();
    // Selecting items here can lead back to this slot through the canvas; the flag stops that
    // loop.
    if (!canvas || mirror->syncingSelection)
        return;
    mirror->syncingSelection = true;
    if (EntityInstance* instance = canvas->entityInstance(-1)) {
        const bool wasIgnoring = canvas->ignoreSelectionChanges;
        // The canvas ignores the single changes while the items are switched, and
        // on_selectionChanged is called once for all of them below.
        canvas->ignoreSelectionChanges = true;
        for (const QModelIndex& index : selected.indexes()) {
            const QString name = index.data(Qt::DisplayRole).toString();
            for (int i = 0; i < instance->timelineProxyCount(); ++i) {
                ObjectGraphicsProxy* item = instance->timelineProxyFromIndex(i);
                if (item && item->timeline() && item->object() && item->object()->name() == name)
                    item->setSelected(true);
            }
        }
        for (const QModelIndex& index : deselected.indexes()) {
            const QString name = index.data(Qt::DisplayRole).toString();
            for (int i = 0; i < instance->timelineProxyCount(); ++i) {
                ObjectGraphicsProxy* item = instance->timelineProxyFromIndex(i);
                if (item && item->timeline() && item->timeline()->name() == name)
                    item->setSelected(false);
            }
        }
        canvas->ignoreSelectionChanges = wasIgnoring;
    }
    canvas->on_selectionChanged();
    if (TransformControlItemGroup* box = canvas->transformBox()) {
        box->setIdentityState(nullptr, true);
        box->setBoxToChildren(true);
    }
    canvas->refreshTransformBox(false);
    mirror->syncingSelection = false;
    emit selectionChanged();
}

void ObjectsInFrameView::setSelectionToScene()
{
    mirror->selectAsCanvas(scene(), [this](const QString& name) { return indexByName(name); });
}

void ObjectsInFrameView::on_listView_dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight)
{
    KelvaneCanvasScene* canvas = scene();
    // Handles the edit of a single item by the user; texts set during a refill or by the rename
    // below are not new names.
    if (refilling || topLeft != bottomRight || !canvas || !topLeft.isValid() || !items->itemFromIndex(topLeft))
        return;
    EntityInstance* instance = canvas->entityInstance(-1);
    MainlineKey* key = instance ? instance->mainlineKey(false) : nullptr;
    if (!key)
        return;
    // Converts the row to a z index: with 5 references, row 1 is z 3.
    ZRef* reference = key->zRef(key->zRefCount() - 1 - topLeft.row());
    Object* object = reference ? reference->object() : nullptr;
    const QString text = topLeft.data(Qt::DisplayRole).toString();
    Entity* entity = object ? object->parentEntity() : nullptr;
    KelxData* document = entity ? entity->model() : nullptr;
    if (!object || !entity || !document || text == object->name())
        return;
    QString unique = entity->uniqueObjectName(text);
    document->pushUndo(new RenameObjectCommand(object, unique));
    // setText emits dataChanged and would enter this slot again; the flag makes that call return.
    refilling = true;
    items->itemFromIndex(topLeft)->setText(unique);
    refilling = false;
    document->emitBoneStructureChanged();
}

void ObjectsInFrameView::dragEnterEvent(QDragEnterEvent* event)
{
    // The list's own rows only; they move through the key, never by the list itself.
    if (!ViewDrag::isOwn(event, this)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void ObjectsInFrameView::dragMoveEvent(QDragMoveEvent* event)
{
    if (!ViewDrag::takesOwnSingle(event, this))
        return;
    event->setDropAction(Qt::MoveAction);
    event->accept();
    // Slots count from the top and the signal from the bottom: with 5 rows, slot 0 is sent as 5
    // and slot 5 as 0.
    emit dragging(mirror->lastHoveredName, items->rowCount() - slotAt(event->pos()));
}

void ObjectsInFrameView::dropEvent(QDropEvent* event)
{
    if (!ViewDrag::takesOwnSingle(event, this))
        return;
    // The rows never move by themselves: the key changes and the list is filled again from it.
    refilling = true;
    // Count and slot are taken before the signal, whose receivers may change the rows.
    const int count = items->rowCount();
    const int slot = slotAt(event->pos());
    // Reporting IgnoreAction instead of a move tells the drag's source that it has no rows to
    // remove.
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
    emit dropped(dragFromZ, count - slot);
    // Comes after the signal, so that directly connected receivers have already changed the key
    // that is read here.
    refill();
    refilling = false;
}

void ObjectsInFrameView::startDrag(Qt::DropActions supportedActions)
{
    ViewDrag::start(this, supportedActions);
}
