/*
 * Restores the selection around an undoable edit with two commands, one pushed before the edit's
 * own commands and one after them. The opening one acts in undo() and the closing one in redo(),
 * so each runs last in its direction, once the edit itself has been undone or redone. Both look up
 * EditorContext::mainScene when they run and do nothing without it.
 */
#include "canvas/objectselectioncommand.h"

#include "canvas/editorcontext.h"
#include "canvas/entityinstance.h"
#include "canvas/kelvanecanvasscene.h"
#include "model/kelvanesettings.h"

ObjectSelectionCommand::ObjectSelectionCommand(KelvaneCanvasScene* scene, bool isEnd, bool skipFirstRefresh,
                                               bool resetAnimation)
    : isEnd(isEnd), skipFirstRefresh(skipFirstRefresh), resetAnimation(resetAnimation)
{
    if (!isEnd && EditorContext::mainScene)
        previousSelection = EditorContext::mainScene->selectionBeforeEdit();
    selection.setToSelection(scene);
}

ObjectSelectionCommand::~ObjectSelectionCommand() = default;

// With no current instance, resetAnimation falls back to reindexing the timelines.
void ObjectSelectionCommand::reloadInstance(KelvaneCanvasScene* scene) const
{
    EntityInstance* current = scene->entityInstance(-1);
    if (resetAnimation && current)
        current->setCurrentAnimation(current->animation(), KelvaneSettings::updateStamp());
    else
        scene->reindexTimelinesForProxys();
}

void ObjectSelectionCommand::redo()
{
    KelvaneCanvasScene* scene = EditorContext::mainScene;
    if (!isEnd || !scene)
        return;
    // QUndoStack calls redo() as soon as a command is pushed. The edit and its selection are then
    // already in place, so the first run refreshes at most and restores nothing.
    if (!redoneOnce) {
        if (!skipFirstRefresh) {
            EntityInstance* current = scene->entityInstance(-1);
            if (resetAnimation && current)
                current->setCurrentAnimation(current->animation(), KelvaneSettings::updateStamp());
            scene->emitRefreshAll();
            scene->refreshWithoutSound(true);
        }
    } else {
        reloadInstance(scene);
        selection.restoreSelection();
        scene->refreshWithoutSound(true);
    }
    redoneOnce = true;
    scene->savedSelection = selection;
}

void ObjectSelectionCommand::undo()
{
    KelvaneCanvasScene* scene = EditorContext::mainScene;
    if (isEnd || !scene)
        return;
    scene->savedSelection = previousSelection;
    reloadInstance(scene);
    scene->refreshWithoutSound(true);
    previousSelection.restoreSelection();
}
