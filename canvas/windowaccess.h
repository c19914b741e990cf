#ifndef WINDOWACCESS_H
#define WINDOWACCESS_H

#include <QString>

class KelxData;
class QAction;
class TimelineView;

// What the canvas and the panes ask of the main window, which lives above them.
// The window sets itself as EditorContext::windowAccess; the context answers
// null or false while none is set.
class WindowAccess
{
public:
    virtual ~WindowAccess() = default;

    virtual TimelineView* timelineView() = 0;
    virtual QAction* windowAction(const QString& objectName) = 0;
    // Runs a slot of the main window by name.
    virtual bool invokeWindowSlot(const char* slot) = 0;
    // The timeline view's rows drop their items and start again (the document it shows is emptied).
    virtual void resetTimelineRows(KelxData* document) = 0;
};

#endif
