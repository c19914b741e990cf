/*
 * Turns vertical drags over the spin box's text into steps of one; the filter watches the line
 * edit's presses and moves, then hands the event to the base class.
 */
#include "timeline/draggablespinbox.h"

#include <QLineEdit>
#include <QMouseEvent>

#include <cmath>

DraggableSpinBox::DraggableSpinBox(QWidget* parent) : QSpinBox(parent)
{
    lineEdit()->installEventFilter(this);
}

void DraggableSpinBox::setOptions(int threshold, bool inverted, bool flag)
{
    dragThreshold = threshold;
    invert = inverted;
    thirdFlag = flag;
}

bool DraggableSpinBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lineEdit()) {
        if (event->type() == QEvent::MouseButtonPress) {
            anchorY = int(std::lround(static_cast<QMouseEvent*>(event)->localPos().y()));
        } else if (event->type() == QEvent::MouseMove) {
            auto* move = static_cast<QMouseEvent*>(event);
            const int y = int(std::lround(move->localPos().y()));
            if (move->buttons() == Qt::LeftButton && qAbs(y - anchorY) > dragThreshold) {
                // Widget y grows downwards: with the anchor at 50, threshold 3 and no inversion, a
                // move to 46 gives step 4 and adds one, whereas 47 does nothing.
                const int step = invert ? y - anchorY : anchorY - y;
                setValue(value() + (step > 0 ? 1 : -1));
                anchorY = y;
            }
        }
    }
    return QSpinBox::eventFilter(watched, event);
}
