/*
 * Tests how a timeline stores its keys, finds the one in force at a time and blends two keys into
 * the pose shown there. SpriteTrack builds an animation with one sprite whose keys are linked to
 * mainline keys, and unlinkedKey adds keys that have just their stored time, so both kinds can
 * stand in one timeline. The first tests cover the key list, ownership and the place in the tree,
 * the next ask for a time through keyFromTime, displayInfoFromTime and actualKeyFromTime, and the
 * last build in-between keys directly or change times between two poses.
 */
#include <QtTest>

#include "document/file.h"
#include "document/folder.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/mainlinekey.h"
#include "model/object.h"
#include "model/objectref.h"
#include "model/timeline.h"
#include "model/timelinekey.h"
#include "support/modelfixture.h"

// QTest keeps the values of a row as QVariant, so a TweenInfo column needs the type declared to
// the meta-type system. The macro specialises a Qt template and has to stand outside any
// namespace.
Q_DECLARE_METATYPE(TweenInfo)

namespace {

// A sprite with keys at the given times, x running from 0 to 100 over them;
// every key's time has a mainline key showing the sprite.
struct SpriteTrack : ModelFixture
{
    Object* sprite = addObject("sprite", SpriteObjectType);
    QVector<MainlineKey*> mainKeys;
    QVector<TimelineKey*> keys;

    SpriteTrack(const QVector<int>& times, int length, bool looping) : ModelFixture(nullptr, length, looping)
    {
        // Entry i of both vectors belongs to times[i], and the tests also match them with the
        // timeline's own indexes, so the times have to come in ascending order. Only the first key
        // has x 0: {0, 500, 900} gives x 0, 100, 100.
        for (int i = 0; i < times.size(); ++i) {
            MainlineKey* key = addMainlineKey(times.at(i));
            addRef(key, sprite);
            mainKeys.append(key);
            keys.append(addKey(sprite, times.at(i), transform(i == 0 ? 0 : 100, 0)));
        }
    }

    Timeline* timeline() { return timelineOf(sprite); }
};

TimelineKey* unlinkedKey(Timeline* timeline, int time)
{
    // The timeline becomes the key's parent when the key is appended. The first flag sorts the
    // list at once, so keep the returned pointer to refer to the key, as indexes may shift.
    TimelineKey* key = new TimelineKey(DisplayInfo(), time);
    timeline->appendTimelineKey(key, true, false);
    return key;
}

QVector<int> timesOf(Timeline* timeline)
{
    QVector<int> times;
    // time(true) also answers for a key without a mainline key, from its stored time; a linked key
    // follows its mainline key.
    for (int i = 0; i < timeline->keyCount(); ++i)
        times.append(timeline->key(i)->time(true));
    return times;
}

}

// QTest finds the rows of a slot by its name plus _data, so the two have to be renamed together or
// QFETCH finds no data.
class TestTimelines : public QObject
{
    Q_OBJECT

private slots:
    void keyIndexRules();
    void appendingSortsStably();
    void sortFollowsOnePosition_data();
    void sortFollowsOnePosition();
    void removeKeyHandsOverOrDeletes();
    void deleteByTimeAndByMainlineKey();
    void copyKeepsIdsAndTimesButNoLinks();
    void objectNeverAnswersAnotherId();
    void placeInTheTree();

    void keyAtTime_data();
    void keyAtTime();
    void singleKeyAnswersEveryTime_data();
    void singleKeyAnswersEveryTime();
    void heldBeforeAMainlineKeyWithoutReference_data();
    void heldBeforeAMainlineKeyWithoutReference();
    void emptyTimelineAndNoAnimation();
    void storedKeyInForce_data();
    void storedKeyInForce();

    void inBetweenAtTheEarlierTimeIsThatKey();
    void inBetweenBlendsWithTheEarlierCurve_data();
    void inBetweenBlendsWithTheEarlierCurve();
    void inBetweenPayloads();
    void poseFollowsTimeChanges_data();
    void poseFollowsTimeChanges();
};

void TestTimelines::keyIndexRules()
{
    // Index -1 stands for the last key, while -2 and the count itself give null, as -1 does on an
    // empty timeline. indexOfChild uses -1 for "not found", so its result has to be checked before
    // it is passed to key(), or the last key comes back.
    Timeline timeline;
    QCOMPARE(timeline.key(-1), nullptr);
    QCOMPARE(timeline.key(0), nullptr);
    TimelineKey* first = unlinkedKey(&timeline, 0);
    TimelineKey* last = unlinkedKey(&timeline, 10);
    QCOMPARE(timeline.key(-1), last);
    QCOMPARE(timeline.key(0), first);
    QCOMPARE(timeline.key(-2), nullptr);
    QCOMPARE(timeline.key(2), nullptr);
    QCOMPARE(timeline.indexOfChild(last), 1);
    QCOMPARE(last->row(), 1);
    QCOMPARE(timeline.indexOfChild(nullptr), -1);
}

