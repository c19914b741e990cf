#ifndef WINDOWHOOKS_H
#define WINDOWHOOKS_H

#include "canvas/scenehooks.h"

// The editor's answers to the data floors, the main window's
// (KelvaneSettings::mainWindow) as well as the scene's.
class WindowHooks : public SceneHooks
{
public:
    static void install();

    KelxData* document() override;
    TimelineView* timelineView() override;
    bool isPlaying() override;
    int timeFromTimelineViewX(int x) override;
    int timelineViewXFromTime(int time) override;
    void setCurveFloaterTo(MainlineKey* key, TimelineKeyGraphicsProxy* keyItem) override;
    void setCurveFloaterTo(TimelineKey* key, TimelineKeyGraphicsProxy* keyItem) override;
    void setCurveFloaterTo(TweenableKey* key, LineTimeId lineAndTime, Animation* animation, Timeline* timeline,
                           TimelineKeyGraphicsProxy* keyItem) override;
    void resetTimelineRows() override;
    QAction* windowAction(const QString& objectName) override;
    bool invokeWindowSlot(const char* slot) override;
    QProgressDialog* progressDialog() override;
    void setProgressDialog(QProgressDialog* dialog) override;
    TwoLevelProgress* createTwoLevelProgress(const QString& overallText, const QString& subText,
                                             int overallMaximum) override;
    void showStatusMessage(const QString& text, int milliseconds) override;
    void addRecentFile(const QString& path) override;
    QString currentStatusMessage() override;
};

#endif
