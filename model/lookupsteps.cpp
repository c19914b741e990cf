/*
 * Keeps one process-wide total; relaxed order suffices because no other data depends on it.
 */
#include "model/lookupsteps.h"

#include <atomic>

namespace {

std::atomic<qint64> steps{0};

}

void LookupSteps::add(qint64 count)
{
    steps.fetch_add(count, std::memory_order_relaxed);
}

qint64 LookupSteps::total()
{
    return steps.load(std::memory_order_relaxed);
}
