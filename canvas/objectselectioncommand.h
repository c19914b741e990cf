#ifndef OBJECTSELECTIONCOMMAND_H
#define OBJECTSELECTIONCOMMAND_H

#include <QUndoCommand>

#include "canvas/selectionsave.h"

class KelvaneCanvasScene;

// One end of a canvas edit's undo macro: undoing the opening end brings back the selection
// from before the edit, redoing the closing end the selection after it.
class ObjectSelectionCommand : public QUndoCommand
{
public:
    ObjectSelectionCommand(KelvaneCanvasScene* scene, bool isEnd, bool skipFirstRefresh, bool resetAnimation);
    ~ObjectSelectionCommand() override;

    void undo() override;
    void redo() override;

private:
    // Sets the current instance to its animation again, or re-reads its timeline rows.
    void reloadInstance(KelvaneCanvasScene* scene) const;

    bool isEnd;
    SelectionSave selection;
    SelectionSave previousSelection;
    bool redoneOnce = false;
    bool skipFirstRefresh;
    bool resetAnimation;
};

#endif
