/*
 * Checks the structure of an animation: its mainline keys, its timelines and the links between
 * them. Tests build a model, often with ModelFixture or with Walk and Animated derived from it,
 * change the animation directly and compare counts, positions and pointers. The look-up test goes
 * further: it runs lists of changes on Animated and after each change compares the look-ups by id,
 * name, row and kind with a plain scan in timelineLookUpMismatch(). Id counters and the last
 * snapping interval are static and outlive a test, so expected ids are worked out from counters
 * read beforehand, and cleanup() puts the interval back.
 */
#include <QtTest>

#include <algorithm>
#include <functional>

#include <QUndoStack>

#include "document/commands/structure/deletetimelinecommand.h"
#include "model/animation.h"
#include "model/boneref.h"
#include "model/entity.h"
#include "model/kelvanesettings.h"
#include "model/mainlinekey.h"
#include "model/object.h"
#include "model/timeline.h"
#include "model/timelinekey.h"
#include "model/zorderref.h"
#include "support/modelfixture.h"

namespace {

// Reports the times in stored order without sorting them, so a wrong position in the animation
// shows in the comparison.
QVector<int> mainlineTimes(const Animation& animation)
{
    QVector<int> times;
    for (int i = 0; i < animation.mainlineKeyCount(); ++i)
        times.append(animation.mainlineKey(i)->currentTime());
    return times;
}

QVector<QString> timelineNames(const QVector<Timeline*>& timelines)
{
    QVector<QString> names;
    // A null entry becomes a dash, so a row the filter failed to deliver fails the comparison
    // instead of crashing it.
    for (Timeline* timeline : timelines)
        names.append(timeline ? timeline->name() : QString("-"));
    return names;
}

// Whether the item an address was registered with still exists.
bool alive(const Address& probe)
{
    // The address drops its node when the item is destroyed. Asking the address avoids touching a
    // pointer to an item that may be gone.
    return probe.cachedNode() != nullptr;
}

// A bone and a sprite under it, in mainline keys at 0 and 400, with keys at both times.
struct Walk : ModelFixture
{
    // Members are initialised in declaration order after the base class, so the fixture is ready
    // here and the bone exists before the sprite. The tests index timelines and keys by this
    // order.
    Object* bone = addObject("bone", BoneObjectType);
    Object* sprite = addObject("sprite", SpriteObjectType);
    MainlineKey* first = addMainlineKey(0);
    MainlineKey* second = addMainlineKey(400);

    Walk()
    {
        for (MainlineKey* key : {first, second}) {
            // The bone's reference has to come first, because the sprite's reference in the same
            // key names the bone as its parent.
            addRef(key, bone);
            addRef(key, sprite, bone);
            // The bone moves along x and the sprite along y, each by the key's time: at 400 the
            // bone has x 400 and the sprite y 400.
            addKey(bone, key->currentTime(), transform(key->currentTime(), 0));
            addKey(sprite, key->currentTime(), transform(0, key->currentTime()));
        }
    }
};

// Objects a, b, c with a timeline each in the fixture's animation, in that
// order, and a second animation "other" with a timeline for c.
struct Animated : ModelFixture
{
    Object* a = addObject("a", SpriteObjectType);
    Object* b = addObject("b", SpriteObjectType);
    Object* c = addObject("c", SpriteObjectType);
    // Asked for in the order a, b, c, which gives the timelines rows 0, 1 and 2. The objects must
    // be declared above, since these initialisers use them.
    Timeline* ta = timelineOf(a);
    Timeline* tb = timelineOf(b);
    Timeline* tc = timelineOf(c);
    Animation* other = new Animation("other", false);
    Timeline* oc = nullptr;
    // Object ids to look up. It starts with -1, which an empty timeline reports, and 999, which is
    // not read from an object.
    QSet<int> ids{-1, 999};

    explicit Animated(QUndoStack* stack) : ModelFixture(stack)
    {
        // The entity takes the animation in before it gets its timeline for c, so object look-ups
        // through the entity already work.
        entity->appendAnimation(other);
        oc = other->appendObjectAsTimeline(c);
        remember();
    }

    Timeline* append(int objectId, int index, bool allowDuplicates)
    {
        return animation->appendTimeline(new Timeline(objectId), index, allowDuplicates);
    }

    // Adds the ids now in use and removes none. Ids of deleted or renumbered objects stay in the
    // set, so a look-up that still answers for an old id is caught.
    void remember()
    {
        for (int i = 0; i < entity->objectCount(); ++i)
            ids.insert(entity->object(i)->id());
        // Timelines are read as well as objects, because a timeline can name an id for which the
        // entity has no object.
        for (int n = 0; n < entity->animationCount(); ++n) {
            for (int i = 0; i < entity->animation(n)->timelineCount(); ++i)
                ids.insert(entity->animation(n)->timeline(i)->objectId());
        }
    }
};

// The first mismatch between the animation's look-ups and a scan of its
// timelines and its entity's objects in order.
QString timelineLookUpMismatch(const Animation& animation, const QSet<int>& ids)
{
    const Entity* entity = animation.parentEntity();
    // Scans the objects in order instead of calling the entity's own look-up, so the expected
    // result does not depend on the index under test. Of two objects with the same id the first
    // one counts, and without an entity there is none.
    auto objectOf = [entity](int id) -> Object* {
        for (int i = 0; entity && i < entity->objectCount(); ++i) {
            if (entity->object(i)->id() == id)
                return entity->object(i);
        }
        return nullptr;
    };
    for (int id : ids) {
        Timeline* first = nullptr;
        // The loop ends at the first match, which sets the rule for duplicates: the timeline with
        // the lowest row answers for the object.
        for (int i = 0; i < animation.timelineCount() && !first; ++i)
            first = animation.timeline(i)->objectId() == id ? animation.timeline(i) : nullptr;
        if (animation.timelineFromObjectId(id) != first)
            return QStringLiteral("object id %1").arg(id);
    }
    // The name zz is one that a step gives to an object. The empty name must not find timelines
    // that have no object.
    for (const QString& name : QStringList{"a", "b", "c", "zz", ""}) {
        Timeline* first = nullptr;
        for (int i = 0; i < animation.timelineCount() && !first; ++i) {
            Object* object = objectOf(animation.timeline(i)->objectId());
            // A timeline whose id leads to no object has no name to match and is passed over.
            first = object && object->name() == name ? animation.timeline(i) : nullptr;
        }
        if (animation.timelineFromObjectName(name) != first)
            return QStringLiteral("object name \"%1\"").arg(name);
    }
    // A timeline knows its own row, which has to be kept up when others are inserted before it or
    // taken away.
    for (int i = 0; i < animation.timelineCount(); ++i) {
        if (animation.timeline(i)->row() != i)
            return QStringLiteral("row %1").arg(i);
    }
    // The filtered rows (kept between calls) are those a scan finds, kind by kind.
    const QVector<QVector<ObjectType> > shownKinds = {
        {SpriteObjectType, BoneObjectType, SkinObjectType, BoxObjectType, PointObjectType, SoundObjectType,
         SubEntityObjectType, EventObjectType},
        {SpriteObjectType},
        {BoneObjectType, PointObjectType}};
    Animation& filtered = const_cast<Animation&>(animation);
    // The selections are asked for in turn on one animation, so rows kept for one selection must
    // not be handed out for the next.
    for (const QVector<ObjectType>& kinds : shownKinds) {
        QVector<Timeline*> scanned;
        // Rows are grouped by kind and keep timeline order within a kind. With kinds bone, sprite,
        // sprite on rows 0 to 2, the full list shows rows 1, 2, 0.
        for (ObjectType kind : kinds) {
            for (int i = 0; i < animation.timelineCount(); ++i) {
                if (animation.timeline(i)->objectType() == kind)
                    scanned.append(animation.timeline(i));
            }
        }
        auto shows = [&](ObjectType kind) { return kinds.contains(kind); };
        const bool sprites = shows(SpriteObjectType), bones = shows(BoneObjectType), points = shows(PointObjectType);
        // Skins, boxes, sounds, events and sub-entities are switched on together, which happens
        // for the full list of eight kinds and not for the two shorter ones.
        const bool all = kinds.size() == 8;
        const int count = filtered.filteredTimelineCount(sprites, bones, all, all, points, all, all, all, false);
        QVector<Timeline*> rows;
        for (int i = 0; i < count; ++i)
            rows.append(filtered.filteredTimeline(i, sprites, bones, all, all, points, all, all, all, false));
        // Compares pointers in order, so a wrong sequence counts as a mismatch just like a wrong
        // set.
        if (rows != scanned)
            return QStringLiteral("filtered rows of %1 kinds").arg(kinds.size());
    }
    // An empty string means that all look-ups agree with the scan.
    return QString();
}

using AnimatedSteps = QVector<std::function<void(Animated&)>>;

}

