#ifndef PANELDROP_H
#define PANELDROP_H

#include <QtTest>
#include <QAbstractItemView>
#include <QDrag>
#include <QDropEvent>
#include <QMimeData>

#include <functional>

#include "support/viewmouse.h"

// How a drag crosses the target: where it enters (null: at the drop point), and what the test
// looks at once it has moved to the drop point, before it lets go.
struct DragPath
{
    QPoint enter;
    std::function<void()> beforeDrop;
};

// Starts a real drag of the row under `from` in the source view, then, while the drag runs,
// moves it over the target view's viewport (the source's own by default) to `to` and drops it
// there the way the window system delivers a drop, and ends the drag. Answers whether the
// target took the drop.
inline bool dropDuringDrag(QAbstractItemView* source, QPoint from, QPoint to, QWidget* into, const DragPath& path = {})
{
    bool started = false;
    bool accepted = false;
    QTimer::singleShot(0, [&]() {
        const QList<QDrag*> drags = source->findChildren<QDrag*>();
        QDrag* drag = drags.isEmpty() ? nullptr : drags.last();
        if (drag && drag->mimeData()) {
            started = true;
            const QPoint enterAt = path.enter.isNull() ? to : path.enter;
            QDragEnterEvent enter(enterAt, Qt::MoveAction, drag->mimeData(), Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(into, &enter);
            // From the way in, half-way, then onto the drop point.
            QVector<QPoint> moves{to};
            if (enterAt != to)
                moves.prepend((enterAt + to) / 2);
            for (const QPoint& at : moves) {
                QDragMoveEvent move(at, Qt::MoveAction, drag->mimeData(), Qt::NoButton, Qt::NoModifier);
                QCoreApplication::sendEvent(into, &move);
            }
            if (path.beforeDrop)
                path.beforeDrop();
            QDropEvent drop(to, Qt::MoveAction, drag->mimeData(), Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(into, &drop);
            accepted = drop.isAccepted() && drop.dropAction() != Qt::IgnoreAction;
        }
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : source, Qt::Key_Escape);
    });
    QTest::mousePress(source->viewport(), Qt::LeftButton, Qt::NoModifier, from);
    // The first move readies the drag, the next one past the drag distance starts it.
    for (int step = 1; step <= 2 && !started; ++step)
        ViewMouse::send(source->viewport(), QEvent::MouseMove,
                        from + QPoint(step * (QApplication::startDragDistance() + 4), 0), Qt::NoButton, Qt::LeftButton,
                        Qt::NoModifier);
    QCoreApplication::processEvents();
    if (!started)
        QTest::mouseRelease(source->viewport(), Qt::LeftButton, Qt::NoModifier, from);
    return accepted;
}

inline bool dropDuringDrag(QAbstractItemView* source, QPoint from, QPoint to, QAbstractItemView* target = nullptr)
{
    return dropDuringDrag(source, from, to, (target ? target : source)->viewport());
}

#endif
