/*
 * Passes each mouse press to QLabel first, then emits clicked().
 */
#include "panels/clickablelabel.h"

ClickableLabel::ClickableLabel(QWidget* parent) : QLabel(parent) {}

void ClickableLabel::mousePressEvent(QMouseEvent* event)
{
    QLabel::mousePressEvent(event);
    emit clicked();
}
