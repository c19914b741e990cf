// The image budget's room held, as decodes under way hold it.
#ifndef HELDROOM_H
#define HELDROOM_H

#include "document/pictures/imagebudget.h"

// All the room left in the image budget held, as decodes under way hold it: the decodes
// that come meanwhile wait for it, until it is released.
struct HeldRoom
{
    HeldRoom() : bytes(ImageBudget::limit() - ImageBudget::used() - ImageBudget::reserved())
    {
        held = ImageBudget::reserve(bytes);
    }
    ~HeldRoom() { release(); }
    HeldRoom(const HeldRoom&) = delete;
    HeldRoom& operator=(const HeldRoom&) = delete;
    void release()
    {
        if (held)
            ImageBudget::release(bytes);
        held = false;
    }

    qint64 bytes;
    bool held = false;
};

#endif