void TestTimelines::appendingSortsStably()
{
    Timeline timeline;
    // Added as 300, 100, 200, 200, the list has to end as 100, 200, 200, 300 with the two equal
    // times in the order they came. Swapping early and late would not show in the times, hence the
    // checks on the pointers.
    unlinkedKey(&timeline, 300);
    unlinkedKey(&timeline, 100);
    TimelineKey* early = unlinkedKey(&timeline, 200);
    TimelineKey* late = unlinkedKey(&timeline, 200);
    QCOMPARE(timesOf(&timeline), (QVector<int>{100, 200, 200, 300}));
    QCOMPARE(timeline.key(1), early);
    QCOMPARE(timeline.key(2), late);
    for (int i = 0; i < timeline.keyCount(); ++i)
        QCOMPARE(timeline.key(i)->parentTimeline(), &timeline);

    // Without sorting the key goes last; a null key is ignored.
    timeline.appendTimelineKey(new TimelineKey(DisplayInfo(), 50), false, false);
    timeline.appendTimelineKey(nullptr, true, true);
    QCOMPARE(timesOf(&timeline), (QVector<int>{100, 200, 200, 300, 50}));

    // A key of this timeline is never listed twice; one of another timeline moves over.
    timeline.appendTimelineKey(early, true, false);
    // The sort covers the whole list, so the 50 that was appended unsorted moves to the front too,
    // and there are still five keys.
    QCOMPARE(timesOf(&timeline), (QVector<int>{50, 100, 200, 200, 300}));
    Timeline other;
    other.appendTimelineKey(late, true, false);
    QCOMPARE(timeline.keyCount(), 4);
    QCOMPARE(late->parentTimeline(), &other);
}

void TestTimelines::sortFollowsOnePosition_data()
{
    QTest::addColumn<int>("followed");
    QTest::addColumn<int>("expected");
    // Positions refer to the unsorted list 0, 500, 250: the 250 at position 2 ends at 1, the 500
    // at position 1 ends at 2. With -1 no position is followed and -1 comes back.
    QTest::newRow("moving back") << 2 << 1;
    QTest::newRow("moving forward") << 1 << 2;
    QTest::newRow("staying") << 0 << 0;
    QTest::newRow("none") << -1 << -1;
}

void TestTimelines::sortFollowsOnePosition()
{
    QFETCH(int, followed);
    QFETCH(int, expected);
    Timeline timeline;
    for (int time : {0, 500, 250})
        timeline.appendTimelineKey(new TimelineKey(DisplayInfo(), time), false, false);
    QCOMPARE(timeline.sortKeysByTime(followed), expected);
    QCOMPARE(timesOf(&timeline), (QVector<int>{0, 250, 500}));
}

void TestTimelines::removeKeyHandsOverOrDeletes()
{
    SpriteTrack f({0, 500, 900}, 1000, false);
    Timeline* timeline = f.timeline();
    Timeline other;
    TimelineKey* stranger = unlinkedKey(&other, 500);
    // A key of another timeline is refused and keeps its parent, even though this timeline has a
    // key at the same time, 500: keys are matched by identity.
    QCOMPARE(timeline->removeKey(stranger, false), nullptr);
    QCOMPARE(timeline->removeKey(nullptr, true), nullptr);
    QCOMPARE(stranger->parentTimeline(), &other);

    // With false the key passes to the caller, cut off from both its timeline and its mainline
    // key, so the test has to delete it.
    TimelineKey* taken = timeline->removeKey(f.keys[1], false);
    QCOMPARE(taken, f.keys[1]);
    QCOMPARE(taken->parent(), nullptr);
    QCOMPARE(taken->mainKey(), nullptr);
    QCOMPARE(f.mainKeys[1]->childTimeKeyCount(), 0);
    QCOMPARE(timeline->keyCount(), 2);
    QCOMPARE(timeline->key(1), f.keys[2]);
    delete taken;

    // The address answers null once its node is gone, which proves the deletion without touching
    // the freed key. It has to be made while the key still lives.
    const Address probe(nullptr, QVector<int>(), f.keys[2]);
    QCOMPARE(timeline->removeKey(f.keys[2], true), nullptr);
    QCOMPARE(probe.cachedNode(), nullptr);
    QCOMPARE(timeline->keyCount(), 1);
    QCOMPARE(f.mainKeys[2]->childTimeKeyCount(), 0);
}

