#ifndef FAKECLOCK_H
#define FAKECLOCK_H

#include "model/clock.h"

// A clock that stands still until the test advances it; installed while it lives.
class FakeClock : public Clock
{
public:
    FakeClock();
    ~FakeClock() override;
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;

    qint64 nowMs() const override { return time; }
    void advance(qint64 ms) { time += ms; }

private:
    qint64 time = 1000;
};

#endif