// Makes the list of steps usable as a test data column. The macro has to stand at global scope,
// outside the unnamed namespace.
Q_DECLARE_METATYPE(AnimatedSteps)

class TestAnimations : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void constructionTakesIdsFromTheCounters();
    void lookUps();
    void mainlineKeyAtTime_data();
    void mainlineKeyAtTime();
    void appendingMainlineKeys();
    void sortingMainlineKeysFollowsOnePosition_data();
    void sortingMainlineKeysFollowsOnePosition();
    void deletingMainlineKeys();
    void appendingTimelines();
    void timelinesForObjects();
    void timelineLookUpsFollowEveryChange_data();
    void timelineLookUpsFollowEveryChange();
    void deletingATimelineDetachesItsReferences();
    void copyIsDeepAndVerbatim();
    void orphanTimelineKeysGetMainlineKeys();
    void orphanTimelineKeysWithoutAnyMainlineKey();
    void filteredTimelinesInGroupOrder();
    void keptListsFollowKindChanges();
    void boneAngleSetup_data();
    void boneAngleSetup();
    void teardownWithLinksAndReferences();
};

// Qt Test calls this by its name after each test function and each data row. The interval is
// static, so a value set in one test would otherwise become the starting value of animations in
// the next.
void TestAnimations::cleanup()
{
    KelvaneSettings::lastSnappingInterval = 100.0;
}

void TestAnimations::constructionTakesIdsFromTheCounters()
{
    // A new animation takes its interval from here as a whole number, with the fraction cut off:
    // 33.9 becomes 33, not 34.
    KelvaneSettings::lastSnappingInterval = 33.9;
    // The counters keep running through the whole test program, so expected ids are worked out
    // from their values at this point.
    const int animationId = Animation::currentAnimationId;
    const int keyId = Animation::currentMainKeyId;
    Animation withKey("run", true);
    Animation plain("idle", false);
    QCOMPARE(withKey.id(), animationId);
    QCOMPARE(plain.id(), animationId + 1);
    // The flag true gives the new animation a first mainline key at time 0, which takes an id from
    // the key counter. With false it starts without keys and the counter stays.
    QCOMPARE(withKey.mainlineKeyCount(), 1);
    QCOMPARE(withKey.mainlineKey(0)->id(), keyId);
    QCOMPARE(withKey.mainlineKey(0)->currentTime(), 0);
    QCOMPARE(withKey.mainlineKey(0)->parentAnimation(), &withKey);
    QCOMPARE(Animation::currentMainKeyId, keyId + 1);
    QCOMPARE(plain.mainlineKeyCount(), 0);
    QCOMPARE(plain.name(), QString("idle"));
    QCOMPARE(plain.length(), 1000);
    QCOMPARE(plain.loopingType(), 1);
    QVERIFY(plain.isLooping());
    QCOMPARE(plain.loopTo(), 0);
    QVERIFY(plain.exportBox().isNull());
    QCOMPARE(plain.snappingInterval(), 33);

    plain.setLoopingType(Animation::PingPong);
    // Ping-pong is a looping type of its own and does not count as looping here.
    QVERIFY(!plain.isLooping());

    // The second argument decides about the id: false draws a new one, true keeps the source's id
    // and leaves the counter alone. With the two animations above that makes three ids drawn, not
    // four.
    Animation copy(withKey, false);
    Animation same(withKey, true);
    QCOMPARE(copy.id(), animationId + 2);
    QCOMPARE(same.id(), withKey.id());
    QCOMPARE(Animation::currentAnimationId, animationId + 3);
    // Mainline keys keep their ids even in a copy that gets a new animation id.
    QCOMPARE(copy.mainlineKey(0)->id(), keyId);
}

