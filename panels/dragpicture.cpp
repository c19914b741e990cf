/*
 * Shows a dragged picture as a label on the list's viewport and keeps a timer beating while the
 * drag runs. drag->exec() blocks until the drop, so the owner moves the label by answering beat()
 * with follow(), and calls stop() at the end, as exec() itself removes neither label nor timer.
 */
#include "panels/dragpicture.h"

#include <QAbstractScrollArea>
#include <QDrag>
#include <QLabel>
#include <QMimeData>
#include <QTimer>

#include "canvas/inputstate.h"
#include "document/file.h"

DragPicture::DragPicture(QAbstractScrollArea* view) : QObject(view), view(view)
{
    timer = new QTimer(this);
    timer->setInterval(16);
    connect(timer, &QTimer::timeout, this, &DragPicture::beat);
}

void DragPicture::exec(QMimeData* data, const QPixmap& picture, const File* file)
{
    auto* drag = new QDrag(view);
    label = new QLabel(view->viewport());
    label->setAttribute(Qt::WA_TranslucentBackground);
    offset = QPoint();
    if (!picture.isNull()) {
        label->setPixmap(picture);
        label->resize(picture.size());
        drag->setPixmap(QPixmap());
        if (file) {
            offset = QPoint(int(picture.width() * file->defaultPivotX()), int(picture.height() * file->defaultPivotY()));
            drag->setHotSpot(offset);
        }
    }
    drag->setMimeData(data);
    connect(drag, &QObject::destroyed, this, &DragPicture::ended);
    timer->start();
    label->show();
    emit beat();
    drag->exec(Qt::MoveAction);
}

QPoint DragPicture::follow()
{
    const QPoint cursor = view->viewport()->mapFromGlobal(InputState::cursorPos());
    if (label)
        label->move(cursor - offset);
    return cursor;
}

void DragPicture::stop()
{
    timer->stop();
    if (label) {
        label->deleteLater();
        label = nullptr;
    }
}

bool DragPicture::isBeating() const
{
    return timer->isActive();
}

QPixmap DragPicture::standIn(const QSize& judged, int side)
{
    // A judged 200 x 100 with side 50 gives 50 x 25. A judged 1000 x 1 gives 50 x 0, which the
    // next line lifts to 50 x 1, because exec() takes a null pixmap for no picture.
    const QSize shape = judged.isEmpty() ? QSize(side, side) : judged.scaled(side, side, Qt::KeepAspectRatio);
    QPixmap blank(shape.expandedTo(QSize(1, 1)));
    blank.fill(Qt::transparent);
    return blank;
}