void TestTimelines::deleteByTimeAndByMainlineKey()
{
    SpriteTrack f({0, 500, 900}, 1000, false);
    Timeline* timeline = f.timeline();
    TimelineKey* unlinked = unlinkedKey(timeline, 700);

    // No key stands at 600, and the neighbours at 500 and 700 stay: the time has to match exactly.
    timeline->deleteKeyByTime(600);
    QCOMPARE(timeline->keyCount(), 4);
    const Address probe(nullptr, QVector<int>(), unlinked);
    timeline->deleteKeyByTime(700);
    QCOMPARE(timeline->keyCount(), 3);
    QCOMPARE(probe.cachedNode(), nullptr);

    QCOMPARE(timeline->keyFromMainKeyId(f.mainKeys[1]->id()), f.keys[1]);
    QCOMPARE(timeline->keyFromMainKeyId(-5), nullptr);
    timeline->deleteKeyByMainKeyId(f.mainKeys[1]->id());
    QCOMPARE(timesOf(timeline), (QVector<int>{0, 900}));
    QCOMPARE(f.mainKeys[1]->childTimeKeyCount(), 0);
    // The mainline key still exists, but no key links to it any longer, so a second call with its
    // id changes nothing.
    timeline->deleteKeyByMainKeyId(f.mainKeys[1]->id());
    QCOMPARE(timeline->keyCount(), 2);
}

void TestTimelines::copyKeepsIdsAndTimesButNoLinks()
{
    SpriteTrack f({0, 400}, 1000, false);
    Timeline* timeline = f.timeline();
    // Moving the mainline key takes its linked key from 400 to 450. The copy has no link to read
    // this from, so its keys must have been given the time in force, not the 400 they were made
    // with.
    f.mainKeys[1]->setCurrentTime(450, true, false);
    timeline->setCorrupt(true);
    timeline->setWriteIndex(3);

    Timeline copy(*timeline);
    QCOMPARE(copy.objectId(), timeline->objectId());
    QCOMPARE(copy.parent(), nullptr);
    QVERIFY(!copy.isCorrupt());
    QCOMPARE(copy.writeIndex(), -1);
    QCOMPARE(copy.keyCount(), 2);
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(copy.key(i)->id(), f.keys[i]->id());
        QCOMPARE(copy.key(i)->mainKey(), nullptr);
        QCOMPARE(copy.key(i)->parentTimeline(), &copy);
    }
    QCOMPARE(timesOf(&copy), (QVector<int>{0, 450}));
    QCOMPARE(f.mainKeys[1]->childTimeKeyCount(), 1);
}

void TestTimelines::objectNeverAnswersAnotherId()
{
    ModelFixture f;
    Object* arm = f.addObject("arm", SpriteObjectType);
    Object* leg = f.addObject("leg", BoneObjectType);
    Timeline* timeline = f.timelineOf(arm);
    // Asked for before the id changes, so that an object remembered from this look-up would show
    // as a wrong answer below.
    QCOMPARE(timeline->object(), arm);
    QCOMPARE(timeline->name(), QString("arm"));

    // Pointed at another object, every look-up answers that one.
    timeline->setObjectId(leg->id());
    QCOMPARE(timeline->name(), QString("leg"));
    QVERIFY(timeline->isBone());
    QCOMPARE(timeline->objectTypeString(), QString("bone"));
    QCOMPARE(timeline->object(), leg);
    timeline->setObjectId(arm->id());
    QCOMPARE(timeline->object(), arm);

    // A deleted object is not answered; one re-created with its id is.
    const int armId = arm->id();
    f.entity->deleteObject("arm");
    QCOMPARE(timeline->object(), nullptr);
    QCOMPARE(timeline->objectType(), int(NoObjectType));
    QCOMPARE(timeline->name(), QString());
    // Another name and type but the old id, which shows that the look-up goes by id alone.
    Object* again = new Object("arm2", PointObjectType);
    again->setId(armId);
    f.entity->appendObject(again, 0, false);
    QCOMPARE(timeline->object(), again);
    QVERIFY(timeline->isPoint());
}

