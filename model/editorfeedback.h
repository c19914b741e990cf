#ifndef EDITORFEEDBACK_H
#define EDITORFEEDBACK_H

#include <QString>

#include "model/installable.h"

class LongJob;
class TwoLevelProgress;

// What the data floors tell the user through the editor: the status bar, the
// progress dialogs and the recent files. The editor installs its own at start-up;
// until it does, nothing is shown and every question answers a neutral value.
class EditorFeedback : public Installable<EditorFeedback>
{
public:
    virtual ~EditorFeedback();

    virtual bool hasStatusBar() { return false; }
    virtual void showStatusMessage(const QString&, int /*milliseconds*/) {}
    virtual QString currentStatusMessage() { return QString(); }
    virtual void addRecentFile(const QString&) {}
    // A two-level progress dialog over the main window, not shown yet and
    // owned by the caller; null without a widget application.
    virtual TwoLevelProgress* createTwoLevelProgress(const QString& /*overallText*/, const QString& /*subText*/,
                                                     int /*overallMaximum*/)
    {
        return nullptr;
    }
    // Shows a started job's progress over the main window, which takes no edits
    // until the job ends.
    virtual void showJob(LongJob* /*job*/) {}
};

extern template class Installable<EditorFeedback>;

#endif
