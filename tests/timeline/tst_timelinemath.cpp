/*
 * Pins the rounding, wrapping and clamping rules of TimelineMath with literal expected values, so
 * a change of direction at a half or at an end shows up as a failed row. Each _data slot fills a
 * table, and Qt Test runs the slot of the same base name once per row, where QFETCH reads the
 * columns by name and type. The calls are plain functions of their arguments and the slots share
 * no state, so their order does not matter.
 */
#include <QtTest>

#include <limits>

#include "timeline/timelinemath.h"

// The timeline's time arithmetic: snapping, wrapping, stepping and the ruler's rounding.
class TestTimelineMath : public QObject
{
    Q_OBJECT

private slots:
    void nearestGridTime_data()
    {
        QTest::addColumn<int>("time");
        QTest::addColumn<double>("interval");
        QTest::addColumn<int>("expected");
        QTest::newRow("below half") << 149 << 100.0 << 100;
        QTest::newRow("half goes later") << 150 << 100.0 << 200;
        QTest::newRow("above half") << 151 << 100.0 << 200;
        QTest::newRow("on the grid") << 300 << 100.0 << 300;
        QTest::newRow("lock 1049") << 1049 << 100.0 << 1000;
        // 1050 lies as far from 1000 as from 1100, and the tie goes to the later one.
        QTest::newRow("lock 1050") << 1050 << 100.0 << 1100;
        // Intervals below 1 ms (from files or frame rates) count as 1 ms.
        QTest::newRow("interval 0") << 149 << 0.0 << 149;
        QTest::newRow("interval 0.4") << 149 << 0.4 << 149;
        QTest::newRow("interval negative") << 149 << -5.0 << 149;
        // NaN compares false with everything, so a bare "less than 1" check would let it through
        // into the division; the row demands the time back unchanged.
        QTest::newRow("interval nan") << 149 << std::numeric_limits<double>::quiet_NaN() << 149;
    }
    void nearestGridTime()
    {
        QFETCH(int, time);
        QFETCH(double, interval);
        QFETCH(int, expected);
        QCOMPARE(TimelineMath::nearestGridTime(time, interval), expected);
    }

    void wrapTime_data()
    {
        QTest::addColumn<int>("time");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("expected");
        QTest::newRow("inside") << 500 << 1000 << 500;
        // The length itself is a valid time: 1000 stays, and only 1001 starts over, at 1001 - 1000
        // = 1.
        QTest::newRow("at the length") << 1000 << 1000 << 1000;
        QTest::newRow("one past") << 1001 << 1000 << 1;
        // Taking off one length gives 1000, which is in range, so the result is the end and not 0
        // as a plain modulo would give.
        QTest::newRow("twice the length") << 2000 << 1000 << 1000;
        QTest::newRow("far past") << 5250 << 1000 << 250;
        QTest::newRow("one before 0") << -1 << 1000 << 999;
        // Coming from below, the first value in range is -1000 + 1000 = 0, so a negative multiple
        // ends at 0 where a positive one ends at the length.
        QTest::newRow("minus length") << -1000 << 1000 << 0;
        // An empty animation keeps the time at 0 instead of looping for ever.
        QTest::newRow("length 0") << 37 << 0 << 0;
        QTest::newRow("length 0 backwards") << -37 << 0 << 0;
    }
    void wrapTime()
    {
        QFETCH(int, time);
        QFETCH(int, length);
        QFETCH(int, expected);
        QCOMPARE(TimelineMath::wrapTime(time, length), expected);
    }

