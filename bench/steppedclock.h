// Playback time for the benchmarks: it moves only when the benchmark says so.
#ifndef STEPPEDCLOCK_H
#define STEPPEDCLOCK_H

#include "model/clock.h"

// Installed while it lives; a tick 17 ms on passes the timeline dock's 16 ms hold.
struct SteppedClock : Clock
{
    SteppedClock() { Clock::install(this); }
    ~SteppedClock() override { Clock::install(nullptr); }
    SteppedClock(const SteppedClock&) = delete;
    SteppedClock& operator=(const SteppedClock&) = delete;

    qint64 nowMs() const override { return time; }
    qint64 time = 1000;
};

#endif
