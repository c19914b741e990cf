/*
 * Checks the sub-entity and sound payloads of a key: their defaults, the way the ratio control
 * method is stored, and the constructor that blends two payloads at a position t between two keys.
 * The blend tests are table driven: a _data function lists inputs and expected results, and the
 * function of the same name builds keys a and b, blends them and compares. Numbers interpolate,
 * while the control method, the animation and the sound trigger are taken from one key or the
 * other.
 */
#include <QtTest>

#include "model/entityinfo.h"
#include "model/soundinfo.h"

namespace {

// The order matters: the entity position comes first and the animation position second, which is
// the path the blend test reads back.
Address pathAddress(int entity, int animation)
{
    Address address;
    address.push_back(entity);
    address.push_back(animation);
    return address;
}

}

class TestKeyPayloads : public QObject
{
    Q_OBJECT

private slots:
    void defaults();
    void ratioControlMethod_data();
    void ratioControlMethod();
    void entityBlend_data();
    void entityBlend();
    void entityBlendAnimation_data();
    void entityBlendAnimation();
    void soundBlend_data();
    void soundBlend();
};

void TestKeyPayloads::defaults()
{
    const EntityInfo entity;
    QVERIFY(!entity.animation());
    QCOMPARE(entity.timeRatio(), 0.0);
    QCOMPARE(entity.speedRatio(), 0.5);
    QCOMPARE(entity.ratioControlMethod(), EntityInfo::AbsoluteTime);

    const SoundInfo sound;
    QCOMPARE(sound.volume, 1.0);
    QCOMPARE(sound.panning, 0.0);
    QCOMPARE(sound.trigger, true);

    // The arguments are volume, panning and trigger; each differs from its default, so a mixed-up
    // order would show.
    const SoundInfo stored(0.3, -0.75, false);
    QCOMPARE(stored.volume, 0.3);
    QCOMPARE(stored.panning, -0.75);
    QCOMPARE(stored.trigger, false);
}

// The methods are listed as plain ints and cast to the enum in the test, so the enum needs no
// metatype registration.
void TestKeyPayloads::ratioControlMethod_data()
{
    QTest::addColumn<int>("method");
    QTest::newRow("absolute time") << 0;
    QTest::newRow("speed") << 1;
    QTest::newRow("outside") << 2;
}

void TestKeyPayloads::ratioControlMethod()
{
    QFETCH(int, method);

    EntityInfo info;
    info.setRatioControlMethod(EntityInfo::RatioControlMethod(method));
    QCOMPARE(int(info.ratioControlMethod()), method);
    // For each stored value exactly one of the three predicates may be true.
    QCOMPARE(info.isUsingAbsoluteTime(), method == 0);
    QCOMPARE(info.isUsingSpeed(), method == 1);
    QCOMPARE(info.isUsingOutside(), method == 2);
}

void TestKeyPayloads::entityBlend_data()
{
    QTest::addColumn<int>("methodA");
    QTest::addColumn<int>("methodB");
    QTest::addColumn<double>("t");
    QTest::addColumn<double>("timeRatio");
    QTest::addColumn<double>("speedRatio");

    // Key a: time 0.2, speed 1. Key b: time 0.6, speed 2.
    QTest::newRow("absolute time") << 0 << 0 << 0.5 << 0.4 << 1.0;
    // Only the ratio that the method uses is blended: speed is 1 + (2 - 1) * 0.25 = 1.25, and time
    // stays at key a's 0.2. With the outside method neither moves.
    QTest::newRow("speed") << 1 << 1 << 0.25 << 0.2 << 1.25;
    QTest::newRow("outside") << 2 << 2 << 0.5 << 0.2 << 1.0;
    QTest::newRow("first key's method wins") << 1 << 0 << 0.5 << 0.2 << 1.5;
    QTest::newRow("first key's outside wins") << 2 << 0 << 0.5 << 0.2 << 1.0;
    // At t = 1 the time ratio has reached key b's 0.6, yet the method and the speed ratio are
    // still those of key a.
    QTest::newRow("absolute time at the later key") << 0 << 1 << 1.0 << 0.6 << 1.0;
}

