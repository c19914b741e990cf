/*
 * Links two bands in both directions: setPartner() and setAddress() copy this band's address to
 * the partner, and the destructor clears the partner's pointer back, so it does not dangle.
 */
#include "timeline/timelinerect.h"

#include <QGraphicsScene>
#include <QPen>

TimelineRect::TimelineRect(QGraphicsScene* scene, TimelineRect* partner) : QGraphicsRectItem(nullptr)
{
    if (scene)
        scene->addItem(this);
    setPen(QPen(Qt::lightGray));
    setPartner(partner);
}

TimelineRect::~TimelineRect()
{
    if (partner)
        partner->partner = nullptr;
}

void TimelineRect::setPartner(TimelineRect* other)
{
    partner = other;
    if (partner) {
        partner->partner = this;
        partner->address = address;
    }
}

void TimelineRect::setAddress(const AddressWrapper& newAddress)
{
    address = newAddress;
    if (partner)
        partner->address = address;
}
