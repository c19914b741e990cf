/*
 * Carries hover from an object list to the canvas, shows a hover from elsewhere by sending the
 * list a made-up pointer move, and copies the canvas's selection onto the rows. reportHover
 * decides whether pointerMoved() acts, so it has to be set before such a move is delivered.
 */
#include "panels/listcanvasmirror.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QMouseEvent>

#include "canvas/kelvanecanvasscene.h"
#include "canvas/objectgraphicsproxy.h"

namespace {

// Where a made-up move goes to leave every row.
const QPoint Away(-100, -100);

}

ListCanvasMirror::ListCanvasMirror(QAbstractItemView* view, std::function<void(QMouseEvent*)> deliver)
    : QObject(view), view(view), deliver(std::move(deliver))
{
}

void ListCanvasMirror::pointerMoved(const QMouseEvent* event, KelvaneCanvasScene* canvas)
{
    if (!reportHover || event->buttons() != Qt::NoButton || !canvas)
        return;
    const QModelIndex index = view->indexAt(event->pos());
    if (!index.isValid()) {
        // Forgetting the name lets the same row be reported again when the pointer returns.
        lastHoveredName.clear();
        canvas->stopHoverFade();
        emit hoverOut();
        return;
    }
    const QString name = index.data(Qt::DisplayRole).toString();
    // Moves within one row must not restart the fade.
    if (name == lastHoveredName)
        return;
    lastHoveredName = name;
    canvas->startHoverFade(name);
    emit hovered(name);
}

void ListCanvasMirror::showFromElsewhere(const QModelIndex& index)
{
    // Off before the move, so the list marks the row but pointerMoved() reports nothing.
    reportHover = false;
    moveTo(index.isValid() ? view->visualRect(index).topLeft() + QPoint(5, 5) : Away);
}

void ListCanvasMirror::stop()
{
    if (reportHover)
        return;
    // On before the move, so leaving the rows is reported like a real exit.
    reportHover = true;
    moveTo(Away);
}

void ListCanvasMirror::selectAsCanvas(KelvaneCanvasScene* canvas,
                                      const std::function<QModelIndex(const QString&)>& rowOf)
{
    if (!canvas || syncingSelection)
        return;
    syncingSelection = true;
    QItemSelectionModel* selection = view->selectionModel();
    for (int i = 0; i < canvas->instTimelineProxyCount(); ++i) {
        ObjectGraphicsProxy* item = canvas->instTimelineProxyFromIndex(i);
        const QModelIndex row = item ? rowOf(item->name()) : QModelIndex();
        // Rows that already agree are left alone, which avoids needless selection signals.
        if (row.isValid() && selection->isSelected(row) != item->isSelected())
            selection->select(row, item->isSelected() ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
    }
    const QModelIndexList chosen = selection->selectedIndexes();
    // NoUpdate moves the current index without touching the selection just copied.
    if (chosen.size() == 1)
        selection->setCurrentIndex(chosen.first(), QItemSelectionModel::NoUpdate);
    syncingSelection = false;
}

void ListCanvasMirror::moveTo(QPoint pos)
{
    // The event lives on the stack, so deliver must not keep it.
    QMouseEvent move(QEvent::MouseMove, pos, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    deliver(&move);
}
