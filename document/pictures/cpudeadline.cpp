#include "document/pictures/cpudeadline.h"

#include <algorithm>
#include <atomic>
#include <ctime>

#include <sys/resource.h>

namespace {

std::atomic<double> plantedLimit{0};

#if defined(__SANITIZE_ADDRESS__)
// The sanitizers' build runs the program's own code and its allocations several times slower: the
// pictures the program draws in time take as much longer there.
const double BUILD_SLOWNESS = 4;
#else
const double BUILD_SLOWNESS = 1;
#endif

// How often the thread's clock is read at most: a read costs a system call, and the wall clock's
// a few nanoseconds. Well within CheckSeconds.
const std::chrono::milliseconds READ_INTERVAL(10);

}

CpuDeadline::CpuDeadline(double spentAlready)
    : m_start(threadSeconds() - spentAlready), m_limit(limit()), m_nextCheck(std::chrono::steady_clock::now())
{
}

bool CpuDeadline::passed() const
{
    if (m_passed)
        return true;
    const auto now = std::chrono::steady_clock::now();
    if (now < m_nextCheck)
        return false;
    const double left = m_limit - spent();
    if (left <= 0) {
        m_passed = true;
        return true;
    }
    // No sooner than the thread could have spent what is left, nor later than the read interval.
    m_nextCheck = now
        + std::min<std::chrono::steady_clock::duration>(
                      READ_INTERVAL, std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                         std::chrono::duration<double>(left)));
    return false;
}

void CpuDeadline::grant(double seconds)
{
    m_start += seconds;
}

double CpuDeadline::spent() const
{
    return threadSeconds() - m_start;
}

QString CpuDeadline::reason(const QString& doing) const
{
    return QStringLiteral("it took over %1 s to %2").arg(m_limit, 0, 'g', 3).arg(doing);
}

double CpuDeadline::threadSeconds()
{
    // The time spent in the program's own code. The kernel's time goes mostly to the first touch
    // of the picture's memory, which the size limits judge, and grows with the machine's load.
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return double(usage.ru_utime.tv_sec) + 1e-6 * double(usage.ru_utime.tv_usec);
}

void CpuDeadline::setLimit(double seconds)
{
    plantedLimit.store(seconds);
}

double CpuDeadline::limit()
{
    const double planted = plantedLimit.load();
    return planted > 0 ? planted : LimitSeconds * BUILD_SLOWNESS;
}
