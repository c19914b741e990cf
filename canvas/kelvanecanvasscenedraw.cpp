// KelvaneCanvasScene: what the scene draws over its items (bone links, the export box's shading
// and cursor) and the status text that follows the view.
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include "canvas/inputstate.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/kelvanegraphicsview.h"
#include "canvas/objectgraphicsproxy.h"
#include "canvas/transformpixmapitem.h"

namespace {

// How far the resize picture turns over each export box drag point.
double exportCursorAngle(int point)
{
    // Opposite points share an angle because the line through them is the same. The left and right
    // points take the default of 0, so the picture as stored is the one for a horizontal resize.
    switch (point) {
    case KelvaneCanvasScene::TopLeftPoint:
    case KelvaneCanvasScene::BottomRightPoint:
        return 45.0;
    case KelvaneCanvasScene::TopRightPoint:
    case KelvaneCanvasScene::BottomLeftPoint:
        return -45.0;
    case KelvaneCanvasScene::TopPoint:
    case KelvaneCanvasScene::BottomPoint:
        return 90.0;
    default:
        return 0.0;
    }
}

}

void KelvaneCanvasScene::drawItems(QPainter* painter, int numItems, QGraphicsItem* items[],
                                   const QStyleOptionGraphicsItem options[], QWidget* widget)
{
    // Running the timer's slot on each paint while it is active updates the text before the items
    // are drawn, not at the next tick.
    if (statusTimer->isActive())
        on_fadingStatusTimer_timeout();
    QGraphicsScene::drawItems(painter, numItems, items, options, widget);
}

void KelvaneCanvasScene::drawForeground(QPainter* painter, const QRectF& rect)
{
    QGraphicsScene::drawForeground(painter, rect);
    // Only the canvas view shows these; the second view leaves them out.
    KelvaneGraphicsView* canvas = view();
    // An image the scene is rendered into is another device too, so these marks stay out of it.
    if (!canvas || painter->device() != canvas->viewport())
        return;
    painter->save();
    if (showBones && !canvas->ignoreInput) {
        if (hoveredProxy) {
            hoveredProxy->drawLinesToChildren(painter, Qt::blue, 0.4);
            hoveredProxy->drawLineToParent(painter, Qt::blue, 0.4);
        }
        if (boneParentingProxy) {
            boneParentingProxy->drawLinesToChildren(painter, Qt::red, 1.0);
            boneParentingProxy->drawLineToParent(painter, Qt::black, 1.0);
        }
    }
    painter->restore();
    if (!exportBoxDialog)
        return;

    painter->save();
    painter->setOpacity(1.0);
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(255, 0, 255, 100));
    const QRectF v = canvas->viewportRect(false);
    // The far edges name the last unit inside the box, hence the + 1: left 10 and right 109 give a
    // width of 100.
    const QRectF b = QRectF(exportBox.left(), exportBox.top(), exportBox.right() - exportBox.left() + 1,
                            exportBox.bottom() - exportBox.top() + 1)
                         .normalized();
    // The four bars meet without overlapping while the box lies in view, because a second coat of
    // the translucent brush would show: the sides start at the box's top, and the last bar fills
    // only the strip below the box.
    painter->drawRect(QRectF(QPointF(v.left(), v.top()), QPointF(v.right(), b.top())));
    painter->drawRect(QRectF(QPointF(v.left(), b.top()), QPointF(b.left(), v.bottom())));
    painter->drawRect(QRectF(QPointF(b.right(), b.top()), QPointF(v.right(), v.bottom())));
    painter->drawRect(QRectF(QPointF(b.left(), b.bottom()), QPointF(b.right(), v.bottom())));
    painter->restore();

    if (InputState::mouseButtons() != Qt::NoButton)
        return;
    const QPointF cursor = canvas->mapToScene(canvas->viewport()->mapFromGlobal(InputState::cursorPos()));
    const int point = posIsOverExportBoxDragPoints(cursor);
    if (point < 0)
        return;
    const QPixmap picture = TransformPixmapItem::resizeCursorPixmap();
    painter->save();
    painter->translate(exportBoxDragPoint(point));
    // Undoing the zoom keeps the picture at its own size: at zoomFactor 4 it is scaled by 0.25.
    // The origin already sits on the drag point, so the half-size offset below centres the picture
    // there.
    painter->scale(1.0 / zoomFactor, 1.0 / zoomFactor);
    painter->rotate(exportCursorAngle(point));
    painter->drawPixmap(QPointF(-picture.width() / 2.0, -picture.height() / 2.0), picture);
    painter->restore();
}