void TestKeyPayloads::entityBlend()
{
    QFETCH(int, methodA);
    QFETCH(int, methodB);
    QFETCH(double, t);
    QFETCH(double, timeRatio);
    QFETCH(double, speedRatio);

    EntityInfo a;
    a.setRatioControlMethod(EntityInfo::RatioControlMethod(methodA));
    a.setTimeRatio(0.2);
    a.setSpeedRatio(1.0);
    EntityInfo b;
    b.setRatioControlMethod(EntityInfo::RatioControlMethod(methodB));
    b.setTimeRatio(0.6);
    b.setSpeedRatio(2.0);

    const EntityInfo blend(a, b, t);
    QCOMPARE(int(blend.ratioControlMethod()), methodA);
    // qFuzzyCompare is relative and does not suit a comparison with zero, so new rows should keep
    // both expected ratios away from 0.
    QVERIFY(qFuzzyCompare(blend.timeRatio(), timeRatio));
    QVERIFY(qFuzzyCompare(blend.speedRatio(), speedRatio));
}

// An animation cannot be interpolated, so key a's holds right up to t = 1, and from there on key
// b's is used.
void TestKeyPayloads::entityBlendAnimation_data()
{
    QTest::addColumn<double>("t");
    QTest::addColumn<int>("animation");

    QTest::newRow("at the first key") << 0.0 << 1;
    QTest::newRow("just before the second key") << 0.999 << 1;
    QTest::newRow("at the second key") << 1.0 << 2;
    QTest::newRow("past the second key") << 1.5 << 2;
}

void TestKeyPayloads::entityBlendAnimation()
{
    QFETCH(double, t);
    QFETCH(int, animation);

    EntityInfo a;
    a.animationAddress() = pathAddress(0, 1);
    EntityInfo b;
    b.animationAddress() = pathAddress(0, 2);

    EntityInfo blend(a, b, t);
    QCOMPARE(blend.animationAddress()->path(), (QVector<int>{0, animation}));

    // The blend holds its own address.
    blend.animationAddress() = pathAddress(0, 7);
    // Writing to the blend's address must leave both source keys unchanged.
    QCOMPARE(a.animationAddress()->path(), (QVector<int>{0, 1}));
    QCOMPARE(b.animationAddress()->path(), (QVector<int>{0, 2}));
}

void TestKeyPayloads::soundBlend_data()
{
    QTest::addColumn<bool>("triggerA");
    QTest::addColumn<bool>("triggerB");
    QTest::addColumn<double>("t");
    QTest::addColumn<double>("volume");
    QTest::addColumn<double>("panning");
    QTest::addColumn<bool>("trigger");

    // Key a: volume 1, panning -1. Key b: volume 0, panning 1.
    QTest::newRow("between, both trigger") << true << true << 0.5 << 0.5 << 0.0 << false;
    // Volume is 1 + (0 - 1) * 0.25 = 0.75 and panning is -1 + (1 + 1) * 0.25 = -0.5. The trigger
    // is false because the position lies between the keys.
    QTest::newRow("quarter way") << true << true << 0.25 << 0.75 << -0.5 << false;
    // A sound starts only exactly on a key: at t = 0 key a's trigger counts, at t = 1 key b's. The
    // other key has the opposite value in these four rows, so reading the wrong one fails.
    QTest::newRow("first key, triggers") << true << false << 0.0 << 1.0 << -1.0 << true;
    QTest::newRow("first key, silent") << false << true << 0.0 << 1.0 << -1.0 << false;
    QTest::newRow("second key, triggers") << false << true << 1.0 << 0.0 << 1.0 << true;
    QTest::newRow("second key, silent") << true << false << 1.0 << 0.0 << 1.0 << false;
}

void TestKeyPayloads::soundBlend()
{
    QFETCH(bool, triggerA);
    QFETCH(bool, triggerB);
    QFETCH(double, t);
    QFETCH(double, volume);
    QFETCH(double, panning);
    QFETCH(bool, trigger);

    const SoundInfo blend(SoundInfo(1.0, -1.0, triggerA), SoundInfo(0.0, 1.0, triggerB), t);
    QCOMPARE(blend.volume, volume);
    QCOMPARE(blend.panning, panning);
    QCOMPARE(blend.trigger, trigger);
}

QTEST_MAIN(TestKeyPayloads)
#include "tst_keypayloads.moc"