void TestTimelines::placeInTheTree()
{
    Timeline loose(7);
    // Outside an animation there is no entity to search for the object, so everything derived from
    // it falls back to null, empty, NoObjectType or false.
    QCOMPARE(loose.parentAnimation(), nullptr);
    QCOMPARE(loose.parentEntity(), nullptr);
    QCOMPARE(loose.object(), nullptr);
    QCOMPARE(loose.objectType(), int(NoObjectType));
    QVERIFY(!loose.isSprite());
    QCOMPARE(loose.objectTypeString(), QString());
    QVERIFY(loose.address().path().isEmpty());
    QCOMPARE(loose.address().cachedNode(), nullptr);
    QVERIFY(!loose.isSelectedInScene());

    ModelFixture f;
    Object* box = f.addObject("box", BoxObjectType);
    Timeline* timeline = f.timelineOf(box);
    QCOMPARE(timeline->parentEntity(), f.entity);
    QVERIFY(timeline->isBox());
    QVERIFY(!timeline->isSprite());
    // The path ends with the id of the timeline's object, not with the timeline's index in the
    // animation.
    QCOMPARE(timeline->address().path(), (QVector<int>{f.entity->id(), f.animation->id(), box->id()}));
    QCOMPARE(timeline->address().cachedNode(), timeline);
}

// Keys at two times, x 0 and 100, both shown by their mainline keys.
void TestTimelines::keyAtTime_data()
{
    QTest::addColumn<bool>("looping");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("firstTime");
    QTest::addColumn<int>("secondTime");
    QTest::addColumn<int>("time");
    // The first key's curve.
    QTest::addColumn<TweenInfo>("curve");
    QTest::addColumn<double>("x");
    // 0 and 1: the stored key at that index is shown as it is; -1: a blended key.
    QTest::addColumn<int>("shown");

    QTest::newRow("on the first key") << false << 1000 << 0 << 1000 << 0 << TweenInfo() << 0.0 << 0;
    QTest::newRow("a quarter of the way") << false << 1000 << 0 << 1000 << 250 << TweenInfo() << 25.0 << -1;
    QTest::newRow("after the last, no loop") << false << 1000 << 0 << 1000 << 1500 << TweenInfo() << 100.0 << 1;
    QTest::newRow("before the first, no loop") << false << 1000 << 200 << 1000 << 100 << TweenInfo() << 0.0 << 0;
    QTest::newRow("negative time") << false << 1000 << 0 << 1000 << -100 << TweenInfo() << 0.0 << 0;
    QTest::newRow("ping-pong holds the last") << false << 2000 << 0 << 1000 << 1500 << TweenInfo() << 100.0 << 1;
    // When looping, the span after the last key runs over the loop end to the first key: from 1000
    // to 2000 + 0. Time 1500 is halfway, so x is halfway from 100 back to 0.
    QTest::newRow("across the loop end") << true << 2000 << 0 << 1000 << 1500 << TweenInfo() << 50.0 << -1;
    // The span is 2000 - 1000 + 200 = 1200 long. Time 100 lies 1100 into it, which leaves 100 /
    // 1200 of x 100, about 8.33.
    QTest::newRow("before the first, looping")
        << true << 2000 << 200 << 1000 << 100 << TweenInfo() << 100.0 * 100 / 1200 << -1;
    QTest::newRow("on the last key, looping") << true << 2000 << 200 << 1000 << 1000 << TweenInfo() << 100.0 << 1;
    // The expected x is taken from trueT, so the row checks that the first key's curve is applied,
    // not the arithmetic of the curve.
    const TweenInfo eased(0.1, 0.9);
    QTest::newRow("eased a quarter of the way")
        << false << 1000 << 0 << 1000 << 250 << eased << 100.0 * eased.trueT(0.25) << -1;
    QTest::newRow("looping between the keys") << true << 2000 << 200 << 1000 << 600 << TweenInfo() << 50.0 << -1;
}

void TestTimelines::keyAtTime()
{
    QFETCH(bool, looping);
    QFETCH(int, length);
    QFETCH(int, firstTime);
    QFETCH(int, secondTime);
    QFETCH(int, time);
    QFETCH(TweenInfo, curve);
    QFETCH(double, x);
    QFETCH(int, shown);
    SpriteTrack f({firstTime, secondTime}, length, looping);
    f.keys[0]->tweenInfo() = curve;
    // The row's name switches the looping type, so keep the prefix when renaming it. Without the
    // switch the row would run as a plain non-looping one, which also expects x 100, and would
    // pass without trying ping-pong.
    if (QByteArray(QTest::currentDataTag()).startsWith("ping-pong"))
        f.animation->setLoopingType(Animation::PingPong);

    TimelineKey out;
    // Read after out is built, so that it is the id a blended key takes next. A held key answers
    // with the id of its stored key instead.
    const int next = Animation::currentTimeKeyId;
    f.timeline()->keyFromTime(&out, time, false, nullptr);
    QVERIFY(qAbs(out.displayInfo().x() - x) < 1e-9);
    // The key carries the time asked for even when a stored key is held: the key at 1000 asked for
    // at 1500 answers 1500.
    QCOMPARE(out.time(true), time);
    QCOMPARE(out.mainKey(), nullptr);
    if (shown >= 0)
        QCOMPARE(out.id(), f.keys[shown]->id());
    else
        QCOMPARE(out.id(), next);

    QVERIFY(qAbs(f.timeline()->displayInfoFromTime(time).x() - x) < 1e-9);
}

