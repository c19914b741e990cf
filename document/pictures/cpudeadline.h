#ifndef CPUDEADLINE_H
#define CPUDEADLINE_H

#include <QString>

#include <chrono>

// The time a decode may take, on the CPU clock of the thread it runs on, its own code's time and
// the kernel's for it (the first touch of its memory included): the machine's other load does not
// count against it, nor does the wait for a core, nor other threads of the process. It starts when
// it is made, with the time spent already given; passed() reads the thread's clock only where the
// wall clock says a check interval may have gone, as the thread's own time never runs faster than
// the wall's.
class CpuDeadline
{
public:
    // Three seconds of one core (in the sanitizers' build, as much more as it is slower), unless a
    // test asks for another limit.
    static constexpr double LimitSeconds = 3.0;
    // The longest a decode may go on once past its limit: it is asked at least this often.
    static constexpr double CheckSeconds = 0.2;

    explicit CpuDeadline(double spentAlready = 0);

    // Whether the time is up; once it is, it stays up.
    bool passed() const;
    // The thread's time spent since the start, with what was spent already.
    double spent() const;
    // Why a picture is refused once the time is up, as in "it took over 3 s to draw".
    QString reason(const QString& doing) const;
    // Whether why is such a reason.
    static bool isLate(const QString& why);

    // This thread's CPU time, user and system, in seconds.
    static double threadSeconds();
    // The limit of the deadlines made from now on; for tests. Zero or less restores LimitSeconds.
    static void setLimit(double seconds);
    static double limit();

private:
    double m_start;
    double m_limit;
    // The wall clock's time when the thread's clock is next read.
    mutable std::chrono::steady_clock::time_point m_nextCheck;
    mutable bool m_passed = false;
};

#endif