void TestAnimations::lookUps()
{
    Walk f;
    Timeline* bones = f.timelineOf(f.bone);
    Timeline* sprites = f.timelineOf(f.sprite);
    // Index -1 stands for the last entry. Other indexes outside the list, such as -2 or 2 with two
    // timelines, give null.
    QCOMPARE(f.animation->timeline(-1), sprites);
    QCOMPARE(f.animation->timeline(-2), nullptr);
    QCOMPARE(f.animation->timeline(2), nullptr);
    QCOMPARE(f.animation->mainlineKey(-1), f.second);
    QCOMPARE(f.animation->mainlineKey(2), nullptr);
    QCOMPARE(f.animation->mainlineKeyFromId(f.second->id()), f.second);
    QCOMPARE(f.animation->mainlineKeyFromId(-26), nullptr);
    QCOMPARE(f.animation->indexOfMainlineKey(f.second), 1);
    QCOMPARE(f.animation->indexOfMainlineKey(nullptr), -1);
    // Timelines and mainline keys are counted in separate lists, so one of each can have the index
    // 1.
    QCOMPARE(f.animation->indexOfChild(sprites), 1);
    QCOMPARE(f.animation->indexOfChild(f.second), 1);
    QCOMPARE(f.animation->timelineFromObjectId(f.bone->id()), bones);
    QCOMPARE(f.animation->timelineFromObjectId(-1), nullptr);
    QCOMPARE(f.animation->timelineFromObjectName("sprite"), sprites);
    // Names are compared with case.
    QCOMPARE(f.animation->timelineFromObjectName("Sprite"), nullptr);
    QCOMPARE(f.animation->objectFromId(f.bone->id()), f.bone);
    // The index -1 for the last entry holds for the keys inside a timeline too.
    QCOMPARE(f.animation->timelineKey(1, -1), sprites->key(1));
    QCOMPARE(f.animation->timelineKey(5, 0), nullptr);
    QCOMPARE(f.animation->parentEntity(), f.entity);
    QCOMPARE(f.animation->address().path(), (QVector<int>{f.entity->id(), f.animation->id()}));
    // The middle is cut off toward zero: -3 and 0 give -1.5 and so -1, while 3 and 6 give 4.5 and
    // so 4.
    QCOMPARE(Animation::midInt(-3, 0), -1);
    QCOMPARE(Animation::midInt(3, 6), 4);

    // Objects belong to the entity, so an animation outside one finds no object, even for an id
    // that exists elsewhere.
    Animation loose("loose", false);
    QCOMPARE(loose.objectFromId(f.bone->id()), nullptr);
    QCOMPARE(loose.parentEntity(), nullptr);
}

// The key in force is the last one at or before the asked time. Before the first key, the first
// one is in force although it lies later.
void TestAnimations::mainlineKeyAtTime_data()
{
    QTest::addColumn<QVector<int>>("times");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("time");
    // Indexes of the key in force and of the key exactly there (-1: none).
    QTest::addColumn<int>("inForce");
    QTest::addColumn<int>("exact");

    const QVector<int> five = {100, 200, 400, 700, 900};
    QTest::newRow("5: before the first") << five << 1000 << 50 << 0 << -1;
    // Negative times are treated as 0. Here no key sits at 0, so there is no exact match; in the
    // list of seven below the same time finds the key at 0.
    QTest::newRow("5: negative as 0") << five << 1000 << -5 << 0 << -1;
    QTest::newRow("5: on the first") << five << 1000 << 100 << 0 << 0;
    QTest::newRow("5: between") << five << 1000 << 150 << 0 << -1;
    QTest::newRow("5: on the middle") << five << 1000 << 400 << 2 << 2;
    // At 699 the key at 400 is still in force, since the key at 700 takes over at 700 itself.
    QTest::newRow("5: just before a key") << five << 1000 << 699 << 2 << -1;
    QTest::newRow("5: on the last") << five << 1000 << 900 << 4 << 4;
    QTest::newRow("5: after the last") << five << 1000 << 950 << 4 << -1;
    // Times past the length are cut to the length. 5000 becomes 1000, where the key at 900 is in
    // force but no key lies exactly.
    QTest::newRow("5: beyond the length") << five << 1000 << 5000 << 4 << -1;

    // Uneven gaps, from 10 up to 440, so an index cannot be derived from the time by proportion.
    // The last key lies on the length.
    const QVector<int> seven = {0, 40, 250, 260, 700, 710, 1000};
    QTest::newRow("7: negative as 0") << seven << 1000 << -5 << 0 << 0;
    QTest::newRow("7: after the first") << seven << 1000 << 39 << 0 << -1;
    QTest::newRow("7: on the second") << seven << 1000 << 40 << 1 << 1;
    QTest::newRow("7: between close keys") << seven << 1000 << 255 << 2 << -1;
    QTest::newRow("7: on the middle") << seven << 1000 << 260 << 3 << 3;
    QTest::newRow("7: long gap") << seven << 1000 << 500 << 3 << -1;
    QTest::newRow("7: between late keys") << seven << 1000 << 705 << 4 << -1;
    QTest::newRow("7: on a late key") << seven << 1000 << 710 << 5 << 5;
    QTest::newRow("7: before the last") << seven << 1000 << 999 << 5 << -1;
    QTest::newRow("7: on the last at the length") << seven << 1000 << 1000 << 6 << 6;
    // 1100 is cut to 1000 and therefore counts as an exact hit on the last key.
    QTest::newRow("7: beyond the length is the length") << seven << 1000 << 1100 << 6 << 6;

    QVector<int> twelve;
    // Gives 50, 150 and so on up to 1150, so the key at 650 has index 6 and 649 still belongs to
    // the key at 550, index 5.
    for (int i = 0; i < 12; ++i)
        twelve.append(50 + 100 * i);
    QTest::newRow("12: before the first") << twelve << 2000 << 10 << 0 << -1;
    QTest::newRow("12: on one") << twelve << 2000 << 650 << 6 << 6;
    QTest::newRow("12: between") << twelve << 2000 << 649 << 5 << -1;
    QTest::newRow("12: after the last") << twelve << 2000 << 1999 << 11 << -1;
    QTest::newRow("6: on the last") << twelve.mid(0, 6) << 2000 << 550 << 5 << 5;
    QTest::newRow("6: between") << twelve.mid(0, 6) << 2000 << 251 << 2 << -1;

    // Without keys there is nothing to fall back on, and both forms of the look-up must give null.
    QTest::newRow("no keys") << QVector<int>() << 1000 << 0 << -1 << -1;
}

void TestAnimations::mainlineKeyAtTime()
{
    QFETCH(QVector<int>, times);
    QFETCH(int, length);
    QFETCH(int, time);
    QFETCH(int, inForce);
    QFETCH(int, exact);
    Animation animation("a", false);
    // The length has to be set before the look-up, which cuts times to it: with the default of
    // 1000, the time 1999 would not be looked up as given.
    animation.setLength(length);
    for (int t : times)
        animation.appendMainlineKey(new MainlineKey, t, true, true, false);
    // The index -1 is turned into null by hand, because mainlineKey(-1) would return the last key.
    QCOMPARE(animation.mainlineKeyFromTime(time, false), inForce < 0 ? nullptr : animation.mainlineKey(inForce));
    QCOMPARE(animation.mainlineKeyFromTime(time, true), exact < 0 ? nullptr : animation.mainlineKey(exact));
}

