#include "timeline/keyselectioncommand.h"

#include <QGraphicsScene>

#include "timeline/timelinerowaccess.h"
#include "timeline/timelineview.h"

KeySelectionCommand::KeySelectionCommand(TimelineView* view, Selection selection, bool isEnd)
    : isEnd(isEnd), view(view)
{
    // Deep copies: each address gets an Address of its own.
    this->selection.reserve(selection.size());
    for (const auto& entry : selection)
        this->selection.append(qMakePair(AddressWrapper(*entry.first.address()), entry.second));
}

void KeySelectionCommand::undo()
{
    if (!isEnd)
        restoreSelection();
}

void KeySelectionCommand::redo()
{
    if (isEnd)
        restoreSelection();
}

void KeySelectionCommand::restoreSelection()
{
    if (!view || !view->scene())
        return;
    // The key items are laid out again for the keys as they now are, so the
    // times name the items whatever refreshes the undo step has run so far.
    view->refreshToEntityInstance();
    view->scene()->clearSelection();
    Selection copy = selection;

    view->rowAccess()->setSelection(&copy);
}
