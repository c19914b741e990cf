/*
 * Emits hovered after the base class has handled each mouse move.
 */
#include "canvas/hoverlabel.h"

HoverLabel::HoverLabel(QWidget* parent) : QLabel(parent)
{
    // Without tracking, Qt sends moves only while a button is held.
    setMouseTracking(true);
}

void HoverLabel::mouseMoveEvent(QMouseEvent* event)
{
    QLabel::mouseMoveEvent(event);
    emit hovered();
}