void TestAnimations::appendingMainlineKeys()
{
    Animation animation("a", false);
    const int next = Animation::currentMainKeyId;
    MainlineKey* late = new MainlineKey;
    // When an id is assigned, the return value is that id. The last argument becomes the key's
    // append flag.
    QCOMPARE(animation.appendMainlineKey(late, 500, true, true, true), next);
    QCOMPARE(late->id(), next);
    QVERIFY(late->appendFlag());
    QCOMPARE(late->parentAnimation(), &animation);

    MainlineKey* early = new MainlineKey;
    early->setCurrentTime(100, false, false);
    // A time of -1 means that the key keeps the time it already has, here 100. Without an id
    // assignment the result is APPENDED and the key's id stays NO_ID.
    QCOMPARE(animation.appendMainlineKey(early, -1, true, false, false), int(Animation::APPENDED));
    QCOMPARE(early->id(), int(MainlineKey::NO_ID));
    QCOMPARE(mainlineTimes(animation), (QVector<int>{100, 500}));
    QCOMPARE(Animation::currentMainKeyId, next + 1);

    // A taken time is refused; the key stays with the caller.
    MainlineKey* clash = new MainlineKey;
    QCOMPARE(animation.appendMainlineKey(clash, 500, true, true, false), int(Animation::REFUSED));
    // A refused key gets no parent, so the caller still owns it and has to delete it.
    QCOMPARE(clash->parent(), nullptr);
    QCOMPARE(animation.mainlineKeyCount(), 2);
    // The refusal comes before an id is drawn, so failed attempts leave no gap in the numbering.
    QCOMPARE(Animation::currentMainKeyId, next + 1);
    delete clash;
    QCOMPARE(animation.appendMainlineKey(nullptr, 0, true, true, false), int(Animation::REFUSED));

    // Unsorted it goes last.
    animation.appendMainlineKey(new MainlineKey, 300, false, false, false);
    QCOMPARE(mainlineTimes(animation), (QVector<int>{100, 500, 300}));
    // With -1 no position is followed and -1 comes back, but the keys are sorted all the same.
    QCOMPARE(animation.sortMainlineKeysByTime(-1), -1);
    QCOMPARE(mainlineTimes(animation), (QVector<int>{100, 300, 500}));

    // A key already in the animation is never listed twice.
    QCOMPARE(animation.appendMainlineKey(late, 800, true, false, false), int(Animation::REFUSED));
    // Refused because the key is already listed, not only because of its time: the call above
    // asked for 800, which is free.
    QCOMPARE(animation.appendMainlineKey(early, -1, true, false, false), int(Animation::REFUSED));
    QCOMPARE(animation.mainlineKeyCount(), 3);
    QCOMPARE(animation.indexOfMainlineKey(late), 2);
}

void TestAnimations::sortingMainlineKeysFollowsOnePosition_data()
{
    // A position is followed by the key it held: tracked is its index before sorting, expected the
    // index of the same key afterwards.
    QTest::addColumn<QVector<int>>("times");
    QTest::addColumn<int>("tracked");
    QTest::addColumn<int>("expected");

    QTest::newRow("moving to the front") << QVector<int>{100, 200, 300, 0} << 3 << 0;
    // The key at 200 has index 1. The key at 0 moves in front of it and pushes it to index 2.
    QTest::newRow("pushed back") << QVector<int>{100, 200, 300, 0} << 1 << 2;
    QTest::newRow("in place") << QVector<int>{0, 200, 100} << 0 << 0;
    // The sort is stable. The second key at 100 starts at index 2 and ends at 1, behind the other
    // one at 100.
    QTest::newRow("equal times keep their order") << QVector<int>{200, 100, 100} << 2 << 1;
    QTest::newRow("none") << QVector<int>{300, 100} << -1 << -1;
}

void TestAnimations::sortingMainlineKeysFollowsOnePosition()
{
    QFETCH(QVector<int>, times);
    QFETCH(int, tracked);
    QFETCH(int, expected);
    Animation animation("a", false);
    QVector<MainlineKey*> keys;
    for (int t : times) {
        MainlineKey* key = new MainlineKey;
        key->setCurrentTime(t, true, false);
        // Added unsorted, so that the list holds the keys in the order of the row until the sort
        // below.
        animation.appendMainlineKey(key, -1, false, false, false);
        if (animation.indexOfMainlineKey(key) < 0) {
            // Equal times are refused on append; put the key in by force like a reader would.
            animation.appendMainlineKey(key, t + 1, false, false, false);
            // Setting the time does not check for a clash as appending does. For 200, 100, 100 the
            // third key goes in at 101 and is then set back to 100.
            key->setCurrentTime(t, true, false);
        }
        keys.append(key);
    }
    // Remembers the key itself before sorting, since its index is what changes.
    MainlineKey* followed = tracked >= 0 ? keys.at(tracked) : nullptr;
    QCOMPARE(animation.sortMainlineKeysByTime(tracked), expected);
    if (followed)
        QCOMPARE(animation.mainlineKey(expected), followed);
    QVector<int> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    QCOMPARE(mainlineTimes(animation), sorted);
}

void TestAnimations::deletingMainlineKeys()
{
    Walk f;
    Timeline* sprites = f.timelineOf(f.sprite);
    Timeline* bones = f.timelineOf(f.bone);
    // Placed at the time of the second mainline key, in a timeline to which no mainline key
    // refers.
    TimelineKey* unlinked = new TimelineKey(DisplayInfo(), 400);
    f.timelineOf(f.addObject("sound", SoundObjectType))->appendTimelineKey(unlinked, true, false);

    // With its timeline keys: every key exactly at its time goes, linked or not.
    f.animation->deleteMainlineKeyById(f.second->id(), true);
    QCOMPARE(mainlineTimes(*f.animation), (QVector<int>{0}));
    QCOMPARE(sprites->keyCount(), 1);
    QCOMPARE(bones->keyCount(), 1);
    // The last timeline is the sound's. Its key goes too, because deletion goes by time and not by
    // the list of linked keys.
    QCOMPARE(f.animation->timeline(-1)->keyCount(), 0);

    // Without: the keys stay, unlinked.
    TimelineKey* spriteKey = sprites->key(0);
    // With false the timeline keys survive, and their links must be cleared, or they would point
    // to a deleted mainline key.
    f.animation->deleteMainlineKeyByTime(0, false);
    QCOMPARE(f.animation->mainlineKeyCount(), 0);
    QCOMPARE(sprites->keyCount(), 1);
    QCOMPARE(spriteKey->mainKey(), nullptr);

    f.animation->deleteMainlineKey(5, true);
    // No mainline key is left at 0, so nothing happens, even though the sprite still has a key at
    // that time. Timeline keys are removed along with a mainline key, not by time alone.
    f.animation->deleteMainlineKeyByTime(0, true);
    f.animation->deleteMainlineKey(static_cast<MainlineKey*>(nullptr), true);
    QCOMPARE(sprites->keyCount(), 1);

    f.addMainlineKey(0);
    // Takes the timelines as well as the mainline keys. The objects belong to the entity and stay.
    f.animation->clearKeys();
    QCOMPARE(f.animation->mainlineKeyCount(), 0);
    QCOMPARE(f.animation->timelineCount(), 0);
    QCOMPARE(f.entity->objectCount(), 3);
}

