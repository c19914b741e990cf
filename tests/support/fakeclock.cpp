/*
 * Installs itself as the clock and leaves null behind, so instances must not nest.
 */
#include "support/fakeclock.h"

FakeClock::FakeClock()
{
    Clock::install(this);
}

FakeClock::~FakeClock()
{
    Clock::install(nullptr);
}
