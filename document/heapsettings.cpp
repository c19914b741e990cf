#include "document/heapsettings.h"

#include <malloc.h>

void HeapSettings::apply()
{
    mallopt(M_MMAP_THRESHOLD, int(MMAP_THRESHOLD));
    mallopt(M_TRIM_THRESHOLD, int(TRIM_THRESHOLD));
    mallopt(M_TOP_PAD, int(TOP_PAD));
}

void HeapSettings::giveBackFreed()
{
    malloc_trim(0);
}