void TestAnimations::appendingTimelines()
{
    Walk f;
    Timeline* bones = f.timelineOf(f.bone);
    Timeline* sprites = f.timelineOf(f.sprite);
    // Registered before the replacement, to tell afterwards whether the old timeline was really
    // destroyed.
    const Address probe(nullptr, QVector<int>(), bones);

    // A timeline for an object that has one replaces it in place; its keys link by time.
    Timeline* replacement = new Timeline(f.bone->id());
    replacement->appendTimelineKey(new TimelineKey(DisplayInfo(), 400), true, false);
    // Added after the key at 400 but sorted in front of it, so key(0) is the one at 200 and key(1)
    // the one at 400.
    replacement->appendTimelineKey(new TimelineKey(DisplayInfo(), 200), true, false);
    // The index -1 is ignored when a timeline is replaced: the new one takes row 0 of the old one
    // instead of going last.
    QCOMPARE(f.animation->appendTimeline(replacement, -1, false), replacement);
    QVERIFY(!alive(probe));
    QCOMPARE(f.animation->timelineCount(), 2);
    QCOMPARE(f.animation->timeline(0), replacement);
    QCOMPARE(f.animation->timelineFromObjectId(f.bone->id()), replacement);
    QCOMPARE(replacement->key(1)->mainKey(), f.second);
    QCOMPARE(replacement->key(0)->mainKey(), nullptr);
    // The sprite's key and the new bone key at 400. The old bone key must have left the list when
    // its timeline was destroyed.
    QCOMPARE(f.second->childTimeKeyCount(), 2);

    // With duplicates allowed both stay; the first one answers for the object.
    Timeline* duplicate = f.animation->appendTimeline(new Timeline(f.sprite->id()), 0, true);
    QCOMPARE(f.animation->timelineCount(), 3);
    QCOMPARE(f.animation->timeline(0), duplicate);
    QCOMPARE(f.animation->timelineFromObjectId(f.sprite->id()), duplicate);
    QCOMPARE(f.animation->timeline(2), sprites);

    // No timeline given: an empty one at the end.
    Timeline* empty = f.animation->appendTimeline(nullptr, 0, false);
    // The requested index 0 is ignored for a null timeline, and the new one goes last.
    QCOMPARE(f.animation->timeline(-1), empty);
    QCOMPARE(empty->objectId(), -1);
    QCOMPARE(empty->parentAnimation(), f.animation);
    // The count can be raised, which adds timelines (here two to the existing four), but a lower
    // count leaves the list unchanged.
    f.animation->setTimelineCount(6);
    QCOMPARE(f.animation->timelineCount(), 6);
    f.animation->setTimelineCount(2);
    QCOMPARE(f.animation->timelineCount(), 6);

    // A timeline already in the animation is never listed twice.
    f.animation->appendTimeline(sprites, -1, true);
    // Row 0 holds another timeline for the same object. Even with duplicates off, appending a
    // timeline that is already listed must not replace that one or move its own row.
    f.animation->appendTimeline(sprites, -1, false);
    QCOMPARE(f.animation->timelineCount(), 6);
    QCOMPARE(f.animation->indexOfChild(sprites), 2);
    QCOMPARE(f.animation->timeline(0), duplicate);
}

void TestAnimations::timelinesForObjects()
{
    ModelFixture f;
    Object* arm = f.addObject("arm", SpriteObjectType);
    Object* leg = f.addObject("leg", SpriteObjectType);
    QCOMPARE(f.animation->appendObjectAsTimeline(nullptr), nullptr);
    Timeline* arms = f.animation->appendObjectAsTimeline(arm);
    QCOMPARE(arms->objectId(), arm->id());
    // A second timeline for the same object is not created, and the result is null rather than the
    // existing one.
    QCOMPARE(f.animation->appendObjectAsTimeline(arm), nullptr);
    QCOMPARE(f.animation->timelineCount(), 1);

    f.animation->setTimelineToObject(0, leg, false);
    QCOMPARE(arms->objectId(), leg->id());
    QCOMPARE(f.animation->timelineFromObjectId(leg->id()), arms);
    // After the reassignment the old id must stop finding the timeline, or a stale index would
    // show here.
    QCOMPARE(f.animation->timelineFromObjectId(arm->id()), nullptr);
    // A row can be added only directly behind the last one. With one timeline, index 3 would leave
    // a gap, so nothing happens even with true.
    f.animation->setTimelineToObject(3, arm, true);
    QCOMPARE(f.animation->timelineCount(), 1);
    // Index 1 is the next free row, but false forbids adding it; the same call with true creates
    // the timeline.
    f.animation->setTimelineToObject(1, arm, false);
    QCOMPARE(f.animation->timelineCount(), 1);
    f.animation->setTimelineToObject(1, arm, true);
    QCOMPARE(f.animation->timelineCount(), 2);
    QCOMPARE(f.animation->timeline(1)->object(), arm);
    // A null object leaves the row assigned as it was.
    f.animation->setTimelineToObject(0, nullptr, true);
    QCOMPARE(f.animation->timeline(0)->object(), leg);
}

