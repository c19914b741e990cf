#include <QtTest>
#include <QSignalSpy>

#include "document/longjob.h"

namespace {

// Counts to its target, one slice a step; notes what was taken back.
class CountingJob : public LongJob
{
public:
    explicit CountingJob(int steps, QObject* parent = nullptr) : LongJob(QStringLiteral("Counting"), parent), target(steps)
    {
    }

    int done = 0;
    int abandoned = 0;
    int failAt = -1;
    void hold() { holdCancel(); }
    void release() { releaseCancel(); }

protected:
    bool work() override
    {
        if (done == failAt) {
            failWith(QStringLiteral("failed at %1").arg(done));
            return true;
        }
        ++done;
        setProgress(done, target);
        return done < target;
    }
    void abandon() override { ++abandoned; }

private:
    int target;
};

}

class TestLongJob : public QObject
{
    Q_OBJECT

private slots:
    // The loop drives the slices: start() returns at once, the work happens in turns
    // of the loop, and the job ends once with its outcome.
    void runsFromTheLoop()
    {
        CountingJob job(500);
        QSignalSpy ended(&job, &LongJob::ended);
        QSignalSpy progressed(&job, &LongJob::progressed);
        job.start();
        QCOMPARE(job.done, 0);
        QVERIFY(job.isRunning());
        QCOMPARE(LongJob::running(), QList<LongJob*>{&job});
        QTRY_COMPARE(ended.count(), 1);
        QCOMPARE(ended.at(0).at(0).value<LongJob::Outcome>(), LongJob::Succeeded);
        QCOMPARE(job.done, 500);
        QCOMPARE(job.abandoned, 0);
        QCOMPARE(progressed.last().at(0).toInt(), 500);
        QVERIFY(LongJob::running().isEmpty());
        QVERIFY(!job.isRunning());
        // Started once only.
        job.start();
        QVERIFY(!job.isRunning());
    }

    // A cancel and a failure end the job once, and take back what it wrote;
    // cancelling an ended job changes nothing.
    void cancelAndFailureTakeBack_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<int>("failAt");
        QTest::addColumn<int>("outcome");
        QTest::newRow("cancelled") << true << -1 << int(LongJob::Cancelled);
        QTest::newRow("failed") << false << 3 << int(LongJob::Failed);
    }
    void cancelAndFailureTakeBack()
    {
        QFETCH(bool, cancel);
        QFETCH(int, failAt);
        QFETCH(int, outcome);
        CountingJob job(1000000000);
        job.failAt = failAt;
        QSignalSpy ended(&job, &LongJob::ended);
        job.start();
        QTRY_VERIFY(job.done >= 3);
        if (cancel)
            job.cancel();
        QTRY_COMPARE(ended.count(), 1);
        QCOMPARE(int(job.outcome()), outcome);
        QCOMPARE(job.abandoned, 1);
        QCOMPARE(job.failure().isEmpty(), cancel);
        const int done = job.done;
        job.cancel();
        QTest::qWait(0);
        QCOMPARE(job.done, done);
        QCOMPARE(ended.count(), 1);
        QCOMPARE(job.abandoned, 1);
    }

    // A cancel asked while the job holds it waits: carried out when the job lets go,
    // dropped when the job has ended meanwhile.
    void heldCancelWaits_data()
    {
        QTest::addColumn<bool>("letGo");
        QTest::addColumn<int>("outcome");
        QTest::newRow("let go while it runs") << true << int(LongJob::Cancelled);
        QTest::newRow("ended while held") << false << int(LongJob::Succeeded);
    }
    void heldCancelWaits()
    {
        QFETCH(bool, letGo);
        QFETCH(int, outcome);
        CountingJob job(letGo ? 1000000000 : 20);
        QSignalSpy ended(&job, &LongJob::ended);
        job.hold();
        job.start();
        job.cancel();
        QVERIFY(job.isRunning());
        if (letGo) {
            QTRY_VERIFY(job.done > 0);
            QVERIFY(job.isRunning());
            job.release();
        }
        QTRY_COMPARE(ended.count(), 1);
        QCOMPARE(int(job.outcome()), outcome);
        QCOMPARE(job.done == 20, !letGo);
        QCOMPARE(job.abandoned, letGo ? 1 : 0);
    }

    // A close cancels every running job at once; a job deleted while it runs
    // leaves the list of running jobs.
    void cancelAllAndDeletion()
    {
        CountingJob first(1000000000);
        CountingJob second(1000000000);
        first.start();
        second.start();
        QCOMPARE(LongJob::running().size(), 2);
        QVERIFY(LongJob::cancelAll());
        QCOMPARE(first.outcome(), LongJob::Cancelled);
        QCOMPARE(second.outcome(), LongJob::Cancelled);
        QVERIFY(!LongJob::cancelAll());

        auto* gone = new CountingJob(1000000000);
        gone->start();
        QTRY_VERIFY(gone->done > 0);
        delete gone;
        QVERIFY(LongJob::running().isEmpty());
        QTest::qWait(0);
    }

    // One turn of slices gives the loop back: a timer due meanwhile fires before
    // the job is done.
    void slicesGiveTheLoopBack()
    {
        CountingJob job(1000000000);
        bool fired = false;
        QTimer::singleShot(0, [&]() { fired = true; });
        job.start();
        QTRY_VERIFY(fired);
        QVERIFY(job.isRunning());
        job.cancel();
    }
};

QTEST_MAIN(TestLongJob)
#include "tst_longjob.moc"
