/*
 * Turns a Control + wheel event into a new icon size or row height; with other modifiers the event
 * stays untouched and false comes back.
 */
#include "panels/listzoom.h"

#include <QAbstractItemView>
#include <QWheelEvent>

#include "panels/objectlistdelegate.h"

bool ListZoom::icons(QWheelEvent* event, int zoom, const std::function<void(int)>& setZoom)
{
    if (!(event->modifiers() & Qt::ControlModifier))
        return false;
    setZoom(zoom + event->angleDelta().y() / 15);
    event->accept();
    return true;
}

bool ListZoom::rows(QWheelEvent* event, QAbstractItemView* view, ObjectListDelegate* delegate)
{
    if (event->modifiers() != Qt::ControlModifier)
        return false;
    delegate->rowSize = ObjectListDelegate::zoomedRowSize(delegate->rowSize, event->angleDelta().y());
    view->setIconSize(QSize(delegate->rowSize, delegate->rowSize));
    // Row heights come from the delegate's size hint, so the new rowSize needs a fresh layout.
    view->doItemsLayout();
    event->accept();
    return true;
}
