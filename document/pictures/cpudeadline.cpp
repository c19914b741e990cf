#include "document/pictures/cpudeadline.h"

#include <algorithm>
#include <atomic>
#include <ctime>

namespace {

std::atomic<double> plantedLimit{0};

const char* const LATE = "it took over ";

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

double CpuDeadline::spent() const
{
    return threadSeconds() - m_start;
}

QString CpuDeadline::reason(const QString& doing) const
{
    return QStringLiteral("%1%2 s to %3").arg(QLatin1String(LATE)).arg(m_limit, 0, 'g', 3).arg(doing);
}

bool CpuDeadline::isLate(const QString& why)
{
    return why.startsWith(QLatin1String(LATE));
}

double CpuDeadline::threadSeconds()
{
    // The scheduler's count of the thread's time on a core, in the program's code and the kernel's.
    timespec spec{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &spec);
    return double(spec.tv_sec) + 1e-9 * double(spec.tv_nsec);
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
