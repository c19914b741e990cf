#include "document/heapsettings.h"

#include <malloc.h>

bool HeapSettings::apply()
{
    bool applied = mallopt(M_MMAP_THRESHOLD, int(MMAP_THRESHOLD)) == 1;
    applied = mallopt(M_TRIM_THRESHOLD, int(TRIM_THRESHOLD)) == 1 && applied;
    applied = mallopt(M_TOP_PAD, int(TOP_PAD)) == 1 && applied;
    return applied;
}

void HeapSettings::giveBackFreed()
{
    malloc_trim(0);
}
