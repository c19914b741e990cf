// KelvaneCanvasScene: the export box and its eight drag points.
#include <cmath>

#include "canvas/kelvanecanvasscene.h"

// Works out where the eight handles of the export box lie, finds the one under a position and
// moves the edges that belong to it. setDraggedExportBoxPointToPos has to come first: it stores
// the handle found, or -1, in draggedExportBoxPoint, and dragExportBoxPointToPos then moves that
// same handle without testing again. showExportBox locks the canvas objects while a dialog is set
// and unlocks them when it is given null.
QPointF KelvaneCanvasScene::exportBoxDragPoint(int point) const
{
    const int left = exportBox.left();
    const int top = exportBox.top();
    const int right = exportBox.right();
    const int bottom = exportBox.bottom();
    // Whole-number division drops the half: edges 0 and 99 give a middle of 49.
    const int middleX = (left + right) / 2;
    const int middleY = (top + bottom) / 2;
    switch (point) {
    case TopLeftPoint:
        return QPointF(left, top);
    case TopPoint:
        return QPointF(middleX, top);
    case TopRightPoint:
        return QPointF(right, top);
    case RightPoint:
        return QPointF(right, middleY);
    case BottomRightPoint:
        return QPointF(right, bottom);
    case BottomPoint:
        return QPointF(middleX, bottom);
    case BottomLeftPoint:
        return QPointF(left, bottom);
    case LeftPoint:
        return QPointF(left, middleY);
    default:
        return QPointF(0, 0);
    }
}

int KelvaneCanvasScene::posIsOverExportBoxDragPoints(QPointF pos) const
{
    // The reach shrinks in scene units as the zoom grows, 8 at zoom 1 and 4 at zoom 2, which keeps
    // it the same on screen.
    const double reach = 8.0 / zoomFactor;
    double threshold = reach;
    int result = -1;
    for (int i = 0; i < 8; ++i) {
        const QPointF at = exportBoxDragPoint(i);
        if (i % 2 == 0) {
            // While nothing is found, result is -1 and result % 2 is -1, not 1, so the 8-unit
            // limit below applies only after an edge was hit.
            const double d = std::hypot(pos.x() - at.x(), pos.y() - at.y());
            // A corner beats an edge middle already found within 8 units, whatever the zoom.
            if (d < threshold || (result % 2 == 1 && d < 8.0)) {
                result = i;
                threshold = d;
            }
            continue;
        }
        if (result != -1 && result % 2 == 0)
            continue;
        // An edge is hit along its whole length between the corners, not just near its middle. The
        // distance is cut to whole units before the comparison: at zoom 4 the reach is 2, so 1.9
        // counts as 1 and hits, while 2.0 does not.
        if (i == TopPoint || i == BottomPoint) {
            if (pos.x() > exportBox.left() && pos.x() < exportBox.right()
                && std::trunc(std::fabs(pos.y() - at.y())) < reach)
                result = i;
        } else if (pos.y() > exportBox.top() && pos.y() < exportBox.bottom()
                   && std::trunc(std::fabs(pos.x() - at.x())) < reach) {
            result = i;
        }
    }
    return result;
}

void KelvaneCanvasScene::setDraggedExportBoxPointToPos(QPointF pos)
{
    draggedExportBoxPoint = posIsOverExportBoxDragPoints(pos);
}

void KelvaneCanvasScene::setExportBoxDragPoint(int point, QPoint pos)
{
    switch (point) {
    case TopLeftPoint:
        exportBox.setLeft(pos.x());
        exportBox.setTop(pos.y());
        break;
    case TopPoint:
        exportBox.setTop(pos.y());
        break;
    case TopRightPoint:
        exportBox.setRight(pos.x());
        exportBox.setTop(pos.y());
        break;
    case RightPoint:
        exportBox.setRight(pos.x());
        break;
    case BottomRightPoint:
        exportBox.setRight(pos.x());
        exportBox.setBottom(pos.y());
        break;
    case BottomPoint:
        exportBox.setBottom(pos.y());
        break;
    case BottomLeftPoint:
        exportBox.setLeft(pos.x());
        exportBox.setBottom(pos.y());
        break;
    case LeftPoint:
        exportBox.setLeft(pos.x());
        break;
    default:
        break;
    }
}

void KelvaneCanvasScene::dragExportBoxPointToPos(QPointF pos)
{
    // Positions beyond the integer range cannot be a box edge.
    if (!std::isfinite(pos.x()) || !std::isfinite(pos.y()) || std::fabs(pos.x()) > 1e9 || std::fabs(pos.y()) > 1e9)
        return;
    // With -1 stored no case matches, and the box stays as it is.
    setExportBoxDragPoint(draggedExportBoxPoint, QPoint(qRound(pos.x()), qRound(pos.y())));
}

void KelvaneCanvasScene::showExportBox(QObject* dialog)
{
    exportBoxDialog = dialog;
    if (dialog)
        lockEverything();
    else
        unlockEverything();
}
