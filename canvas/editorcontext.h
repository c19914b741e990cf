#ifndef EDITORCONTEXT_H
#define EDITORCONTEXT_H

class EntityInstance;
class KelvaneCanvasScene;
class KelvaneWindow;
class PaletteDockWidget;
class QAction;
class QString;
class TimelineView;
class WindowAccess;

// The single instances the editor is built of, and what the panes ask of them.
// Every accessor answers a neutral value while its target does not exist, so it
// is safe during start-up, shutdown and in tests without a window.
class EditorContext
{
public:
    static KelvaneWindow* mainWindow;
    static KelvaneCanvasScene* mainScene;
    static PaletteDockWidget* palette;
    // The main window's answers; null without a window.
    static WindowAccess* windowAccess;

    // The main scene's current entity instance.
    static EntityInstance* mainInstance();
    // The main window's timeline view.
    static TimelineView* timelineView();
    // The main window's action of that object name.
    static QAction* windowAction(const QString& objectName);
    // Runs a slot of the main window by name; false without a window.
    static bool invokeWindowSlot(const char* slot);
};

#endif
