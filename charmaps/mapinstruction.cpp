/*
 * Pairs an original with its replacement and gives the replacement's picture, or a null pixmap
 * without a file.
 */
#include "charmaps/mapinstruction.h"

#include "document/file.h"

MapInstruction::MapInstruction(AddressWrapper original, AddressWrapper replacement)
    : original(original), replacement(replacement)
{
}

QPixmap MapInstruction::replacementPixmap() const
{
    File* file = replacement->file(false);
    return file ? file->pixmap() : QPixmap();
}
