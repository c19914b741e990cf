// The main window's Edit commands: the clipboard, delete and select, and
// pushing the selected object's state to all keys.

#include "app/kelvanewindow.h"

#include <QApplication>

#include <algorithm>

#include "canvas/editorcontext.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/kelvanegraphicsview.h"
#include "canvas/objectgraphicsproxy.h"
#include "canvas/scenecopy.h"
#include "document/copy.h"
#include "model/kelvanesettings.h"
#include "model/mainlinekey.h"
#include "model/objectref.h"
#include "model/zorderref.h"
#include "panels/objectsinframewidget.h"
#include "timeline/keypaste.h"
#include "timeline/timelinedockwidget.h"
#include "timeline/timelineview.h"

namespace {

// The one selected object's place in the drawing order of the key in force: its z index, the
// number of z references and the key. False unless exactly one drawn object is selected.
bool selectedZPlace(int* place, int* count, MainlineKey** key)
{
    // With no scene the list stays empty, so the size test below turns this case away as well.
    KelvaneCanvasScene* scene = EditorContext::mainScene;
    const QList<QGraphicsItem*> selected = scene ? scene->selectedItems() : QList<QGraphicsItem*>();
    // The order of the tests matters: first() needs a non-empty list, and the cast below is valid
    // only for an item whose type() has matched.
    if (selected.size() != 1 || selected.first()->type() != ObjectGraphicsProxy::Type)
        return false;
    ObjectRef* reference = static_cast<ObjectGraphicsProxy*>(selected.first())->ref(false);
    MainlineKey* inForce = reference ? reference->parentMainlineKey() : nullptr;
    if (!inForce)
        return false;
    // The place is the position in the key's own list, found by comparing pointers. The outputs
    // are written only on a match, so a caller may read them only after true.
    for (int i = 0; i < inForce->zRefCount(); ++i) {
        if (inForce->zRef(i) == reference) {
            *place = i;
            *count = inForce->zRefCount();
            *key = inForce;
            return true;
        }
    }
    return false;
}

}

// Reads the object's place from the key in force, turns the step into a target position and leaves
// the move itself to the objects-in-frame panel. Places run from 0 at the bottom to count - 1 at
// the top.
void KelvaneWindow::moveInZOrder(int step)
{
    int place = 0;
    int count = 0;
    MainlineKey* key = nullptr;
    if (!objsInFrameWidget || !selectedZPlace(&place, &count, &key))
        return;
    const bool down = step < 0;
    // An object already at the end it would move towards is left alone: of 4, place 0 cannot go
    // down and place 3 cannot go up. A lone object fails both ways.
    if ((down && place == 0) || (!down && place + 1 >= count))
        return;
    // The positions passed below are indexes into this key's list, so the panel is set to the same
    // key first.
    objsInFrameWidget->refreshToEntityInstance(key);
    // The target is a gap in the list as it stands with the object still in it. From place 1 of 4,
    // down and bottom give 0, up gives 3 and top gives 4; gap 2 would be directly above the object
    // and change nothing, hence place + 2.
    int to = 0;
    if (step == -2)
        to = 0;
    else if (step == -1)
        to = place - 1;
    else if (step == 1)
        to = place + 2;
    else
        to = count;
    objsInFrameWidget->changeZOrder(place, to);
}

void KelvaneWindow::on_actionMove_Up_in_Z_Order_triggered()
{
    moveInZOrder(1);
}

void KelvaneWindow::on_actionMove_Down_In_Z_Order_triggered()
{
    moveInZOrder(-1);
}

void KelvaneWindow::on_actionMove_To_Top_in_Z_Order_triggered()
{
    moveInZOrder(2);
}

void KelvaneWindow::on_actionMove_To_Bottom_in_Z_Order_triggered()
{
    moveInZOrder(-2);
}

void KelvaneWindow::_on_actionCopy_Selection_X_To_All_Frames_triggered()
{
    // This handler and the five after it differ only in the property named. The call is static, so
    // it neither reads nor changes the stored snapshot.
    StatePropagation::copyPropertyToAllKeys(EditorContext::mainScene, StatePropagation::X);
}

void KelvaneWindow::_on_actionCopy_Selection_Y_To_All_Frames_triggered()
{
    StatePropagation::copyPropertyToAllKeys(EditorContext::mainScene, StatePropagation::Y);
}

void KelvaneWindow::_on_actionCopy_Selection_XScale_To_All_Frames_triggered()
{
    StatePropagation::copyPropertyToAllKeys(EditorContext::mainScene, StatePropagation::ScaleX);
}

void KelvaneWindow::_on_actionCopy_Selection_YScale_To_All_Frames_triggered()
{
    StatePropagation::copyPropertyToAllKeys(EditorContext::mainScene, StatePropagation::ScaleY);
}

void KelvaneWindow::_on_actionCopy_Selection_Angle_To_All_Frames_triggered()
{
    StatePropagation::copyPropertyToAllKeys(EditorContext::mainScene, StatePropagation::Angle);
}

void KelvaneWindow::_on_actionCopy_Selection_Alpha_To_All_Frames_triggered()
{
    StatePropagation::copyPropertyToAllKeys(EditorContext::mainScene, StatePropagation::Alpha);
}

