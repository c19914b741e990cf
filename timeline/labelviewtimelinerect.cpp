/*
 * Links a row band in the label view with the canvas item for the same address. Hovering and
 * pressing resolve that item through CanvasItems::timelineItem, then reach its scene, where
 * hoveredProxy and the item selection are the shared state being changed. Double clicks leave the
 * canvas alone and open an editor chosen by the address kind.
 */
#include "timeline/labelviewtimelinerect.h"

#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QGuiApplication>

#include "canvas/canvasitems.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/objectgraphicsproxy.h"
#include "document/kelxdata.h"
#include "model/kelvanesettings.h"
#include "timeline/texteditmodal.h"

namespace {

// Null for a null item or one outside a KelvaneCanvasScene. A non-null result therefore also
// proves the item non-null, which is why the handlers test only the canvas.
KelvaneCanvasScene* canvasSceneOf(ObjectGraphicsProxy* item)
{
    return item ? qobject_cast<KelvaneCanvasScene*>(item->scene()) : nullptr;
}

} // namespace

LabelViewTimelineRect::LabelViewTimelineRect(QGraphicsScene* scene) : TimelineRect(scene, nullptr)
{
    setAcceptHoverEvents(true);
    setFlag(QGraphicsItem::ItemIsMovable);
}

void LabelViewTimelineRect::hoverEnterEvent(QGraphicsSceneHoverEvent* event)
{
    TimelineRect::hoverEnterEvent(event);
    ObjectGraphicsProxy* item = CanvasItems::timelineItem(*address);
    KelvaneCanvasScene* canvas = canvasSceneOf(item);
    if (!canvas)
        return;
    // The old item is updated after the field is cleared, so that it repaints without its
    // highlight.
    if (canvas->hoveredProxy && canvas->hoveredProxy != item) {
        ObjectGraphicsProxy* previous = canvas->hoveredProxy;
        canvas->hoveredProxy = nullptr;
        previous->update();
    }
    canvas->hoveredProxy = item;
    item->update();
    canvas->startHoverFade(item);
    emit canvas->repaintTimelineRects();
}

void LabelViewTimelineRect::hoverMoveEvent(QGraphicsSceneHoverEvent* event)
{
    TimelineRect::hoverMoveEvent(event);
}

void LabelViewTimelineRect::hoverLeaveEvent(QGraphicsSceneHoverEvent* event)
{
    TimelineRect::hoverLeaveEvent(event);
    ObjectGraphicsProxy* item = CanvasItems::timelineItem(*address);
    KelvaneCanvasScene* canvas = canvasSceneOf(item);
    if (!canvas)
        return;
    // Another item may have taken over the hover; it needs a repaint as well, since the field is
    // cleared for both.
    if (canvas->hoveredProxy && canvas->hoveredProxy != item)
        canvas->hoveredProxy->update();
    canvas->hoveredProxy = nullptr;
    emit canvas->repaintTimelineRects();
}

void LabelViewTimelineRect::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    TimelineRect::mousePressEvent(event);
    event->accept();
    ObjectGraphicsProxy* item = CanvasItems::timelineItem(*address);
    KelvaneCanvasScene* canvas = canvasSceneOf(item);
    if (!canvas)
        return;
    // Read before clearSelection changes it. Pressing the only selected item leaves nothing
    // selected, while pressing one of three selected items leaves just that one.
    const bool wasSelected = item->isSelected();
    const int selectedCount = canvas->selectedItems().size();
    // An exact match: Ctrl with Shift is handled as a plain press.
    if (event->modifiers() == Qt::ControlModifier) {
        item->setSelected(!wasSelected);
        return;
    }
    if (selectedCount > 0)
        canvas->clearSelection();
    if (!(wasSelected && selectedCount == 1))
        item->setSelected(true);
}

void LabelViewTimelineRect::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    // TimelineRect's handler is left out, so the ItemIsMovable flag does not let a drag shift the
    // band.
    event->accept();
}

void LabelViewTimelineRect::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    event->accept();
}

void LabelViewTimelineRect::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event)
{
    KelxData* document = address->document();
    switch (address->kind()) {
    case Address::EntityVariableKind:
        if (document && address->entity())
            document->emitShowTimelineEditor(address->entity(), address->line());
        break;
    case Address::ObjectVariableKind:
        if (document && address->object())
            document->emitShowTimelineEditor(address->object(), address->line());
        break;
    default:
        if (Object* object = address->object()) {
            // Inside the view's viewport, where the keyboard already is.
            QWidget* viewport = event->widget();
            TextEditModal* editor = new TextEditModal(object, viewport);
            QGraphicsView* view = viewport ? qobject_cast<QGraphicsView*>(viewport->parentWidget()) : nullptr;
            editor->move(view ? view->mapFromScene(sceneBoundingRect().topLeft()) : pos().toPoint());
            editor->show();
        }
        break;
    }
    event->accept();
}
