#include <QtTest>

#include <ctime>
#include <thread>

#include <sys/mman.h>
#include <sys/resource.h>

#include "document/pictures/cpudeadline.h"

namespace {

// The calling thread's time as the kernel splits it, read apart from the deadline's own clock.
struct ThreadTimes
{
    double user;
    double system;
};

ThreadTimes threadTimes()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    const auto seconds = [](const timeval& time) { return double(time.tv_sec) + 1e-6 * double(time.tv_usec); };
    return {seconds(usage.ru_utime), seconds(usage.ru_stime)};
}

// Spends the calling thread's time in its own code until it has spent seconds of it.
void computeFor(double seconds)
{
    const auto now = []() {
        timespec spec{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &spec);
        return double(spec.tv_sec) + 1e-9 * double(spec.tv_nsec);
    };
    const double start = now();
    volatile unsigned spin = 0;
    while (now() - start < seconds) {
        for (int i = 0; i < 100000; ++i)
            spin = spin + 1;
    }
}

// Spends the calling thread's time in the kernel, mapping memory it fills there, until the kernel
// counts seconds of it; what the thread spent meanwhile, user and system.
double inTheKernelFor(double seconds)
{
    const ThreadTimes start = threadTimes();
    const size_t bytes = size_t(8) << 20;
    for (;;) {
        void* pages = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        if (pages != MAP_FAILED)
            munmap(pages, bytes);
        const ThreadTimes now = threadTimes();
        if (now.system - start.system >= seconds)
            return now.user - start.user + now.system - start.system;
    }
}

}

// A decode's deadline counts the time of the thread it runs on, in its own code and in the
// kernel's: never another thread's of the process.
class TestCpuDeadline : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { CpuDeadline::setLimit(0); }

    // Another thread of the process computing, however long, leaves the deadline's time as it was.
    void otherThreadsLeftOut()
    {
        const double limit = 0.25;
        CpuDeadline::setLimit(limit);
        const CpuDeadline deadline;
        std::thread other([limit]() { computeFor(3 * limit); });
        other.join();
        QVERIFY2(deadline.spent() < limit, qPrintable(QStringLiteral("%1 s spent").arg(deadline.spent())));
        QVERIFY(!deadline.passed());
        // The thread's own computing counts.
        computeFor(limit);
        QVERIFY(deadline.spent() >= limit);
        QVERIFY(deadline.passed());
    }

    // The kernel's time for the thread (the first touch of memory, above all) counts as its own.
    void kernelTimeCounted()
    {
        const double limit = 0.2;
        CpuDeadline::setLimit(limit);
        const CpuDeadline deadline;
        const double spent = inTheKernelFor(1.5 * limit);
        QVERIFY2(deadline.spent() >= 0.9 * spent,
                 qPrintable(QStringLiteral("%1 s counted of %2 s spent").arg(deadline.spent()).arg(spent)));
        QVERIFY(deadline.passed());
        QCOMPARE(deadline.reason(QStringLiteral("decode")), QStringLiteral("it took over 0.2 s to decode"));
        QVERIFY(CpuDeadline::isLate(deadline.reason(QStringLiteral("draw"))));
    }
};

QTEST_GUILESS_MAIN(TestCpuDeadline)
#include "tst_cpudeadline.moc"