    // The rows assume the length of 1000 and the interval of 100 that stepping() passes.
    void stepping_data()
    {
        QTest::addColumn<bool>("next");
        QTest::addColumn<int>("current");
        QTest::addColumn<bool>("snapping");
        QTest::addColumn<int>("expected");
        // Unsnapped steps are 1 ms and wrap: 0 - 1 = -1 becomes 999.
        QTest::newRow("prev at 0 by 1 ms") << false << 0 << false << 999;
        QTest::newRow("next at the length by 1 ms") << true << 1000 << false << 1;
        QTest::newRow("prev at 0 snapped") << false << 0 << true << 1000;
        QTest::newRow("prev at 150 snapped") << false << 150 << true << 100;
        // The time is rounded to the grid before the step: 130 becomes 100, then 0. Likewise 150
        // becomes 200, then 100.
        QTest::newRow("prev at 130 snapped") << false << 130 << true << 0;
        QTest::newRow("next from 900 snapped") << true << 900 << true << 1000;
        QTest::newRow("next from 170 snapped") << true << 170 << true << 300;
        // 950 rounds to 1000 and the step to 1100 passes the end. A snapped step then goes to 0,
        // not to the 100 that wrapping would give.
        QTest::newRow("next from 950 snapped") << true << 950 << true << 0;
        QTest::newRow("next from 1000 snapped") << true << 1000 << true << 0;
    }
    void stepping()
    {
        QFETCH(bool, next);
        QFETCH(int, current);
        QFETCH(bool, snapping);
        QFETCH(int, expected);
        const int got = next ? TimelineMath::stepNext(current, 1000, snapping, 100)
                             : TimelineMath::stepPrevious(current, 1000, snapping, 100);
        QCOMPARE(got, expected);
    }

    void steppingEmptyAnimationStays()
    {
        // With a length of 0 there is nowhere to step to, and wrapping must still end; the second
        // call has an interval of 0 as well.
        QCOMPARE(TimelineMath::stepNext(0, 0, false, 100), 0);
        QCOMPARE(TimelineMath::stepPrevious(0, 0, true, 0), 0);
    }

    // Powers of ten stay as they are, but 20 and 50 move on to the next value: 20 gives 50 and 50
    // gives 100.
    void roundToCoolValue_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("expected");
        for (const auto& row : {qMakePair(0, 0), qMakePair(1, 1), qMakePair(2, 5), qMakePair(7, 10),
                                qMakePair(10, 10), qMakePair(11, 20), qMakePair(20, 50), qMakePair(50, 100),
                                qMakePair(100, 100), qMakePair(120, 200)})
            QTest::newRow(qPrintable(QString::number(row.first))) << row.first << row.second;
    }
    void roundToCoolValue()
    {
        QFETCH(int, value);
        QFETCH(int, expected);
        QCOMPARE(TimelineMath::roundToCoolValue(value), expected);
    }

    void roundToCoolSnapValue()
    {
        QCOMPARE(TimelineMath::roundToCoolSnapValue(120, 100), 200);
        // A value already on the grid stays, unlike 20 or 50 in roundToCoolValue.
        QCOMPARE(TimelineMath::roundToCoolSnapValue(200, 100), 200);
        QCOMPARE(TimelineMath::roundToCoolSnapValue(0, 100), 0);
        QCOMPARE(TimelineMath::roundToCoolSnapValue(7, 0), 7);
    }

    void timeFromX_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("zoom");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("expected");
        // The time is x divided by the zoom: 5.0 / 2.0 = 2.5 rounds to 3, while 4.99 / 2.0 = 2.495
        // rounds to 2.
        QTest::newRow("half rounds up") << 5.0 << 2.0 << 1000 << 3;
        QTest::newRow("just below half") << 4.99 << 2.0 << 1000 << 2;
        QTest::newRow("negative clamps to 0") << -40.0 << 1.0 << 1000 << 0;
        QTest::newRow("beyond the end clamps") << 5000.0 << 1.0 << 1000 << 1000;
        // A zoom of 0 has to give 0, since the division would yield infinity, which has no int
        // value.
        QTest::newRow("zoom 0") << 50.0 << 0.0 << 1000 << 0;
        QTest::newRow("no animation, no clamp") << 5000.0 << 1.0 << -1 << 5000;
    }
    void timeFromX()
    {
        QFETCH(double, x);
        QFETCH(double, zoom);
        QFETCH(int, length);
        QFETCH(int, expected);
        QCOMPARE(TimelineMath::timeFromX(x, zoom, length), expected);
    }
};

QTEST_GUILESS_MAIN(TestTimelineMath)
#include "tst_timelinemath.moc"
