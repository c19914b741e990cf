#ifndef TIMELINERECT_H
#define TIMELINERECT_H

#include <QGraphicsRectItem>

#include "model/address.h"

// A row's band in one of the two timeline views; the bands of one row are
// partners and carry the same address.
class TimelineRect : public QGraphicsRectItem
{
public:
    TimelineRect(QGraphicsScene* scene, TimelineRect* partner);
    ~TimelineRect() override;

    void setPartner(TimelineRect* other);
    void setAddress(const AddressWrapper& newAddress);
    TimelineRect* partnerRect() const { return partner; }

    AddressWrapper address;
    TimelineRect* partner = nullptr;
};

#endif
