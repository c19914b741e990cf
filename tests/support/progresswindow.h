// The progress window a running job shows over the main window.
#ifndef PROGRESSWINDOW_H
#define PROGRESSWINDOW_H

#include <QApplication>
#include <QWidget>

#include "document/ui/jobprogresswindow.h"

// The job's progress window, shown or waiting for its delay; null when none is.
inline JobProgressWindow* progressWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* progress = qobject_cast<JobProgressWindow*>(widget))
            return progress;
    return nullptr;
}

#endif