void TestTimelines::singleKeyAnswersEveryTime_data()
{
    QTest::addColumn<bool>("looping");
    QTest::addColumn<int>("time");
    // A single key has nothing to blend with, so looping must make no difference: at 100, 400 and
    // 900 the key at 400 answers.
    for (bool looping : {false, true}) {
        const QByteArray loop = looping ? "looping, " : "not looping, ";
        QTest::newRow(loop + "before") << looping << 100;
        QTest::newRow(loop + "on") << looping << 400;
        QTest::newRow(loop + "after") << looping << 900;
    }
}

void TestTimelines::singleKeyAnswersEveryTime()
{
    QFETCH(bool, looping);
    QFETCH(int, time);
    SpriteTrack f({400}, 1000, looping);
    TimelineKey out;
    f.timeline()->keyFromTime(&out, time, false, nullptr);
    QCOMPARE(out.id(), f.keys[0]->id());
    QCOMPARE(out.storedTime(), time);
    QCOMPARE(f.timeline()->actualKeyFromTime(time, false, true), f.keys[0]);
}

// Keys at 0 and 1000 (x 0 and 100) and mainline keys there; listed mainline
// keys do not show the sprite, 500 being an extra one.
void TestTimelines::heldBeforeAMainlineKeyWithoutReference_data()
{
    QTest::addColumn<bool>("looping");
    QTest::addColumn<QVector<int>>("hiddenAt");
    QTest::addColumn<int>("time");
    QTest::addColumn<double>("shownX");
    QTest::addColumn<double>("blendedX");
    // Index of the key held as it is, -1 when keyFromTime blends.
    QTest::addColumn<int>("held");

    // The next mainline key, at 500, does not show the sprite, so keyFromTime holds key 0 at x 0
    // instead of moving towards the key at 1000. displayInfoFromTime does not look at this and
    // blends to 25.
    QTest::newRow("before the hidden key") << false << QVector<int>{500} << 250 << 0.0 << 25.0 << 0;
    // At 700 the mainline key in force lacks the sprite, but the next one shows it, so the blend
    // between 0 and 1000 goes on and gives 70.
    QTest::newRow("after the hidden key") << false << QVector<int>{500} << 700 << 70.0 << 70.0 << -1;
    QTest::newRow("looping, before the hidden key") << true << QVector<int>{500} << 250 << 0.0 << 25.0 << 0;
    // At 1500 the next mainline key is the first one, reached over the loop end. As it lacks the
    // sprite, key 1 is held at 100 instead of blending to 50.
    QTest::newRow("looping, first key hides it") << true << QVector<int>{500, 0} << 1500 << 100.0 << 50.0 << 1;
    QTest::newRow("looping, first key shows it") << true << QVector<int>{500} << 1500 << 50.0 << 50.0 << -1;
    // The mainline key at the next key's own time does not cause a hold: even without its
    // reference, time 250 blends to 25.
    QTest::newRow("the next key's own mainline key") << false << QVector<int>{1000} << 250 << 25.0 << 25.0 << -1;
}

void TestTimelines::heldBeforeAMainlineKeyWithoutReference()
{
    QFETCH(bool, looping);
    QFETCH(QVector<int>, hiddenAt);
    QFETCH(int, time);
    QFETCH(double, shownX);
    QFETCH(double, blendedX);
    QFETCH(int, held);
    SpriteTrack f({0, 1000}, 2000, looping);
    for (int hidden : hiddenAt) {
        if (hidden == 500) {
            f.addMainlineKey(500);
        } else {
            MainlineKey* key = f.mainKeys[hidden == 0 ? 0 : 1];
            key->deleteRef(key->ref(0), false, false);
        }
    }

    TimelineKey out;
    f.timeline()->keyFromTime(&out, time, false, nullptr);
    QVERIFY2(qAbs(out.displayInfo().x() - shownX) < 1e-9, qPrintable(QString::number(out.displayInfo().x())));
    QCOMPARE(out.storedTime(), time);
    if (held >= 0)
        QCOMPARE(out.id(), f.keys[held]->id());
    QVERIFY(qAbs(f.timeline()->displayInfoFromTime(time).x() - blendedX) < 1e-9);

    // The same with the mainline keys around the time given, as a pose of many timelines finds them.
    MainlineKey* inForce = nullptr;
    MainlineKey* after = nullptr;
    f.animation->mainlineKeysAround(time, &inForce, &after);
    QCOMPARE(inForce, f.animation->mainlineKeyFromTime(time, false));
    const int inForceIndex = f.animation->indexOfMainlineKey(inForce);
    QCOMPARE(after, f.animation->mainlineKey(inForceIndex + 1));
    TimelineKey plain;
    TimelineKey given;
    // -2 is neither an index nor the -1 used for none, so the comparison fails if just one of the
    // two calls writes its index.
    int plainIndex = -2;
    int givenIndex = -2;
    f.timeline()->keyFromTime(&plain, time, false, nullptr, &plainIndex);
    f.timeline()->keyFromTime(&given, time, false, inForce, after, &givenIndex);
    QCOMPARE(given.displayInfo().x(), out.displayInfo().x());
    QCOMPARE(given.storedTime(), time);
    QCOMPARE(givenIndex, plainIndex);
    if (held >= 0)
        QCOMPARE(given.id(), f.keys[held]->id());
}

