#include "canvas/skinsatellite.h"

#include <QPainter>

#include "canvas/objectgraphicsproxy.h"

SkinSatellite::SkinSatellite(ObjectGraphicsProxy* owner, int segmentIndex) : ownerItem(owner), segment(segmentIndex)
{
}

QRectF SkinSatellite::boundingRect() const
{
    if (!ownerItem)
        return QRectF();
    return ownerItem->sceneTransform().mapRect(QRectF(ownerItem->offset(), ownerItem->pixmap().size()));
}

void SkinSatellite::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    // Only the first segment draws the undeformed image, so it is drawn once.
    if (!ownerItem || segment != 0 || ownerItem->hidden || ownerItem->pixmap().isNull())
        return;
    painter->save();
    painter->setTransform(ownerItem->sceneTransform(), true);
    painter->setOpacity(painter->opacity() * ownerItem->spriteAlpha());
    painter->drawPixmap(ownerItem->offset(), ownerItem->pixmap());
    painter->restore();
}
