/*
 * Disables a window's direct child widgets, remembers which ones it disabled, and enables those
 * again on release. Meanwhile an event filter on the window answers the quit keys. Guarded
 * pointers let the window or a part be destroyed during the hold.
 */
#include "packing/ui/windowhold.h"

#include <QDockWidget>
#include <QKeyEvent>
#include <QTimer>

#include "document/ui/quitkeys.h"

WindowHold::WindowHold(QWidget* held) : window(held)
{
    if (!window)
        return;
    for (QObject* child : window->children()) {
        // Parts already disabled are not recorded, so release leaves them disabled. Other child
        // windows, such as dialogs, are passed over and stay usable.
        auto* part = qobject_cast<QWidget*>(child);
        // A floating dock is a window of its own, and a part all the same.
        if (part && (!part->isWindow() || qobject_cast<QDockWidget*>(part)) && part->isEnabled()) {
            part->setEnabled(false);
            parts << part;
        }
    }
    window->installEventFilter(this);
}

WindowHold::~WindowHold()
{
    release();
}

void WindowHold::release()
{
    if (window)
        window->removeEventFilter(this);
    window = nullptr;
    for (const QPointer<QWidget>& part : qAsConst(parts))
        if (part)
            part->setEnabled(true);
    parts.clear();
}

bool WindowHold::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QKeySequence pressed(int(key->modifiers()) | key->key());
        for (const QKeySequence& quit : quitKeys()) {
            if (pressed.matches(quit) == QKeySequence::ExactMatch) {
                // Closing waits for the event loop, so the window is not closed while its own key
                // event is being delivered.
                QTimer::singleShot(0, window.data(), &QWidget::close);
                return true;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}