void TestTimelines::emptyTimelineAndNoAnimation()
{
    ModelFixture f;
    f.addMainlineKey(0);
    Timeline* empty = f.timelineOf(f.addObject("sprite", SpriteObjectType));
    // Starts with values unlike the defaults to show whether the call writes to it. An empty
    // timeline resets it to NO_TIME and a default DisplayInfo, while a timeline without an
    // animation must leave such a key at time 40.
    TimelineKey out(transform(5, 5), 40);
    empty->keyFromTime(&out, 100, false, nullptr);
    QCOMPARE(out.storedTime(), TimelineKey::NO_TIME);
    COMPARE_TRANSFORM(out.displayInfo(), DisplayInfo());
    QVERIFY(empty->displayInfoFromTime(100) == DisplayInfo());
    QCOMPARE(empty->actualKeyFromTime(100, false, true), nullptr);

    // Without an animation the out key is left alone.
    Timeline loose;
    unlinkedKey(&loose, 0);
    TimelineKey untouched(transform(5, 5), 40);
    const int id = untouched.id();
    loose.keyFromTime(&untouched, 0, false, nullptr);
    QCOMPARE(untouched.id(), id);
    QCOMPARE(untouched.storedTime(), 40);
    QVERIFY(loose.displayInfoFromTime(0) == DisplayInfo());
}

// Keys at 100 (linked), 400 (not linked) and 700 (linked).
void TestTimelines::storedKeyInForce_data()
{
    QTest::addColumn<bool>("looping");
    QTest::addColumn<int>("time");
    QTest::addColumn<bool>("exactOnly");
    QTest::addColumn<bool>("useStored");
    // Index of the key found, -1 for none.
    QTest::addColumn<int>("found");

    QTest::newRow("exactly on a linked key") << false << 700 << true << false << 2;
    // The key at 400 has a time only when stored times count, so the same exact search finds it
    // with useStored and finds nothing without.
    QTest::newRow("unlinked key by link only") << false << 400 << true << false << -1;
    QTest::newRow("unlinked key by stored time") << false << 400 << true << true << 1;
    QTest::newRow("exact finds nothing between") << false << 500 << true << true << -1;
    QTest::newRow("between keys") << false << 500 << false << true << 1;
    QTest::newRow("before the first") << false << 50 << false << true << 0;
    // Before its first key a looping animation is still in the stretch that began with the last
    // key, so 50 finds index 2; without looping it finds index 0.
    QTest::newRow("before the first, looping") << true << 50 << false << true << 2;
    QTest::newRow("after the last") << false << 900 << false << true << 2;
    // By links only an unlinked key has no time: the search passes it, and stops at it
    // when the next linked key is later than the time.
    QTest::newRow("by links, between the linked keys") << false << 300 << false << false << 1;
    QTest::newRow("by links, past the unlinked key's stored time") << false << 500 << false << false << 1;
    QTest::newRow("by links, on a linked key") << false << 700 << false << false << 2;
    QTest::newRow("by links, before the first") << false << 50 << false << false << 0;
    QTest::newRow("by links, before the first, looping") << true << 50 << false << false << 2;
    QTest::newRow("by links, after the last") << false << 900 << false << false << 2;
}

