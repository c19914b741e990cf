/*
 * Paints a picture, or a plain translucent area of a given size, behind the items of the scene.
 * setPixmap and setStandIn each empty the other's field, so drawBackground has at most one of them
 * to paint.
 */
#include "mesh/ui/skinview.h"

#include <QPainter>

#include "mesh/ui/skinscene.h"

SkinView::SkinView(QWidget* parent) : QGraphicsView(parent), uvScene(new SkinScene(this))
{
    setScene(uvScene);
    setDragMode(QGraphicsView::RubberBandDrag);
}

SkinView::~SkinView() = default;

SkinScene* SkinView::scene() const
{
    return uvScene;
}

void SkinView::setPixmap(const QPixmap& image)
{
    pixmap = image;
    standIn = QSize();
    fitScene(image.size());
}

void SkinView::setStandIn(QSize size)
{
    pixmap = QPixmap();
    standIn = size;
    fitScene(size);
}

void SkinView::fitScene(QSize picture)
{
    // A 100 x 50 picture gives a rectangle from (-20, -20) to (120, 70).
    uvScene->setSceneRect(-20, -20, picture.width() + 40, picture.height() + 40);
    // The background shows the picture: the same rectangle still needs it drawn anew.
    viewport()->update();
}

void SkinView::drawBackground(QPainter* painter, const QRectF& rect)
{
    // The base fills the background, so it must run before the picture is painted.
    QGraphicsView::drawBackground(painter, rect);
    if (!pixmap.isNull())
        painter->drawPixmap(QRectF(0, 0, pixmap.width(), pixmap.height()), pixmap, QRectF(pixmap.rect()));
    if (!standIn.isEmpty())
        painter->fillRect(QRectF(QPointF(0, 0), standIn), QColor(128, 128, 128, 64));
}
