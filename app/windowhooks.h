#ifndef WINDOWHOOKS_H
#define WINDOWHOOKS_H

#include "canvas/scenehooks.h"
#include "canvas/windowaccess.h"
#include "model/editorfeedback.h"

// The editor's answers from the main window (EditorContext::mainWindow): to the
// data floors' queries (with the scene's), their feedback to the user, and what
// the canvas and the panes ask of the window.
class WindowHooks : public SceneHooks, public EditorFeedback, public WindowAccess
{
public:
    static void install();

    KelxData* document() override;
    TimelineView* timelineView() override;
    bool isPlaying() override;
    int timelineViewXFromTime(int time) override;
    QAction* windowAction(const QString& objectName) override;
    bool invokeWindowSlot(const char* slot) override;
    void resetTimelineRows(KelxData* document) override;

    bool hasStatusBar() override;
    void showStatusMessage(const QString& text, int milliseconds) override;
    QString currentStatusMessage() override;
    void addRecentFile(const QString& path) override;
    void showJob(LongJob* job) override;
};

#endif
