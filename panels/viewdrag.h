#ifndef VIEWDRAG_H
#define VIEWDRAG_H

#include <Qt>

class QAbstractItemView;
class QDropEvent;

// Drags of a view's own rows: the rows' item-model data marked with the view, so that a drop
// can tell them from any other drag that carries the same kind of data.
class ViewDrag
{
public:
    // Starts a drag of the view's selected draggable rows, as the view's own drag does.
    static void start(QAbstractItemView* view, Qt::DropActions actions);
    // Whether the drag dropping (or moving) here carries rows of this view.
    static bool isOwn(const QDropEvent* event, const QAbstractItemView* view);
    // Whether it carries this view's rows while one row at most is selected; any other drag
    // is refused here, with no action.
    static bool takesOwnSingle(QDropEvent* event, const QAbstractItemView* view);
};

#endif
