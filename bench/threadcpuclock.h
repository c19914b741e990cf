// The benchmarks' clock for work measured against a baseline in the same run.
#ifndef THREADCPUCLOCK_H
#define THREADCPUCLOCK_H

#include <ctime>

// This thread's CPU time: the machine's other load does not count against either side.
struct ThreadCpuClock
{
    using time_point = double;
    static double now()
    {
        timespec spec;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &spec);
        return double(spec.tv_sec) + 1e-9 * double(spec.tv_nsec);
    }
    // The process's CPU time, for work that runs threads of its own (an SVG drawing of text).
    static double processNow()
    {
        timespec spec;
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &spec);
        return double(spec.tv_sec) + 1e-9 * double(spec.tv_nsec);
    }
};

#endif
