#include "export/viewpaintpause.h"

#include <QDockWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QMainWindow>
#include <QWidget>

ViewPaintPause::ViewPaintPause(QGraphicsScene* scene)
{
    if (!scene)
        return;
    const QList<QGraphicsView*> views = scene->views();
    QVector<QMainWindow*> windows;
    for (QGraphicsView* view : views) {
        hold(view->viewport());
        // A view in a floating dock has the dock as its window; the dock's parent is the main window.
        for (QWidget* up = view->parentWidget(); up; up = up->parentWidget()) {
            if (auto* window = qobject_cast<QMainWindow*>(up)) {
                if (!windows.contains(window))
                    windows << window;
                break;
            }
        }
    }
    // The docks that follow the pose (timeline, properties, lists) with the rest.
    for (QMainWindow* window : windows) {
        for (QDockWidget* dock : window->findChildren<QDockWidget*>())
            hold(dock);
    }
}

ViewPaintPause::~ViewPaintPause()
{
    // Outer widgets first, so that a held widget inside one takes its updates back last.
    for (int i = held.size() - 1; i >= 0; --i) {
        if (QWidget* widget = held.at(i))
            widget->setUpdatesEnabled(true);
    }
}

void ViewPaintPause::hold(QWidget* widget)
{
    // One that does not paint already (held by an outer pause, or by its owner) is left as it is.
    if (!widget || !widget->updatesEnabled())
        return;
    widget->setUpdatesEnabled(false);
    held << widget;
}
