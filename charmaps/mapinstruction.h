#ifndef MAPINSTRUCTION_H
#define MAPINSTRUCTION_H

#include <QPixmap>

#include "model/address.h"

// One entry of a character map: an image and the image drawn in its place;
// a replacement that names no file hides the original.
class MapInstruction
{
public:
    MapInstruction() = default;
    MapInstruction(AddressWrapper original, AddressWrapper replacement);

    // Null when the instruction hides its original.
    QPixmap replacementPixmap() const;

    AddressWrapper original;
    AddressWrapper replacement;
};

#endif
