/*
 * Keeps two process-wide tallies in atomics with relaxed ordering: additions from several threads
 * are not lost, but they order no other memory access between threads.
 */
#include "timeline/timelineitemsteps.h"

#include <atomic>

namespace {

std::atomic<qint64> lookedAt{0};
std::atomic<qint64> takenOut{0};

}

void TimelineItemSteps::addKeyLookedAt()
{
    lookedAt.fetch_add(1, std::memory_order_relaxed);
}

qint64 TimelineItemSteps::keysLookedAt()
{
    return lookedAt.load(std::memory_order_relaxed);
}

void TimelineItemSteps::addItemTakenOut()
{
    takenOut.fetch_add(1, std::memory_order_relaxed);
}

qint64 TimelineItemSteps::itemsTakenOut()
{
    return takenOut.load(std::memory_order_relaxed);
}
