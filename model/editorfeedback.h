#ifndef EDITORFEEDBACK_H
#define EDITORFEEDBACK_H

#include <QString>

#include "model/installable.h"

class LongJob;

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
    // Shows a started job's progress over the main window, which takes no edits
    // until the job ends.
    virtual void showJob(LongJob* /*job*/) {}
};

extern template class Installable<EditorFeedback>;

#endif
