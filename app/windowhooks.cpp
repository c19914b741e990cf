/*
 * Connects the editor's query, feedback and window access interfaces to the main window. install()
 * registers one shared object, and its methods then look the window up at each call, so they give
 * null, false, -1 or an empty text, or do nothing, while there is no window. showJob() is the
 * exception: it needs a QApplication but no main window.
 */
#include "app/windowhooks.h"

#include <QApplication>
#include <QStatusBar>

#include "app/kelvanewindow.h"
#include "app/mediasoundplayer.h"
#include "canvas/editorcontext.h"
#include "canvas/scenelistener.h"
#include "document/longjob.h"
#include "document/ui/jobprogresswindow.h"
#include "model/kelvanesettings.h"
#include "timeline/timelinedockwidget.h"
#include "timeline/timelinerowaccess.h"
#include "timeline/timelineview.h"

namespace {

KelvaneWindow* window()
{
    return EditorContext::mainWindow;
}

}

void WindowHooks::install()
{
    // Never destroyed, so a call during shutdown still finds it.
    static WindowHooks* const hooks = new WindowHooks;
    EditorQueries::install(hooks);
    EditorFeedback::install(hooks);
    EditorContext::windowAccess = hooks;
    SceneListener::listen();
    SoundPlayer::setDefaultFactory([]() -> SoundPlayer* { return new MediaSoundPlayer; });
}

KelxData* WindowHooks::document()
{
    // kelx is a static member, so the window test is what hides the document when no window is
    // there.
    return window() ? KelvaneWindow::kelx : nullptr;
}

TimelineView* WindowHooks::timelineView()
{
    TimelineDockWidget* dock = window() ? window()->timelineDock() : nullptr;
    return dock ? dock->timelineView() : nullptr;
}

bool WindowHooks::isPlaying()
{
    TimelineDockWidget* dock = window() ? window()->timelineDock() : nullptr;
    return dock ? dock->isPlaying() : false;
}

int WindowHooks::timelineViewXFromTime(int time)
{
    TimelineView* view = timelineView();
    return view ? int(view->xFromTime(time)) : -1;
}

QAction* WindowHooks::windowAction(const QString& objectName)
{
    return window() ? window()->heldAction(objectName) : nullptr;
}

bool WindowHooks::invokeWindowSlot(const char* slot)
{
    // The slot is found by name through Qt's meta-object system and called without arguments; an
    // unknown name gives false.
    return slot && window() && QMetaObject::invokeMethod(window(), slot);
}

void WindowHooks::resetTimelineRows(KelxData* document)
{
    TimelineView* view = timelineView();
    // A reset for a document other than the main one leaves the rows alone.
    if (view && KelvaneSettings::mainKelx() == document)
        view->rowAccess()->reinit();
}

bool WindowHooks::hasStatusBar()
{
    return window() != nullptr;
}

void WindowHooks::showStatusMessage(const QString& text, int milliseconds)
{
    if (window())
        window()->statusBar()->showMessage(text, milliseconds);
}

QString WindowHooks::currentStatusMessage()
{
    return window() ? window()->statusBar()->currentMessage() : QString();
}

void WindowHooks::addRecentFile(const QString& path)
{
    if (window())
        window()->addRecentFile(path);
}

void WindowHooks::showJob(LongJob* job)
{
    // A program run with only a QCoreApplication cannot show widgets.
    if (!job || !job->isRunning() || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    new JobProgressWindow(window(), job);
    // The progress window is created even without a main window to hold.
    if (window())
        window()->holdWhileRunning(job);
}
