#include <QtTest>
#include <QThread>

#include <atomic>
#include <vector>

#include "document/steppedworker.h"

// A function walked a turn at a time on a thread of its own: the owner's thread
// and the function never run at once, and a stop lets it unwind.
class TestSteppedWorker : public QObject
{
    Q_OBJECT

private slots:
    // Each step runs the function to its next checkpoint and no further; what the
    // owner changes between steps, the function sees.
    void turnsAlternate()
    {
        std::vector<int> seen;
        int shared = 0;
        QThread* functionThread = nullptr;
        bool inside = true;
        bool kept = true;
        SteppedWorker worker([&]() {
            functionThread = QThread::currentThread();
            for (int i = 0; i < 3; ++i) {
                seen.push_back(shared);
                ++shared;
                inside = inside && SteppedWorker::insideWorker();
                kept = SteppedWorker::pause() && kept;
            }
        });
        QCOMPARE(shared, 0);
        for (int turn = 0; turn < 3; ++turn) {
            QVERIFY(worker.step());
            QCOMPARE(shared, 11 * turn + 1);
            shared += 10;
        }
        QVERIFY(!worker.step());
        QVERIFY(worker.finished());
        QVERIFY(inside);
        QVERIFY(kept);
        QCOMPARE(seen, (std::vector<int>{0, 11, 22}));
        QVERIFY(functionThread && functionThread != QThread::currentThread());
        QVERIFY(!worker.step());
        QVERIFY(!SteppedWorker::insideWorker());
        QVERIFY(SteppedWorker::pause());
    }

    // What the function hands the owner runs on the owner's thread once the turn ends.
    void onOwnerRunsOnTheOwnersThread()
    {
        QThread* ranOn = nullptr;
        bool ranDuringTurn = true;
        bool inTurn = false;
        SteppedWorker worker([&]() {
            inTurn = true;
            SteppedWorker::onOwner([&]() {
                ranOn = QThread::currentThread();
                ranDuringTurn = inTurn;
            });
            inTurn = false;
            SteppedWorker::pause();
        });
        QVERIFY(worker.step());
        QCOMPARE(ranOn, QThread::currentThread());
        QVERIFY(!ranDuringTurn);
        QVERIFY(!worker.step());
    }

    // A stop, or the owner's deletion, ends the function at its next checkpoint; a
    // worker never stepped never runs its function.
    void stopUnwinds_data()
    {
        QTest::addColumn<int>("stepsFirst");
        QTest::newRow("never stepped") << 0;
        QTest::newRow("in the middle") << 2;
    }
    void stopUnwinds()
    {
        QFETCH(int, stepsFirst);
        std::atomic<int> passed{0};
        bool ran = false;
        bool unwound = false;
        bool sawStop = false;
        {
            SteppedWorker worker([&]() {
                ran = true;
                while (SteppedWorker::pause())
                    ++passed;
                sawStop = SteppedWorker::stopRequested();
                unwound = true;
            });
            for (int i = 0; i < stepsFirst; ++i)
                QVERIFY(worker.step());
        }
        QCOMPARE(ran, stepsFirst > 0);
        QCOMPARE(unwound, stepsFirst > 0);
        QCOMPARE(sawStop, stepsFirst > 0);
        QCOMPARE(passed.load(), qMax(0, stepsFirst - 1));
    }
};

QTEST_GUILESS_MAIN(TestSteppedWorker)
#include "tst_steppedworker.moc"
