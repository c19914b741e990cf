/*
 * Sends a mouse event to a view's viewport and, for a move, waits until the scene has received it
 * or two seconds have passed. A move that never arrives gives a warning, not a failure. The wait
 * processes events, so other pending work may run too.
 */
#include "support/viewmouse.h"

#include <QCoreApplication>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QMouseEvent>
#include <QTest>

namespace {

// Counts the mouse moves that reach a scene.
class MoveCounter : public QObject
{
public:
    int moves = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::GraphicsSceneMouseMove)
            ++moves;
        // False lets the move go on to the scene.
        return false;
    }
};

}

void ViewMouse::send(QWidget* viewport, QEvent::Type type, QPoint at, Qt::MouseButton button,
                     Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    QGraphicsView* view = qobject_cast<QGraphicsView*>(viewport->parentWidget());
    QGraphicsScene* scene = view ? view->scene() : nullptr;
    MoveCounter counter;
    // Installed before sending, so that a move delivered at once is counted.
    if (scene && type == QEvent::MouseMove)
        scene->installEventFilter(&counter);
    QMouseEvent event(type, at, viewport->mapToGlobal(at), button, buttons, modifiers);
    QCoreApplication::sendEvent(viewport, &event);
    if (scene && type == QEvent::MouseMove) {
        if (!QTest::qWaitFor([&counter] { return counter.moves > 0; }, 2000))
            qWarning("a mouse move did not reach the scene");
        scene->removeEventFilter(&counter);
    }
}
