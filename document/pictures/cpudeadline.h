#ifndef CPUDEADLINE_H
#define CPUDEADLINE_H

#include <QString>

#include <chrono>

// The time a decode may take, on the user CPU clock of the thread it runs on: the machine's other
// load does not count against it, nor does the wait for a core, nor the kernel's time. It starts when it is made, with the time
// spent already given; passed() reads the thread's clock only where the wall clock says a check
// interval may have gone, as the thread's own time never runs faster than the wall's.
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
    // Leaves seconds just spent out of the time: setting aside the picture's own memory, which
    // the size limits judge, whatever the decode's work.
    void grant(double seconds);
    // Why a picture is refused once the time is up, as in "it took over 3 s to draw".
    QString reason(const QString& doing) const;

    // This thread's user CPU time, in seconds.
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
