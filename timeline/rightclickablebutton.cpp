/*
 * Passes mouse events to the base button as copies that claim the left button, which is the one
 * QAbstractButton reacts to.
 */
#include "timeline/rightclickablebutton.h"

#include <QMouseEvent>

namespace {

QMouseEvent asLeft(const QMouseEvent* event)
{
    return QMouseEvent(event->type(), QPointF(event->pos()), event->windowPos(), event->screenPos(), Qt::LeftButton,
                       Qt::LeftButton, event->modifiers());
}

}

RightClickableButton::RightClickableButton(QWidget* parent) : QToolButton(parent) {}

void RightClickableButton::mousePressEvent(QMouseEvent* event)
{
    QMouseEvent left = asLeft(event);
    QToolButton::mousePressEvent(&left);
    // Tested on the real event, after the base class has emitted pressed(), so a rightClicked()
    // slot can override what the pressed() slot set.
    if (event->buttons() == Qt::RightButton)
        emit rightClicked();
}

void RightClickableButton::mouseReleaseEvent(QMouseEvent* event)
{
    QMouseEvent left = asLeft(event);
    QToolButton::mouseReleaseEvent(&left);
}

void RightClickableButton::mouseMoveEvent(QMouseEvent* event)
{
    QMouseEvent left = asLeft(event);
    QAbstractButton::mouseMoveEvent(&left);
}