void TestAnimations::timelineLookUpsFollowEveryChange_data()
{
    // Each step is one change, and the look-ups are checked after every step. The steps of a row
    // build on each other, so their order matters.
    QTest::addColumn<AnimatedSteps>("steps");
    QTest::newRow("appended, inserted and replaced") << AnimatedSteps{
        [](Animated& f) { f.append(f.a->id(), 0, true); },
        [](Animated& f) { f.append(f.b->id(), -1, true); },
        [](Animated& f) { f.append(f.c->id(), -1, false); },
        [](Animated& f) { f.append(f.a->id(), 2, false); },
        [](Animated& f) { f.animation->appendTimeline(f.tb, 0, false); },
    };
    // Some steps set the object id on the timeline itself, not through the animation, and the
    // look-ups have to notice that as well.
    QTest::newRow("empty timelines and reassigned ones") << AnimatedSteps{
        [](Animated& f) { f.animation->setTimelineCount(5); },
        [](Animated& f) { f.animation->setTimelineToObject(3, f.a, false); },
        [](Animated& f) { f.animation->setTimelineToObject(5, f.c, true); },
        [](Animated& f) { f.ta->setObjectId(f.c->id()); },
        [](Animated& f) { f.tc->setObjectId(-1); },
        [](Animated& f) { f.ta->setObjectId(f.a->id()); },
    };
    QTest::newRow("removed and deleted") << AnimatedSteps{
        [](Animated& f) { f.append(f.b->id(), -1, true); },
        [](Animated& f) {
            // Removing only takes the timeline out of the animation, so it has to be deleted here.
            // A later step deletes one that is still listed, which must then leave the list by
            // itself.
            f.animation->removeTimeline(f.tb);
            delete f.tb;
        },
        [](Animated& f) { f.animation->deleteTimeline(0); },
        [](Animated& f) { delete f.animation->timeline(-1); },
        [](Animated& f) { f.animation->clearKeys(); },
        [](Animated& f) { f.append(f.c->id(), -1, false); },
    };
    // A second timeline for b is added first. While the first is deleted, the second must answer
    // for b, and after undo the first must answer again.
    QTest::newRow("deletion undone and redone") << AnimatedSteps{
        [](Animated& f) { f.append(f.b->id(), -1, true); },
        [](Animated& f) { f.document.undoStack()->push(new DeleteTimelineCommand(f.tb)); },
        [](Animated& f) { f.document.undoStack()->undo(); },
        [](Animated& f) { f.document.undoStack()->redo(); },
        [](Animated& f) { f.document.undoStack()->undo(); },
    };
    // A timeline can be in one animation at a time, so appending it elsewhere must also update the
    // look-ups of the animation it leaves.
    QTest::newRow("moved from another animation") << AnimatedSteps{
        [](Animated& f) { f.animation->appendTimeline(f.oc, 0, true); },
        [](Animated& f) { f.other->appendTimeline(f.ta, -1, false); },
    };
    // By the time the object named a is deleted, that name belongs to f.b, and f.a is called zz.
    // So f.a is still there for the assignment in the last step, which changes its name and id at
    // once.
    QTest::newRow("objects renamed and reassigned") << AnimatedSteps{
        [](Animated& f) { f.b->setName("a"); },
        [](Animated& f) { f.a->setName("zz"); },
        [](Animated& f) { f.b->setId(f.c->id()); },
        [](Animated& f) { f.c->setName("b"); },
        [](Animated& f) { f.entity->deleteObject("a"); },
        [](Animated& f) { *f.a = *f.c; },
    };
    // All objects start as sprites. A new kind moves a timeline to another group of the filtered
    // rows although its own row stays the same.
    QTest::newRow("object kinds changed") << AnimatedSteps{
        [](Animated& f) { f.b->setObjectType(BoneObjectType); },
        [](Animated& f) { f.a->setObjectType(PointObjectType); },
        [](Animated& f) { f.b->setObjectType(SpriteObjectType); },
        [](Animated& f) { f.entity->deleteObject("c"); },
    };
    // Duplicate timelines for one object have to survive the copy in the same order, and the copy
    // needs look-ups that find its own timelines.
    QTest::newRow("copied into the entity") << AnimatedSteps{
        [](Animated& f) { f.append(f.a->id(), 1, true); },
        [](Animated& f) { f.entity->appendAnimation(new Animation(*f.animation, false)); },
    };
}

void TestAnimations::timelineLookUpsFollowEveryChange()
{
    QFETCH(AnimatedSteps, steps);
    QUndoStack stack;
    Animated f(&stack);
    for (int step = 0; step < steps.size(); ++step) {
        steps.at(step)(f);
        // Picks up ids that the step brought in, before they are checked.
        f.remember();
        // Every animation is checked, since a step can change two of them or add a new one.
        for (int n = 0; n < f.entity->animationCount(); ++n) {
            const QString mismatch = timelineLookUpMismatch(*f.entity->animation(n), f.ids);
            QVERIFY2(mismatch.isEmpty(),
                     qPrintable(QStringLiteral("after step %1, animation %2: %3").arg(step).arg(n).arg(mismatch)));
        }
    }
}

void TestAnimations::deletingATimelineDetachesItsReferences()
{
    Walk f;
    Timeline* sprites = f.timelineOf(f.sprite);
    ObjectRef* first = f.first->refFromId(f.sprite->id(), -1);
    ObjectRef* second = f.second->refFromId(f.sprite->id(), -1);

    f.animation->deleteTimeline(5);
    // Here -1 does not mean the last timeline as it does in timeline(). Deleting ignores it like
    // any other index outside the list.
    f.animation->deleteTimeline(-1);
    QCOMPARE(f.animation->timelineCount(), 2);

    f.animation->deleteTimeline(f.animation->indexOfChild(sprites));
    QCOMPARE(f.animation->timelineCount(), 1);
    QCOMPARE(f.animation->timelineFromObjectId(f.sprite->id()), nullptr);
    // The references are kept but name no object any more. They stay in their mainline key and
    // hold their place in its order, as zRef(0) shows below.
    QCOMPARE(first->objectId(), -1);
    QCOMPARE(second->objectId(), -1);
    QCOMPARE(f.first->zRef(0), first);
    QCOMPARE(f.first->refFromId(f.sprite->id(), -1), nullptr);
    // The deleted timeline's key is gone from the mainline key, and the bone's key at 0 remains.
    QCOMPARE(f.first->childTimeKeyCount(), 1);
    QCOMPARE(f.first->refFromId(f.bone->id(), -1)->objectId(), f.bone->id());
}

