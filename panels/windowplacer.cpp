#include "panels/windowplacer.h"

#include <QApplication>
#include <QDialog>
#include <QDockWidget>
#include <QEvent>

#include "panels/windowplacement.h"

WindowPlacer::WindowPlacer(QObject* parent) : QObject(parent)
{
    if (QCoreApplication* application = QCoreApplication::instance())
        application->installEventFilter(this);
}

bool WindowPlacer::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Show || event->spontaneous() || !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    // A window drawn inside a graphics scene has no place on the screen.
    if (widget->isWindow() && !widget->graphicsProxyWidget()
        && (qobject_cast<QDialog*>(widget) || qobject_cast<QDockWidget*>(widget)))
        fitToScreen(widget);
    return false;
}
