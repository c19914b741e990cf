/*
 * Captures which sprite items are selected on a canvas as ids and rows, and puts that selection
 * back later. setToSelection reads the scene and its transform box. restoreSelection looks each
 * record up again, reselects what it finds and then hands the box its saved reference object,
 * pivot and flips. The restore goes to EditorContext::mainScene, and only when a document was
 * captured.
 */
#include "canvas/selectionsave.h"

#include "canvas/editorcontext.h"
#include "canvas/entityinstance.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/objectgraphicsproxy.h"
#include "canvas/transformcontrolitemgroup.h"
#include "document/kelxdata.h"
#include "model/object.h"

SelectionSave::SelectionSave(KelvaneCanvasScene* scene)
{
    if (scene)
        setToSelection(scene);
}

KelvaneCanvasScene* SelectionSave::scene() const
{
    return document ? EditorContext::mainScene : nullptr;
}

// The record order counts, so the same items with another reference item in front compare as
// different. The pivots are compared exactly, without a tolerance.
bool SelectionSave::operator==(const SelectionSave& other) const
{
    return records == other.records && document == other.document && pivotX == other.pivotX
        && pivotY == other.pivotY && referenceObjectId == other.referenceObjectId && flipX == other.flipX
        && flipY == other.flipY;
}

void SelectionSave::setToSelection(KelvaneCanvasScene* scene)
{
    records.clear();
    if (!scene)
        return;
    // -2 stands for "no reference object"; restoreSelection tests for it before looking the id up.
    referenceObjectId = -2;
    document = scene->model();
    if (!document)
        return;
    TransformControlItemGroup* box = scene->transformBox();
    ObjectGraphicsProxy* reference = box ? box->primaryChild() : nullptr;
    const QList<QGraphicsItem*> selected = scene->selectedItems();
    for (QGraphicsItem* item : selected) {
        if (item->type() != ObjectGraphicsProxy::Type)
            continue;
        ObjectGraphicsProxy* proxy = static_cast<ObjectGraphicsProxy*>(item);
        EntityInstance* instance = proxy->entityInstance();
        Object* object = proxy->objectConst();
        if (!instance || !object)
            continue;
        ProxyAddress record;
        record.objectId = object->id();
        record.entityRow = document->indexOfEntity(instance->entity());
        record.instanceRow = scene->instances()->indexOfChild(instance);
        // The reference item goes to the front: with A, B and C selected and B as reference, the
        // records read B, A, C.
        if (proxy == reference)
            records.prepend(record);
        else
            records.append(record);
    }
    if (box) {
        flipX = box->flipX;
        flipY = box->flipY;
        pivotX = box->boxInfo.pivotX(false);
        pivotY = box->boxInfo.pivotY(false);
    }
    if (reference && reference->objectConst())
        referenceObjectId = reference->objectConst()->id();
}

void SelectionSave::restoreSelection()
{
    KelvaneCanvasScene* canvas = scene();
    if (!canvas)
        return;
    TransformControlItemGroup* box = canvas->transformBox();
    if (box)
        box->setPrimaryChild(nullptr);
    // Each setSelected call would otherwise run the selection handler on a half-built selection.
    // It is held off here and called once by hand when the selection is complete.
    canvas->ignoreSelectionChanges = true;
    QList<ObjectGraphicsProxy*> wanted;
    for (const ProxyAddress& record : records) {
        EntityInstance* instance = canvas->entityInstance(record.instanceRow);
        if (ObjectGraphicsProxy* item = instance ? canvas->objectIdProxy(record.objectId, instance) : nullptr)
            wanted.append(item);
    }
    // This list is taken before the wanted items are selected, so it holds just the old selection,
    // from which the unwanted items are then dropped.
    const QList<QGraphicsItem*> selected = canvas->selectedItems();
    for (ObjectGraphicsProxy* item : wanted)
        item->setSelected(true);
    for (QGraphicsItem* item : selected) {
        if (item->type() != ObjectGraphicsProxy::Type || !wanted.contains(static_cast<ObjectGraphicsProxy*>(item)))
            item->setSelected(false);
    }
    canvas->ignoreSelectionChanges = false;
    canvas->on_selectionChanged();

    EntityInstance* current = canvas->entityInstance(-1);
    ObjectGraphicsProxy* reference = nullptr;
    if (current && current->animation() && referenceObjectId != -2)
        reference = canvas->objectIdProxy(referenceObjectId, current);
    if (box) {
        if (reference)
            box->setIdentityState(reference, true);
        // The pivot and flips go in before the box is fitted to its children, so the calls below
        // already work with the restored values.
        box->setPivotPointRatio(pivotX, pivotY);
        box->flipX = flipX;
        box->flipY = flipY;
        box->setBoxToChildren(true);
        box->refreshChildrenLocalCoords();
    }
    canvas->emitRefreshAll();
    canvas->emitRefreshedInstances(current);
}