void TestAnimations::copyIsDeepAndVerbatim()
{
    Walk f;
    f.animation->setLength(1500);
    f.animation->setLoopingType(Animation::PingPong);
    f.animation->setLoopTo(200);
    f.animation->setSnappingInterval(25);
    f.first->setAppendFlag(true);
    f.first->tweenInfo() = TweenInfo(0.2, 0.8);
    // A file may hold two mainline keys at one time; the copy keeps both.
    MainlineKey* twin = new MainlineKey;
    // Goes in at 900 and is moved to 400 afterwards, because appending at the taken time 400 would
    // be refused.
    f.animation->appendMainlineKey(twin, 900, true, true, false);
    twin->setCurrentTime(400, true, false);

    Animation copy("copy", false);
    // The export box is not taken over by setTo(), so the copy must still have this one
    // afterwards.
    copy.setExportBox(QRect(1, 2, 3, 4));
    // The two flags stand for name and id. With false, as further down, the target keeps its own.
    copy.setTo(*f.animation, true, true);
    QCOMPARE(copy.name(), f.animation->name());
    QCOMPARE(copy.id(), f.animation->id());
    QCOMPARE(copy.length(), 1500);
    QCOMPARE(copy.loopingType(), 2);
    QCOMPARE(copy.loopTo(), 200);
    QCOMPARE(copy.snappingInterval(), 25);
    QCOMPARE(copy.exportBox(), QRect(1, 2, 3, 4));
    // Copying must not go through the check for taken times, or the second key at 400 would be
    // lost.
    QCOMPARE(mainlineTimes(copy), (QVector<int>{0, 400, 400}));
    QCOMPARE(copy.mainlineKey(2)->id(), twin->id());
    QVERIFY(copy.mainlineKey(0)->appendFlag());
    QVERIFY(!copy.mainlineKey(1)->appendFlag());
    QVERIFY(copy.mainlineKey(0)->tweenInfo() == f.first->tweenInfo());
    QCOMPARE(copy.mainlineKey(0)->parentAnimation(), &copy);
    QCOMPARE(copy.mainlineKey(0)->refCount(), 2);
    // The references are new objects. Shared ones would be changed or deleted together with the
    // source.
    QVERIFY(copy.mainlineKey(0)->zRef(0) != f.first->zRef(0));

    // The copied keys link to the copied mainline keys; the source keeps its own links.
    QCOMPARE(copy.timelineCount(), 2);
    Timeline* sprites = copy.timelineFromObjectId(f.sprite->id());
    QVERIFY(sprites && sprites != f.timelineOf(f.sprite));
    QCOMPARE(sprites->key(0)->mainKey(), copy.mainlineKey(0));
    QCOMPARE(sprites->key(0)->id(), f.timelineOf(f.sprite)->key(0)->id());
    QCOMPARE(sprites->key(1)->time(true), 400);
    QCOMPARE(copy.mainlineKey(0)->childTimeKeyCount(), 2);
    // Linking the copied timeline keys must not add them to the source's mainline key, which still
    // has its two.
    QCOMPARE(f.first->childTimeKeyCount(), 2);
    QCOMPARE(f.first->childTimeKey(0)->parentAnimation(), f.animation);

    // Copied again over itself, without name and id, it drops what it had.
    Animation other("other", false);
    const int otherId = other.id();
    // This key must be gone after the copy: setTo() replaces the content and does not merge it.
    other.appendMainlineKey(new MainlineKey, 50, true, true, false);
    other.setTo(copy, false, false);
    QCOMPARE(other.name(), QString("other"));
    QCOMPARE(other.id(), otherId);
    QCOMPARE(mainlineTimes(other), (QVector<int>{0, 400, 400}));
    // Copying an animation onto itself has to leave it whole. Clearing the target first would also
    // empty the source.
    other.setTo(other, true, true);
    QCOMPARE(other.mainlineKeyCount(), 3);
}

void TestAnimations::orphanTimelineKeysGetMainlineKeys()
{
    Walk f;
    Object* point = f.addObject("point", PointObjectType);
    Object* sound = f.addObject("sound", SoundObjectType);
    TimelineKey* orphan = new TimelineKey(transform(1, 1), 250);
    f.timelineOf(point)->appendTimelineKey(orphan, true, false);
    // A mainline key exists at 400 but has no reference to the point, so here only the reference
    // and the link have to be added.
    TimelineKey* onKey = new TimelineKey(DisplayInfo(), 400);
    f.timelineOf(point)->appendTimelineKey(onKey, true, false);
    // Sound keys do not call for a mainline key: 700 gets none and this key stays unlinked.
    TimelineKey* soundKey = new TimelineKey(DisplayInfo(), 700);
    f.timelineOf(sound)->appendTimelineKey(soundKey, true, false);

    const int next = Animation::currentMainKeyId;
    f.animation->appendMainKeysForOrphanTimeKeys(false);
    QCOMPARE(mainlineTimes(*f.animation), (QVector<int>{0, 250, 400}));
    MainlineKey* added = f.animation->mainlineKey(1);
    QCOMPARE(added->id(), next);
    // One id was drawn, for the key at 250.
    QCOMPARE(Animation::currentMainKeyId, next + 1);
    QCOMPARE(orphan->mainKey(), added);
    QCOMPARE(onKey->mainKey(), f.second);
    QCOMPARE(soundKey->mainKey(), nullptr);

    // The new key is a copy of the one in force, plus a reference for the orphan's timeline.
    QCOMPARE(added->refCount(), 3);
    QVERIFY(added->refFromId(f.sprite->id(), -1));
    // The parent must be the bone's reference inside the new key, not the one in the key it was
    // copied from.
    QCOMPARE(added->refFromId(f.sprite->id(), -1)->parentBoneRef(), added->refFromId(f.bone->id(), -1));
    QVERIFY(added->refFromId(point->id(), -1));
    QVERIFY(f.second->refFromId(point->id(), -1));
    QCOMPARE(f.first->refCount(), 2);
    // A copied mainline key takes over references but not timeline keys; those at 0 stay linked to
    // the first key.
    QCOMPARE(f.first->childTimeKeyCount(), 2);

    // Nothing left to do the second time.
    f.animation->appendMainKeysForOrphanTimeKeys(false);
    QCOMPARE(f.animation->mainlineKeyCount(), 3);
    // A second reference for the point's timeline must not be added on a repeated run.
    QCOMPARE(added->refCount(), 3);
    QCOMPARE(Animation::currentMainKeyId, next + 1);
}

void TestAnimations::orphanTimelineKeysWithoutAnyMainlineKey()
{
    ModelFixture f;
    Object* sprite = f.addObject("sprite", SpriteObjectType);
    f.addKey(sprite, 300);
    // Added after the key at 300, yet the mainline keys must come out in order of time.
    f.addKey(sprite, 100);
    f.animation->appendMainKeysForOrphanTimeKeys(false);
    QCOMPARE(mainlineTimes(*f.animation), (QVector<int>{100, 300}));
    for (int i = 0; i < 2; ++i) {
        MainlineKey* key = f.animation->mainlineKey(i);
        // With no earlier key in force there is nothing to copy, so each new mainline key holds
        // just the reference for the sprite.
        QCOMPARE(key->refCount(), 1);
        QCOMPARE(key->childTimeKeyCount(), 1);
        QCOMPARE(key->childTimeKey(0), f.timelineOf(sprite)->key(i));
    }
}

