#ifndef KEYSELECTIONCOMMAND_H
#define KEYSELECTIONCOMMAND_H

#include <QPair>
#include <QPointer>
#include <QUndoCommand>
#include <QVector>

#include "model/address.h"

class TimelineView;

// One end of a key edit's macro: undoing the opening end brings back the key
// selection from before the edit, redoing the closing end the selection after it.
class KeySelectionCommand : public QUndoCommand
{
public:
    using Selection = QVector<QPair<AddressWrapper, QVector<int> > >;

    KeySelectionCommand(TimelineView* view, Selection selection, bool isEnd);

    void undo() override;
    void redo() override;
    void restoreSelection();

private:
    bool isEnd;
    QPointer<TimelineView> view;
    Selection selection;
};

#endif
