#ifndef CLOCK_H
#define CLOCK_H

#include <QtGlobal>

// "Now" in milliseconds for playback, fades and click windows. The default runs on a
// monotonic timer; tests install a clock they advance by hand.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual qint64 nowMs() const = 0;

    // The installed clock, or the default one.
    static const Clock& current();
    static qint64 now() { return current().nowMs(); }
    // Installs a clock (null puts the default back); the caller keeps ownership.
    static void install(const Clock* clock);
};

#endif