void TestAnimations::filteredTimelinesInGroupOrder()
{
    ModelFixture f;
    // The object names give the position in this list: o0 is the sound and o3 the first sprite.
    const QVector<ObjectType> types = {SoundObjectType, BoneObjectType, EventObjectType, SpriteObjectType,
                                       PointObjectType, SubEntityObjectType, BoxObjectType, SkinObjectType,
                                       SpriteObjectType, GuideLineObjectType};
    for (int i = 0; i < types.size(); ++i)
        f.timelineOf(f.addObject(QString("o%1").arg(i), types.at(i)));
    // A timeline without an object has no kind that could be shown. Like the guide line o9 it must
    // not appear in the rows.
    f.animation->appendTimeline(nullptr, -1, false);

    const auto shown = [&](bool sprites, bool bones, bool skins, bool boxes, bool points, bool sounds, bool events,
                           bool subEntities) {
        QVector<Timeline*> rows;
        const int count = f.animation->filteredTimelineCount(sprites, bones, skins, boxes, points, sounds, events,
                                                              subEntities, false);
        for (int i = 0; i < count; ++i)
            rows.append(f.animation->filteredTimeline(i, sprites, bones, skins, boxes, points, sounds, events,
                                                      subEntities, false));
        return timelineNames(rows);
    };
    // Groups come in a fixed order: sprites, bones, skins, boxes, points, sounds, sub-entities,
    // events. Sub-entities stand before events although the parameters take events first.
    QCOMPARE(shown(true, true, true, true, true, true, true, true),
             (QVector<QString>{"o3", "o8", "o1", "o7", "o6", "o4", "o0", "o5", "o2"}));
    QCOMPARE(shown(true, false, false, false, false, true, false, false), (QVector<QString>{"o3", "o8", "o0"}));
    QCOMPARE(shown(false, false, false, false, false, false, false, false), QVector<QString>());
    // The index -1 means the last of the filtered rows, not of all timelines: with sprites and
    // bones shown, that is the bone o1.
    QCOMPARE(f.animation->filteredTimeline(-1, true, true, false, false, false, false, false, false, false)->name(),
             QString("o1"));
    QCOMPARE(f.animation->filteredTimeline(-2, true, true, true, true, true, true, true, true, false), nullptr);
    QCOMPARE(f.animation->filteredTimeline(0, false, false, false, false, false, false, false, false, false),
             nullptr);
    // Nine rows are shown, so 8 is the last valid index, although the animation holds eleven
    // timelines.
    QCOMPARE(f.animation->filteredTimeline(9, true, true, true, true, true, true, true, true, false), nullptr);
    // Nothing is selected without a scene; sounds, sub-entities and events are shown anyway.
    QCOMPARE(f.animation->filteredTimelineCount(true, true, true, true, true, true, true, true, true), 3);
}

// The kept lists follow a kind set anew and one taken over from another object's state.
void TestAnimations::keptListsFollowKindChanges()
{
    ModelFixture f;
    Object* first = f.addObject("first", SoundObjectType);
    Object* second = f.addObject("second", SpriteObjectType);
    Object* third = f.addObject("third", SoundObjectType);
    for (Object* object : {first, second, third})
        f.timelineOf(object);
    const auto sounds = [&]() { return timelineNames(f.animation->soundTimelines()); };
    const auto spritesAndSounds = [&]() {
        return timelineNames(
            f.animation->filteredTimelines(true, false, false, false, false, true, false, false, false));
    };
    // Asking before a kind is changed lets the lists be built first. The later calls then show
    // whether a list from before the change is still handed out.
    QCOMPARE(sounds(), (QVector<QString>{"first", "third"}));
    QCOMPARE(spritesAndSounds(), (QVector<QString>{"second", "first", "third"}));

    second->setObjectType(SoundObjectType);
    // The new sound goes between the others by its row, not to the end.
    QCOMPARE(sounds(), (QVector<QString>{"first", "second", "third"}));

    Object earlier(*first);
    earlier.setObjectType(SpriteObjectType);
    // The copy is a separate object, so changing its kind must not affect the lists of the
    // animation.
    QCOMPARE(sounds(), (QVector<QString>{"first", "second", "third"}));
    *first = earlier;
    QCOMPARE(first->objectType(), SpriteObjectType);
    // Assignment replaced the kind without a call of setObjectType(), and the kept lists have to
    // follow that too.
    QCOMPARE(sounds(), (QVector<QString>{"second", "third"}));
    QCOMPARE(spritesAndSounds(), (QVector<QString>{"first", "second", "third"}));
}

void TestAnimations::boneAngleSetup_data()
{
    QTest::addColumn<QString>("rootName");
    QTest::addColumn<double>("rootX");
    QTest::addColumn<bool>("inEveryKey");
    QTest::addColumn<bool>("qualifies");

    QTest::newRow("every key has it") << "bone_000" << 0.0 << true << true;
    // The root's position may be off by rounding, so 1e-13 still counts as the origin while 0.5
    // does not.
    QTest::newRow("within the tolerance") << "bone_000" << 1e-13 << true << true;
    QTest::newRow("root off the origin") << "bone_000" << 0.5 << true << false;
    QTest::newRow("root named otherwise") << "root" << 0.0 << true << false;
    QTest::newRow("one key lacks it") << "bone_000" << 0.0 << false << false;
}

void TestAnimations::boneAngleSetup()
{
    QFETCH(QString, rootName);
    QFETCH(double, rootX);
    QFETCH(bool, inEveryKey);
    QFETCH(bool, qualifies);
    ModelFixture f;
    // An animation without bones and keys does not qualify.
    QVERIFY(!f.animation->qualifiesForBoneAngleSetup());
    Object* root = f.addObject(rootName, BoneObjectType);
    Object* bone = f.addObject("bone_001", BoneObjectType);
    f.addKey(root, 0, transform(rootX, 0));
    for (int time : {0, 500}) {
        MainlineKey* key = f.addMainlineKey(time);
        f.addRef(key, root);
        // In the row where one key lacks it, bone_001 is referenced at 0 but not at 500. The setup
        // has to hold in all mainline keys.
        if (inEveryKey || time == 0)
            f.addRef(key, bone, root);
    }
    QCOMPARE(f.animation->qualifiesForBoneAngleSetup(), qualifies);
}

void TestAnimations::teardownWithLinksAndReferences()
{
    Walk f;
    Animation* second = new Animation(*f.animation, false);
    f.entity->insertAnimation(0, second);
    Animation* third = new Animation(*f.animation, false);
    f.entity->appendAnimation(third);
    QCOMPARE(f.entity->animationCount(), 3);
    QCOMPARE(f.entity->animation(0)->name(), QString("anim_000"));

    // Watches a reference deep inside the copy, so its end shows that deleting the animation
    // reaches down through its mainline keys.
    const Address probe(nullptr, QVector<int>(), second->mainlineKey(0)->zRef(0));
    // Deleted directly rather than through the entity, whose list must drop it and close the gap:
    // the fixture's animation moves from index 1 to 0.
    delete second;
    QVERIFY(!alive(probe));
    QCOMPARE(f.entity->animationCount(), 2);
    QCOMPARE(f.entity->animation(0), f.animation);
    f.entity->deleteAnimation(1);
    QCOMPARE(f.entity->animationCount(), 1);
    // Two animations were left before the call above and one after it, so index 1 is now outside
    // the list and nothing is deleted.
    f.entity->deleteAnimation(1);
    QCOMPARE(f.entity->animationCount(), 1);
    // Destroying the copies must not touch the links of the animation they were copied from.
    QCOMPARE(f.first->childTimeKeyCount(), 2);
}

QTEST_MAIN(TestAnimations)
#include "tst_animations.moc"
