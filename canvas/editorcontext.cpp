/*
 * Holds the shared pointers to the editor's window, main scene, palette and window access, null at
 * the start, and forwards questions to the scene or the window access, answering null or false
 * while that target is not set.
 */
#include "canvas/editorcontext.h"

#include "canvas/kelvanecanvasscene.h"
#include "canvas/windowaccess.h"

KelvaneWindow* EditorContext::mainWindow = nullptr;
KelvaneCanvasScene* EditorContext::mainScene = nullptr;
PaletteDockWidget* EditorContext::palette = nullptr;
WindowAccess* EditorContext::windowAccess = nullptr;

EntityInstance* EditorContext::mainInstance()
{
    return mainScene ? mainScene->entityInstance(-1) : nullptr;
}

TimelineView* EditorContext::timelineView()
{
    return windowAccess ? windowAccess->timelineView() : nullptr;
}

QAction* EditorContext::windowAction(const QString& objectName)
{
    return windowAccess ? windowAccess->windowAction(objectName) : nullptr;
}

bool EditorContext::invokeWindowSlot(const char* slot)
{
    return windowAccess && windowAccess->invokeWindowSlot(slot);
}
