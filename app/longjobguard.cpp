/*
 * Counts a long job in and out of the window, if it still exists.
 */
#include "app/longjobguard.h"

#include "app/kelvanewindow.h"

LongJobGuard::LongJobGuard(KelvaneWindow* owner) : window(owner)
{
    if (window)
        window->beginLongJob();
}

LongJobGuard::~LongJobGuard()
{
    if (window)
        window->endLongJob();
}
