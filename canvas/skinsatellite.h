#ifndef SKINSATELLITE_H
#define SKINSATELLITE_H

#include <QGraphicsItem>

class ObjectGraphicsProxy;

// Draws one segment of a skinned sprite's mesh. Until meshes deform on the
// canvas it draws its owner's image undeformed, at the owner's transform.
class SkinSatellite : public QGraphicsItem
{
public:
    enum { Type = QGraphicsItem::UserType + 3 };

    SkinSatellite(ObjectGraphicsProxy* owner, int segment);

    int type() const override { return Type; }
    int segmentIndex() const { return segment; }
    ObjectGraphicsProxy* owner() const { return ownerItem; }

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    ObjectGraphicsProxy* ownerItem;
    int segment;
};

#endif
