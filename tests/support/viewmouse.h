#ifndef VIEWMOUSE_H
#define VIEWMOUSE_H

#include <QEvent>
#include <QPoint>

class QWidget;

namespace ViewMouse {

// Sends a mouse event to a view's viewport as a user makes it. A move waits until the view,
// which passes on one move per frame, has handed it to the scene.
void send(QWidget* viewport, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons,
          Qt::KeyboardModifiers modifiers);

}

#endif
