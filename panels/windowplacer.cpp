#include "panels/windowplacer.h"

#include <QDialog>
#include <QDockWidget>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include "panels/windowplacement.h"

namespace {

// Dialogs and floating docks, but not a window drawn inside a graphics scene,
// which has no place on the screen.
bool placeable(const QWidget* widget)
{
    return widget->isWindow() && !widget->graphicsProxyWidget()
           && (qobject_cast<const QDialog*>(widget) || qobject_cast<const QDockWidget*>(widget));
}

}

WindowPlacer::WindowPlacer(QObject* parent) : QObject(parent)
{
    if (QCoreApplication* application = QCoreApplication::instance())
        application->installEventFilter(this);
}

bool WindowPlacer::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Move:
    case QEvent::Hide:
        break;
    case QEvent::Expose:
        if (watched->isWindowType() && static_cast<QWindow*>(watched)->isExposed())
            placeOnceFramed(static_cast<QWindow*>(watched));
        return false;
    default:
        return false;
    }
    if (!watched->isWidgetType() || !placeable(static_cast<QWidget*>(watched)))
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    QWindow* handle = widget->windowHandle();
    if (event->type() == QEvent::Hide) {
        pending.remove(handle);
    } else if (event->type() == QEvent::Show) {
        if (!event->spontaneous() && handle) {
            pending.insert(handle, {widget, fitToScreen(widget)});
            // A window destroyed before it is exposed sends no hide event that names its kind.
            connect(handle, &QObject::destroyed, this, &WindowPlacer::forget, Qt::UniqueConnection);
        }
    } else if (pending.contains(handle)) {
        // Moved by the program before the window is framed: that is its place. A
        // move from the window system before then may be the manager's frame.
        if (!event->spontaneous())
            pending[handle].frameTopLeft = widget->pos();
    } else if (qobject_cast<QDockWidget*>(widget) && widget->isVisible()
               && QGuiApplication::mouseButtons() == Qt::NoButton) {
        // A floating dock out of reach comes back onto the screen, once no drag holds it.
        const QScreen* screen = widget->screen();
        if (screen && !screen->availableGeometry().contains(widget->frameGeometry()))
            placeOnScreen(widget, widget->frameGeometry().topLeft());
    }
    return false;
}

void WindowPlacer::forget(QObject* handle)
{
    pending.remove(handle);
}

void WindowPlacer::placeOnceFramed(QWindow* handle)
{
    const auto found = pending.constFind(handle);
    if (found == pending.constEnd())
        return;
    const Pending shown = found.value();
    pending.erase(found);
    // With its own frame, where the window manager put that frame or not.
    if (shown.window && shown.window->isVisible() && shown.window->windowHandle() == handle)
        placeOnScreen(shown.window, shown.frameTopLeft);
}
