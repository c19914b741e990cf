#include "timeline/rightclickablebutton.h"

#include <QMouseEvent>

RightClickableButton::RightClickableButton(QWidget* parent) : QToolButton(parent) {}

QMouseEvent RightClickableButton::asLeft(QMouseEvent* event)
{
    const Qt::MouseButtons buttons = event->buttons() ? Qt::MouseButtons(Qt::LeftButton) : Qt::MouseButtons(Qt::NoButton);
    return QMouseEvent(event->type(), event->localPos(), event->windowPos(), event->screenPos(), Qt::LeftButton, buttons,
                       event->modifiers());
}

void RightClickableButton::mousePressEvent(QMouseEvent* event)
{
    const bool right = event->button() == Qt::RightButton;
    QMouseEvent left = asLeft(event);
    QToolButton::mousePressEvent(&left);
    if (right)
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
    QToolButton::mouseMoveEvent(&left);
}
