// The progress window a running job shows over the main window.
#ifndef PROGRESSWINDOW_H
#define PROGRESSWINDOW_H

#include <QApplication>
#include <QWidget>

#include "document/ui/jobprogresswindow.h"

// The job's progress window, shown or waiting for its delay; null when none is. One whose
// job has ended, hidden for a moment yet, is not.
inline JobProgressWindow* progressWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* progress = qobject_cast<JobProgressWindow*>(widget); progress && !progress->hasEnded())
            return progress;
    return nullptr;
}

#endif