void TestTimelines::storedKeyInForce()
{
    QFETCH(bool, looping);
    QFETCH(int, time);
    QFETCH(bool, exactOnly);
    QFETCH(bool, useStored);
    QFETCH(int, found);
    SpriteTrack f({100, 700}, 1000, looping);
    Timeline* timeline = f.timeline();
    // Sorted in between the two linked keys, the new key gets index 1. The found column counts on
    // that, so expected is looked up afterwards.
    unlinkedKey(timeline, 400);
    TimelineKey* expected = found < 0 ? nullptr : timeline->key(found);
    QCOMPARE(timeline->actualKeyFromTime(time, exactOnly, useStored), expected);
    // The pose's look-up from a likely index answers as the search does, whatever the index.
    if (!exactOnly && !useStored) {
        // Runs from -1 to the key count, so that likely indexes just outside both ends of the list
        // are tried too.
        for (int likely = -1; likely <= timeline->keyCount(); ++likely)
            QCOMPARE(timeline->actualKeyFromTime(time, likely), expected);
    }
}

void TestTimelines::inBetweenAtTheEarlierTimeIsThatKey()
{
    KelxData document;
    Folder* folder = new Folder("images");
    document.appendFolder(folder);
    File* image = new File("a.png");
    folder->appendFile(image);

    TimelineKey a(FileInfo(image), transform(10, 0), TweenInfo(0.3), 100, EntityInfo(), ValKey_DEPRECATED(),
                  SkinInfo());
    a.soundInfo().volume = 0.2;
    a.entityInfo().setTimeRatio(0.4);
    TimelineKey b(transform(90, 0), 300);
    const int next = Animation::currentTimeKeyId;
    // At the earlier key's own time the result takes over a's id and no new id is used up. The
    // time ratio 0.4 comes along although a has no sub-entity animation; a real blend would leave
    // it at its default.
    TimelineKey same(a, b, 100, nullptr, false, nullptr);
    TimelineKey sameGiven(a, b, 100, 300, 100, false, nullptr);
    QCOMPARE(Animation::currentTimeKeyId, next);
    for (TimelineKey* key : {&same, &sameGiven}) {
        QCOMPARE(key->id(), a.id());
        QCOMPARE(key->storedTime(), 100);
        QCOMPARE(key->fileInfo().file(false), image);
        COMPARE_TRANSFORM(key->displayInfo(), a.displayInfo());
        QVERIFY(key->tweenInfo() == a.tweenInfo());
        QCOMPARE(key->soundInfo().volume, 0.2);
        QCOMPARE(key->entityInfo().timeRatio(), 0.4);
    }
    QCOMPARE(b.storedTime(), 300);
    COMPARE_TRANSFORM(b.displayInfo(), transform(90, 0));
}

void TestTimelines::inBetweenBlendsWithTheEarlierCurve_data()
{
    QTest::addColumn<TweenInfo>("curve");
    QTest::addColumn<int>("timeA");
    QTest::addColumn<int>("timeB");
    QTest::addColumn<int>("time");
    QTest::addColumn<double>("fraction");

    // The fraction is (time - timeA) / (timeB - timeA) and is not limited to 0..1: 1500 of 1000
    // gives 1.5, and time 0 between 200 and 1000 gives -200 / 800 = -0.25. Two keys at the same
    // time leave no span to divide by, so the fraction is 0 and the earlier key's values stand.
    QTest::newRow("linear") << TweenInfo() << 0 << 1000 << 250 << 0.25;
    QTest::newRow("eased") << TweenInfo(0.1, 0.9) << 0 << 1000 << 250 << 0.25;
    QTest::newRow("instant holds") << TweenInfo::instantInfo() << 0 << 1000 << 999 << 0.999;
    QTest::newRow("past the later key") << TweenInfo() << 0 << 1000 << 1500 << 1.5;
    QTest::newRow("before the earlier key") << TweenInfo() << 200 << 1000 << 0 << -0.25;
    QTest::newRow("no span") << TweenInfo(0.5) << 400 << 400 << 600 << 0.0;
}

void TestTimelines::inBetweenBlendsWithTheEarlierCurve()
{
    QFETCH(TweenInfo, curve);
    QFETCH(int, timeA);
    QFETCH(int, timeB);
    QFETCH(int, time);
    QFETCH(double, fraction);

    TimelineKey a(EntityInfo(), transform(0, 0, 0, 1, 1), curve, timeA);
    // The later key's curve is instant, so a blend that used it instead of a's curve would stay at
    // a's values and fail the linear row.
    TimelineKey b(EntityInfo(), transform(100, 40, 80, 3, 1), TweenInfo::instantInfo(), timeB);
    const double eased = curve.trueT(fraction);
    const DisplayInfo expected = transform(100 * eased, 40 * eased, 80 * eased, 1 + 2 * eased, 1);

    const int next = Animation::currentTimeKeyId;
    TimelineKey byKeys(a, b, time, nullptr, false, nullptr);
    // The times passed in are 5000 later than those stored in the keys. Mixing the two kinds would
    // change the fraction and so the pose.
    TimelineKey byTimes(a, b, timeA + 5000, timeB + 5000, time + 5000, false, nullptr);
    QCOMPARE(byKeys.id(), next);
    QCOMPARE(byTimes.id(), next + 1);
    QCOMPARE(byKeys.storedTime(), time);
    QCOMPARE(byTimes.storedTime(), time + 5000);
    QCOMPARE(byKeys.mainKey(), nullptr);
    for (TimelineKey* key : {&byKeys, &byTimes}) {
        COMPARE_TRANSFORM(key->displayInfo(), expected);
        QVERIFY(key->tweenInfo() == curve);
    }
}

