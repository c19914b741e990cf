/*
 * Hands out the installed clock or a monotonic fallback, whose timer starts at the first call to
 * current even if another clock is installed.
 */
#include "model/clock.h"

#include <QElapsedTimer>

namespace {

class MonotonicClock : public Clock
{
public:
    MonotonicClock() { timer.start(); }
    qint64 nowMs() const override { return timer.elapsed(); }

private:
    QElapsedTimer timer;
};

const Clock* installed = nullptr;

}

const Clock& Clock::current()
{
    static const MonotonicClock fallback;
    return installed ? *installed : fallback;
}

void Clock::install(const Clock* clock)
{
    installed = clock;
}
