#include "app/windowhooks.h"

#include <QApplication>
#include <QGraphicsProxyWidget>
#include <QStatusBar>

#include "app/kelvanewindow.h"
#include "app/mediasoundplayer.h"
#include "document/ui/doubleprogressdialog.h"
#include "timeline/curvefloater.h"
#include "timeline/timelinedockwidget.h"
#include "timeline/timelinekeygraphicsproxy.h"
#include "timeline/timelinerowaccess.h"
#include "timeline/timelineview.h"

namespace {

KelvaneWindow* window()
{
    return KelvaneSettings::mainWindow;
}

// The timeline view's curve floater renewed beside a key item and made the
// item the view's menu key item; null while there is no floater or host.
CurveFloater* curveFloaterBeside(TimelineKeyGraphicsProxy* keyItem)
{
    if (!keyItem)
        return nullptr;
    // The floater of the view the item is shown in.
    TimelineView* view = keyItem->view ? keyItem->view : KelvaneSettings::timelineView();
    CurveFloater* floater = view ? view->curveFloater : nullptr;
    if (!floater || !floater->hostProxy)
        return nullptr;
    view->menuKeyItem = keyItem;
    floater->elapsedMs = 0;
    const QRectF rect = keyItem->rect();
    floater->hostProxy->setPos(keyItem->pos().x() + rect.x() + rect.width(), keyItem->pos().y() + rect.y() - 2);
    return floater;
}

}

void WindowHooks::install()
{
    // Never destroyed, so a call during shutdown still finds it.
    static WindowHooks* const hooks = new WindowHooks;
    EditorHooks::install(hooks);
    SoundPlayer::setDefaultFactory([]() -> SoundPlayer* { return new MediaSoundPlayer; });
}

KelxData* WindowHooks::document()
{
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

int WindowHooks::timeFromTimelineViewX(int x)
{
    TimelineView* view = timelineView();
    return view ? view->timeFromX(x) : -1;
}

int WindowHooks::timelineViewXFromTime(int time)
{
    TimelineView* view = timelineView();
    return view ? int(view->xFromTime(time)) : -1;
}

void WindowHooks::setCurveFloaterTo(MainlineKey* key, TimelineKeyGraphicsProxy* keyItem)
{
    if (CurveFloater* floater = curveFloaterBeside(keyItem)) {
        floater->setKey(key);
        floater->sourceItem = keyItem;
    }
}

void WindowHooks::setCurveFloaterTo(TimelineKey* key, TimelineKeyGraphicsProxy* keyItem)
{
    if (CurveFloater* floater = curveFloaterBeside(keyItem)) {
        floater->setKey(key);
        floater->sourceItem = keyItem;
    }
}

void WindowHooks::setCurveFloaterTo(TweenableKey* key, LineTimeId lineAndTime, Animation* animation,
                                    Timeline* timeline, TimelineKeyGraphicsProxy* keyItem)
{
    if (CurveFloater* floater = curveFloaterBeside(keyItem)) {
        floater->setKey(key, lineAndTime, animation, timeline);
        floater->sourceItem = keyItem;
    }
}

void WindowHooks::resetTimelineRows()
{
    if (TimelineView* view = timelineView())
        view->rowAccess()->reinit();
}

QAction* WindowHooks::windowAction(const QString& objectName)
{
    return window() ? window()->heldAction(objectName) : nullptr;
}

bool WindowHooks::invokeWindowSlot(const char* slot)
{
    return slot && window() && QMetaObject::invokeMethod(window(), slot);
}

QProgressDialog* WindowHooks::progressDialog()
{
    return KelvaneWindow::progDiag;
}

void WindowHooks::setProgressDialog(QProgressDialog* dialog)
{
    KelvaneWindow::progDiag = dialog;
}

TwoLevelProgress* WindowHooks::createTwoLevelProgress(const QString& overallText, const QString& subText,
                                                      int overallMaximum)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return nullptr;
    return new DoubleProgressDialog(window(), overallText, subText, overallMaximum);
}

void WindowHooks::addRecentFile(const QString& path)
{
    if (window())
        window()->addRecentFile(path);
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
