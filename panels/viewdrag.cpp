/*
 * Starts drags of a view's selected rows and recognises them at the drop. start() adds an entry
 * with the view's address as decimal text to the model's data, and isOwn() compares it with the
 * address of the view asked about. The text is only compared, never turned back into a pointer.
 */
#include "panels/viewdrag.h"

#include <QAbstractItemView>
#include <QDrag>
#include <QDropEvent>
#include <QItemSelectionModel>
#include <QMimeData>

namespace {

const QString OWN_ROWS = QStringLiteral("application/x-kelvane-view-rows");

QByteArray mark(const QAbstractItemView* view)
{
    return QByteArray::number(quintptr(view));
}

}

void ViewDrag::start(QAbstractItemView* view, Qt::DropActions actions)
{
    QAbstractItemModel* model = view ? view->model() : nullptr;
    if (!model || !view->selectionModel())
        return;
    QModelIndexList indexes;
    for (const QModelIndex& index : view->selectionModel()->selectedIndexes()) {
        if (model->flags(index) & Qt::ItemIsDragEnabled)
            indexes << index;
    }
    if (indexes.isEmpty())
        return;
    QMimeData* data = model->mimeData(indexes);
    // A model may give no data for the rows; otherwise the drag takes ownership of it.
    if (!data)
        return;
    data->setData(OWN_ROWS, mark(view));
    auto* drag = new QDrag(view);
    drag->setMimeData(data);
    // Where a move is allowed it is the only action offered: copy and move together become move.
    drag->exec(actions & Qt::MoveAction ? Qt::MoveAction : actions, Qt::MoveAction);
}

bool ViewDrag::isOwn(const QDropEvent* event, const QAbstractItemView* view)
{
    const QMimeData* data = event ? event->mimeData() : nullptr;
    // A drag without the entry yields an empty array, which cannot equal a mark of at least one
    // digit.
    return data && data->data(OWN_ROWS) == mark(view);
}

bool ViewDrag::takesOwnSingle(QDropEvent* event, const QAbstractItemView* view)
{
    if (isOwn(event, view) && view->selectionModel()->selectedIndexes().size() <= 1)
        return true;
    event->setDropAction(Qt::IgnoreAction);
    event->ignore();
    return false;
}
