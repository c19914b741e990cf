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
    uvScene->setSceneRect(-20, -20, image.width() + 40, image.height() + 40);
}

void SkinView::drawBackground(QPainter* painter, const QRectF& rect)
{
    QGraphicsView::drawBackground(painter, rect);
    if (!pixmap.isNull())
        painter->drawPixmap(QRectF(0, 0, pixmap.width(), pixmap.height()), pixmap, QRectF(pixmap.rect()));
}