void KelvaneWindow::_on_actionCopy_Absolute_ZOrder_triggered()
{
    StatePropagation::copyAbsoluteZOrder(EditorContext::mainScene);
}

void KelvaneWindow::_on_actionCopy_Relative_ZOrder_triggered()
{
    StatePropagation::copyRelativeZOrder(EditorContext::mainScene);
}

void KelvaneWindow::on_actionCopy_Z_Order_to_Other_Frames_triggered()
{
    StatePropagation::copyZOrderToOtherFrames(EditorContext::mainScene);
}

void KelvaneWindow::on_actionSnapshot_Relative_Object_triggered()
{
    // The snapshot is kept in the window's own member, where Paste Difference finds it later; that
    // command therefore depends on this one having run first.
    snapshotState.snapshot(EditorContext::mainScene);
}

void KelvaneWindow::on_actionPaste_Difference_to_All_Frames_triggered()
{
    snapshotState.pasteRelativeDifference(EditorContext::mainScene);
}

// ---- Clipboard, delete and select ----------------------------------------------

namespace {

// Hands the paste options over through shared static settings, as pasteKeys() takes only the view.
// The array passed must hold at least PASTE_SETTINGS_COUNT ints.
void armPaste(const int* settings)
{
    std::copy(settings, settings + KelvaneSettings::PASTE_SETTINGS_COUNT, KelvaneSettings::armedSettings);
}

}

Copy* KelvaneWindow::clipboardDocument() const
{
    // qobject_cast gives null for a null clipboard as well as for an object of another type, so
    // callers need just one test.
    return kelx ? qobject_cast<Copy*>(kelx->clipboard) : nullptr;
}

TimelineView* KelvaneWindow::editorTimelineView() const
{
    return timelineDockWidget ? timelineDockWidget->timelineView() : nullptr;
}

void KelvaneWindow::on_actionCopy_triggered()
{
    // Focus decides what is copied. With the timeline focused the command ends here even when
    // there is no view, and never falls through to the canvas.
    if (timelineHasFocus()) {
        if (TimelineView* view = editorTimelineView())
            view->copyKeys(false);
        return;
    }
    if (Copy* clipboard = clipboardDocument()) {
        SceneCopy::copySceneFrame(clipboard, true);
        clipboard->setCopyType(0);
    }
}

void KelvaneWindow::on_actionCopy_Current_Frame_triggered()
{
    // Unlike Copy, this ignores the focus and takes the canvas frame; false with type 1 marks it
    // apart from the true and type 0 of a copied selection.
    if (Copy* clipboard = clipboardDocument()) {
        SceneCopy::copySceneFrame(clipboard, false);
        clipboard->setCopyType(1);
    }
}

void KelvaneWindow::on_actionPaste_triggered()
{
    // The armed options are shared state, so the plain ones are set anew before the paste instead
    // of being taken for granted.
    armPaste(KelvaneSettings::noModSettings);
    if (TimelineView* view = editorTimelineView())
        KeyPaste::pasteKeys(view);
}

void KelvaneWindow::on_actionAltPaste_triggered()
{
    // The alternate options hold for this one paste only.
    armPaste(KelvaneSettings::altModSettings);
    if (TimelineView* view = editorTimelineView())
        KeyPaste::pasteKeys(view);
    // Reached with or without a timeline view, so the alternate options do not stay armed.
    armPaste(KelvaneSettings::noModSettings);
}

void KelvaneWindow::on_actionCopy_Selection_To_All_Frames_triggered()
{
    // The selection travels through the same clipboard document that Copy fills, whichever widget
    // has the focus, and is then pasted with the alternate options.
    if (Copy* clipboard = clipboardDocument()) {
        SceneCopy::copySceneFrame(clipboard, true);
        clipboard->setCopyType(0);
    }
    on_actionAltPaste_triggered();
}

void KelvaneWindow::on_actionDelete_triggered()
{
    if (timelineHasFocus()) {
        if (TimelineView* view = editorTimelineView())
            view->deleteSelectedItems();
        return;
    }
    // The selected objects, from the current frame only.
    if (EditorContext::mainScene)
        EditorContext::mainScene->deleteSelectedItems(nullptr);
}

void KelvaneWindow::on_actionDelete_From_All_Frames_triggered()
{
    // The command concerns canvas objects, so it does nothing while the timeline has the focus.
    if (timelineHasFocus())
        return;
    if (EditorContext::mainScene)
        EditorContext::mainScene->deleteSelectedItemsFromAllFrames();
}

void KelvaneWindow::on_actionSelect_All_triggered()
{
    if (timelineHasFocus()) {
        if (TimelineView* view = editorTimelineView())
            view->selectAll();
        return;
    }
    QWidget* focused = QApplication::focusWidget();
    // isAncestorOf() does not count the widget itself, hence the separate comparison. Focus in
    // another dock, or nowhere, leaves the canvas selection as it is.
    const bool canvasSide = focused && canvas && (focused == canvas || canvas->isAncestorOf(focused));
    if (canvasSide && EditorContext::mainScene)
        EditorContext::mainScene->selectAll();
}

void KelvaneWindow::on_actionSelect_All_Keys_From_Object_Selection_triggered()
{
    // Starts from what is selected on the canvas, so no focus test is made.
    if (TimelineView* view = editorTimelineView())
        view->rootRow.selectAllFromSceneSelection();
}