void TestTimelines::inBetweenPayloads()
{
    KelxData document;
    Folder* folder = new Folder("images");
    document.appendFolder(folder);
    File* imageA = new File("a.png");
    File* imageB = new File("b.png");
    folder->appendFile(imageA);
    folder->appendFile(imageB);
    Animation played("played", false);

    TimelineKey a(FileInfo(imageA), DisplayInfo(), TweenInfo(), 0, EntityInfo(), ValKey_DEPRECATED(), SkinInfo());
    TimelineKey b(FileInfo(imageB), DisplayInfo(), TweenInfo(), 100, EntityInfo(), ValKey_DEPRECATED(), SkinInfo());
    // At 75 of 100 on a linear curve the volume is 0.75 and the panning -1 + 2 * 0.75 = 0.5. The
    // image is not blended and stays that of the earlier key.
    a.soundInfo() = SoundInfo(0.0, -1.0, true);
    b.soundInfo() = SoundInfo(1.0, 1.0, true);
    a.entityInfo().setTimeRatio(0.2);
    b.entityInfo().setTimeRatio(0.6);

    // Without a sub-entity animation on the earlier key the sub-entity payload stays at its defaults.
    TimelineKey plain(a, b, 75, nullptr, false, nullptr);
    QCOMPARE(plain.fileInfo().file(false), imageA);
    QCOMPARE(plain.soundInfo().volume, 0.75);
    QCOMPARE(plain.soundInfo().panning, 0.5);
    QCOMPARE(plain.entityInfo().timeRatio(), 0.0);

    // With an animation on the earlier key the ratio is blended as well: 0.2 + 0.4 * 0.75 = 0.5.
    a.entityInfo().animationAddress() = played.address();
    TimelineKey playing(a, b, 75, nullptr, false, nullptr);
    QCOMPARE(playing.entityInfo().animation(), &played);
    QVERIFY(qAbs(playing.entityInfo().timeRatio() - 0.5) < 1e-12);
}

void TestTimelines::poseFollowsTimeChanges_data()
{
    QTest::addColumn<int>("change");
    QTest::addColumn<double>("x");
    // Each row starts with x 50 at time 250, between keys at 0 and 500. A later key at 750 gives
    // 250 / 750, one at 1000 gives 250 / 1000, and a new key with x 0 at 100 leaves 150 of 400, so
    // 37.5. With the later key gone the first holds x 0.
    QTest::newRow("linked key's mainline key moves") << 0 << 100.0 / 3.0;
    QTest::newRow("key unlinked, then its stored time changes") << 1 << 25.0;
    QTest::newRow("key appended before the time") << 2 << 37.5;
    QTest::newRow("later key deleted") << 3 << 0.0;
}

// The times read by one pose are not kept past a change of any of them.
void TestTimelines::poseFollowsTimeChanges()
{
    QFETCH(int, change);
    QFETCH(double, x);
    SpriteTrack f({0, 500}, 1000, false);
    TimelineKey out;
    // This first pose makes the timeline read its times, so that anything remembered from it would
    // spoil the second pose.
    f.timeline()->keyFromTime(&out, 250, false, nullptr);
    QCOMPARE(out.displayInfo().x(), 50.0);

    switch (change) {
    case 0: f.mainKeys[1]->setCurrentTime(750, true, false); break;
    case 1:
        f.keys[1]->removeLink();
        f.keys[1]->setStoredTime(1000);
        break;
    case 2: unlinkedKey(f.timeline(), 100); break;
    // Deleting the key directly also has to take it off its timeline, or the next pose would reach
    // a freed key.
    default: delete f.keys[1]; break;
    }
    f.timeline()->keyFromTime(&out, 250, false, nullptr);
    QVERIFY(qAbs(out.displayInfo().x() - x) < 1e-9);
    QVERIFY(qAbs(f.timeline()->displayInfoFromTime(250).x() - x) < 1e-9);
}

// The class with Q_OBJECT is defined in this source file, so the generated moc code has to be
// included after it, or its meta-object is missing when linking.
QTEST_MAIN(TestTimelines)
#include "tst_timelines.moc"
