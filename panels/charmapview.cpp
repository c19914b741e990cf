/*
 * Tells the surrounding dock which map was pressed last and which list takes a drop, by writing
 * the dock's fields directly. The dock is looked up anew for each press and drop, so a view
 * outside one acts as a plain list.
 */
#include "panels/charmapview.h"

#include <QDropEvent>
#include <QStandardItemModel>

#include "panels/charactermapdockwidget.h"

CharMapView::CharMapView(QWidget* parent) : QListView(parent)
{
    connect(this, &QAbstractItemView::pressed, this, &CharMapView::on_clicked);
}

CharacterMapDockWidget* CharMapView::parentWidget() const
{
    // The qualified call reaches QWidget's version; an unqualified one would call this method
    // again without end.
    for (QWidget* up = QListView::parentWidget(); up; up = up->parentWidget()) {
        if (auto* dock = qobject_cast<CharacterMapDockWidget*>(up))
            return dock;
    }
    return nullptr;
}

void CharMapView::on_clicked(QModelIndex index)
{
    auto* items = qobject_cast<QStandardItemModel*>(model());
    CharacterMapDockWidget* dock = parentWidget();
    if (!dock || !items || !index.isValid() || !items->itemFromIndex(index))
        return;
    dock->pressedView = this;
    dock->pressedMapName = items->itemFromIndex(index)->text();
}

void CharMapView::dropEvent(QDropEvent* event)
{
    CharacterMapDockWidget* dock = parentWidget();
    if (!dock) {
        QListView::dropEvent(event);
        return;
    }
    dock->dropTargetView = this;
    // The model must outlive the list's own drop handling: a rebuild asked for
    // meanwhile waits until it is done.
    dock->beginDrop();
    QListView::dropEvent(event);
    dock->endDrop();
}
