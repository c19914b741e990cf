/*
 * Checks how an EntityInstance turns an animation at a given time into posed, stacked graphics
 * items, with its onion skins, sounds and nested sub-entities. A test first fills the model
 * through the canvas's fixture, then adds an instance, poses it at a time and reads the items
 * back. The fixture's helpers write into whichever animation its pointer names, so tests with
 * several animations swap that pointer and put it back. Requests carry a time stamp that tells
 * newer from older; tests that call setCurrentTime on the shown instance themselves first store
 * the same stamp in KelvaneSettings::lastUpdateTime.
 */
#include <QtTest>

#include <QXmlStreamReader>

#include <algorithm>

#include "canvas/entityinstance.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/objectgraphicsproxy.h"
#include "canvas/onionskinentityinstance.h"
#include "canvas/subentityinstance.h"
#include "model/animation.h"
#include "model/boneref.h"
#include "model/entity.h"
#include "model/entityinfo.h"
#include "model/objectref.h"
#include "model/kelvanesettings.h"
#include "model/mainlinekey.h"
#include "model/object.h"
#include "model/timeline.h"
#include "model/timelinekey.h"
#include "model/soundinfo.h"
#include "model/zorderref.h"
#include "support/fakesoundplayer.h"
#include "support/modelfixture.h"
#include "support/scenecanvas.h"

namespace {

// Animations that nest: each of the first levels plays width sub-entities of the
// next one, and the last shows a sprite. Answers the animations, outermost first.
QVector<Animation*> nestAnimations(ModelFixture& f, int levels, int width)
{
    // Holds levels + 1 animations in the end, the fixture's own at index 0. They are made in a
    // loop of their own because a key of level i needs the address of level i + 1.
    QVector<Animation*> animations{f.animation};
    for (int i = 1; i <= levels; ++i) {
        animations << new Animation(QStringLiteral("level %1").arg(i), false);
        animations.last()->setLength(1000);
        f.entity->appendAnimation(animations.last());
    }
    // The levels share these objects: they belong to the entity, and each animation adds its own
    // references and keys for them. The number of nested instances therefore grows as powers of
    // width while the object count stays at width + 1.
    QVector<Object*> subs;
    for (int w = 0; w < width; ++w)
        subs << f.addObject(QStringLiteral("sub %1").arg(w), SubEntityObjectType);
    Object* leaf = f.addObject("leaf", SpriteObjectType);
    Animation* outermost = f.animation;
    // Points the fixture at one level after another, since addMainlineKey, addRef and addKey work
    // on its current animation.
    for (int i = 0; i <= levels; ++i) {
        f.animation = animations.at(i);
        MainlineKey* key = f.addMainlineKey(0);
        if (i == levels) {
            f.addRef(key, leaf);
            f.addKey(leaf, 0, transform(1, 1));
            continue;
        }
        // Sub-entity w is placed at x = 10 * w, so the place of a nested sprite tells which way
        // down was taken.
        for (int w = 0; w < width; ++w) {
            f.addRef(key, subs.at(w));
            f.addKey(subs.at(w), 0, transform(10 * w, 0))->entityInfo().animationAddress() =
                animations.at(i + 1)->address();
        }
    }
    // Without this, the caller's next fixture calls would go to the innermost animation.
    f.animation = outermost;
    return animations;
}

// Sub-entity instances nested in the instance, and how deep they go.
int nestedCount(EntityInstance* instance)
{
    // The instance itself is not counted. Two levels of width 2 give 2 + 4 = 6, and a caller that
    // wants the total adds 1.
    int count = 0;
    for (int i = 0; i < instance->subEntityCount(); ++i)
        count += 1 + nestedCount(instance->subEntity(i));
    return count;
}

// The longest way down, counted in instances below this one; 0 when it has no sub-entities.
int nestedDepth(EntityInstance* instance)
{
    int depth = 0;
    for (int i = 0; i < instance->subEntityCount(); ++i)
        depth = std::max(depth, 1 + nestedDepth(instance->subEntity(i)));
    return depth;
}

}

// Each test makes its own canvas and model, but the KelvaneSettings values are static and outlast
// a test, so a test that changes a setting others depend on has to restore it.
class TestEntityInstance : public QObject
{
    Q_OBJECT

private slots:
    // The timelines' rows, which the items follow: parents first, or a child before its parent.
    void chainComposesWorldTransforms_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("parents first") << QStringList{"upper", "lower", "hand"};
        QTest::newRow("children first") << QStringList{"hand", "lower", "upper"};
        QTest::newRow("a child before its parent") << QStringList{"upper", "hand", "lower"};
    }

    // Keys at 0 and 1000 with mainline keys at both: at 500 each object is interpolated, then
    // composed with its already posed parent. (With a single mainline key the items hold the
    // key's own time: its span is empty.)
    void chainComposesWorldTransforms()
    {
        QFETCH(QStringList, rows);
        SceneCanvas canvas;
        ModelFixture& f = canvas.fixture;
        Object* upper = f.addObject("upper", BoneObjectType);
        Object* lower = f.addObject("lower", BoneObjectType);
        Object* hand = f.addObject("hand", SpriteObjectType);
        const QHash<QString, Object*> named{{"upper", upper}, {"lower", lower}, {"hand", hand}};
        // Asks for the timelines in the wanted order before any key is added, so that the addKey
        // calls below no longer decide the order of the rows.
        for (const QString& name : rows)
            f.timelineOf(named.value(name));
        // Remembers the mainline key at 0, which is the one in force at 500; its reference is
        // checked at the end.
        MainlineKey* first = nullptr;
        for (int t : {0, 1000}) {
            MainlineKey* key = f.addMainlineKey(t);
            first = first ? first : key;
            f.addRef(key, upper);
            f.addRef(key, lower, upper);
            f.addRef(key, hand, lower);
        }
        f.addKey(upper, 0, transform(100, 0, 0));
        f.addKey(upper, 1000, transform(0, 0, 90));
        f.addKey(lower, 0, transform(50, 0, 0, 1, 1));
        // Stretches x alone, so a result that mixes up scaling and turning cannot pass: halfway
        // the scale is (2, 1).
        f.addKey(lower, 1000, transform(50, 0, 0, 3, 1));
        f.addKey(hand, 0, transform(10, 0));
        f.addKey(hand, 1000, transform(10, 20));
        canvas.addInstance();
        // The pose at 0 comes first, so 500 is reached by moving items that already exist.
        canvas.poseAt(0);
        canvas.poseAt(500);

        // upper (50, 0) turned 45; lower 50 along it, scale x 2; hand (10, 10) in lower's frame.
        const double r = std::sqrt(0.5);
        // With r about 0.707, lower lies at about (85.36, 35.36). The hand's (10, 10) becomes (20,
        // 10) by the x scale and about (7.07, 21.21) by the turn, which puts it at about (92.43,
        // 56.57).
        const DisplayInfo lowerWorld = transform(50 + 50 * r, 50 * r, 45, 2, 1);
        const DisplayInfo handWorld = transform(lowerWorld.x() + 20 * r - 10 * r, lowerWorld.y() + 20 * r + 10 * r,
                                                45, 2, 1);
        COMPARE_TRANSFORM(canvas.item(upper)->currentInfo, transform(50, 0, 45));
        COMPARE_TRANSFORM(canvas.item(lower)->currentInfo, lowerWorld);
        COMPARE_TRANSFORM(canvas.item(hand)->currentInfo, handWorld);
        // The graphics item itself must have moved, not just the pose stored in it.
        QVERIFY(QLineF(canvas.item(hand)->pos(), QPointF(handWorld.x(), handWorld.y())).length() < 1e-9);
        QVERIFY(canvas.item(hand)->isVisible());
        // The key's reference carries the pose as well.
        COMPARE_TRANSFORM(first->refFromId(hand->id(), -1)->currentInfo(), handWorld);
    }

    // Switching keeps the item of each object both animations show, drops the others'
    // and poses from the new animation's keys; switching back brings the dropped one again.
    void switchingAnimationKeepsSharedItems()
    {
        SceneCanvas canvas;
        ModelFixture& f = canvas.fixture;
        Object* shared = f.addObject("shared", SpriteObjectType);
        Object* only = f.addObject("only", SpriteObjectType);
        MainlineKey* key = f.addMainlineKey(0);
        f.addRef(key, shared);
        f.addRef(key, only);
        f.addKey(shared, 0, transform(10, 0));
        f.addKey(only, 0, transform(20, 0));
        Animation* first = f.animation;
        Animation* second = new Animation("second", false);
        second->setLength(1000);
        f.entity->appendAnimation(second);
        // Aims the fixture at the second animation for the next two lines, so the shared sprite
        // gets another key at another place there.
        f.animation = second;
        f.addRef(f.addMainlineKey(0), shared);
        f.addKey(shared, 0, transform(30, 40));
        f.animation = first;
        canvas.show(0);
        ObjectGraphicsProxy* sharedItem = canvas.item(shared);
        QVERIFY(sharedItem && canvas.item(only));

        canvas.instance->setCurrentAnimation(second, KelvaneSettings::updateStamp());
        // Compares pointers: the item must be the same object, not an equal new one, as whatever
        // holds on to it would otherwise be left with a deleted item.
        QCOMPARE(canvas.item(shared), sharedItem);
        QVERIFY(!canvas.item(only));
        QCOMPARE(sharedItem->pos(), QPointF(30, 40));

        canvas.instance->setCurrentAnimation(first, KelvaneSettings::updateStamp());
        QCOMPARE(canvas.item(shared), sharedItem);
        QVERIFY(canvas.item(only));
        QCOMPARE(canvas.item(only)->pos(), QPointF(20, 0));
    }

    // A file may give one object two timelines: the object still gets one item, and the
    // item made for the second row is not kept.
    void objectWithTwoTimelinesGetsOneItem()
    {
        SceneCanvas canvas;
        ModelFixture& f = canvas.fixture;
        Object* sprite = f.addObject("sprite", SpriteObjectType);
        Object* other = f.addObject("other", SpriteObjectType);
        MainlineKey* key = f.addMainlineKey(0);
        f.addRef(key, sprite);
        f.addRef(key, other);
        f.addKey(sprite, 0, transform(10, 0));
        // Adds a second row without keys for the same object, ahead of the first key of "other".
        // The count must stay 2, and "other" must still be posed from its own row after the
        // doubled one.
        f.animation->appendTimeline(new Timeline(sprite->id()), -1, true);
        f.addKey(other, 0, transform(20, 5));
        canvas.show(0);
        QCOMPARE(canvas.instance->timelineProxyCount(), 2);
        QVERIFY(canvas.item(sprite));
        QCOMPARE(canvas.item(other)->pos(), QPointF(20, 5));
    }

    // Stacking is split into bands. The shown pose starts at 1000000, and each onion skin gets a
    // band of 500 from 0 upwards, so the copies lie below the shown sprites.
    void zBands()
    {
        SceneCanvas canvas;
        ModelFixture& f = canvas.fixture;
        Object* bone = f.addObject("bone", BoneObjectType);
        QVector<Object*> sprites;
        for (int t : {0, 200, 400, 600}) {
            MainlineKey* key = f.addMainlineKey(t);
            f.addRef(key, bone);
            for (const char* name : {"a", "b", "c"}) {
                // The first round creates the sprites and later rounds find them again, so the
                // four mainline keys refer to the same three sprites, and the list holds them in
                // their z order.
                Object* sprite = f.entity->objectFromName(name);
                if (!sprite) {
                    sprite = f.addObject(name, SpriteObjectType);
                    sprites << sprite;
                }
                f.addRef(key, sprite, bone);
                f.addKey(sprite, t, transform(t, 0));
            }
            f.addKey(bone, t, transform(0, 0));
        }
        EntityInstance* instance = canvas.addInstance();
        // Around 400 these ranges reach from 100 to 700. That takes in the keys at 200 and 600 and
        // leaves out the one at 0, hence two onion skins below.
        instance->onionBefore = 300;
        instance->onionAfter = 300;
        canvas.poseAt(400, true);
        QCoreApplication::processEvents();

        for (int i = 0; i < sprites.size(); ++i)
            QCOMPARE(canvas.item(sprites[i])->zValue(), 1000000.0 + i);
        // The bone takes the last place of a band of 500, which keeps it above the sprites.
        QCOMPARE(canvas.item(bone)->zValue(), 1000000.0 + 499);

        QCOMPARE(instance->onionSkinCount(), 2);
        const int times[] = {200, 600};
        for (int o = 0; o < 2; ++o) {
            OnionSkinEntityInstance* onion = instance->onionSkin(o);
            QCOMPARE(onion->currentTime(false), times[o]);
            for (int i = 0; i < sprites.size(); ++i) {
                ObjectGraphicsProxy* copy = onion->timelineProxy(sprites[i]);
                // The copies for 200 get z values 0 to 2 and those for 600 get 500 to 502.
                QCOMPARE(copy->zValue(), 500.0 * o + i);
                QVERIFY(qAbs(copy->spriteAlpha() - 0.2) < 1e-9);
                // A copy stands where the sprite is at the copy's own time, not at the shown time
                // of 400.
                QCOMPARE(copy->pos(), QPointF(times[o], 0));
                QVERIFY(copy->isOnion());
            }
            // Bones are left out of onion skins, though their items exist there.
            QVERIFY(!onion->timelineProxy(bone)->isVisible());
        }

        // Both ranges 0: every onion skin goes.
        instance->onionBefore = 0;
        instance->onionAfter = 0;
        canvas.poseAt(200, true);
        QCOMPARE(instance->onionSkinCount(), 0);
    }

    // The onion work runs no events: a newer request made meanwhile waits for the pose to
    // end, and is then posed by the key in force, not the one the first pose started with
    // (deleted meanwhile here).
    void overlappingRequestLooksTheKeyUpAgain()
    {
        SceneCanvas canvas;
        ModelFixture& f = canvas.fixture;
        Object* sprite = f.addObject("sprite", SpriteObjectType);
        QVector<MainlineKey*> keys;
        for (int t : {0, 200, 400}) {
            keys << f.addMainlineKey(t);
            f.addRef(keys.last(), sprite);
            f.addKey(sprite, t, transform(t, 0));
        }
        EntityInstance* instance = canvas.addInstance();
        instance->onionBefore = 300;
        bool ran = false;
        // A zero timer fires as soon as an event loop runs, so it shows whether the pose below
        // lets events in.
        QTimer::singleShot(0, [&]() {
            ran = true;
            f.animation->deleteMainlineKey(keys.last(), true);
            // A stamp one second ahead makes this request newer than the pose before it.
            KelvaneSettings::lastUpdateTime = KelvaneSettings::lastUpdateTime.addMSecs(1000);
            instance->setCurrentTime(400, false, false, true, false, KelvaneSettings::lastUpdateTime);
        });
        canvas.poseAt(400, true);
        // Checked before anything else can run events: the pose has come back without letting the
        // timer fire.
        QVERIFY(!ran);
        QTRY_VERIFY(ran);
        // The time asked for stays 400 although the mainline key there is gone; just the key that
        // poses it is another one.
        QCOMPARE(instance->currentTime(false), 400);
        // The key at 200 is in force now and holds the sprite there.
        QCOMPARE(canvas.item(sprite)->pos(), QPointF(200, 0));
        QVERIFY(canvas.item(sprite)->isVisible());
    }

    // A sound key plays when the time change crosses it, the shorter way round the loop.
    void soundKeysCrossed_data()
    {
        QTest::addColumn<int>("keyTime");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<bool>("quiet");
        QTest::addColumn<int>("playSound");
        QTest::addColumn<int>("plays");
        // Key, start and end time come first, then the quiet flag, the sound setting and the
        // expected number of plays.
        QTest::newRow("forward over the key") << 500 << 400 << 600 << false << 1 << 1;
        QTest::newRow("backward over the key") << 500 << 600 << 400 << false << 1 << 1;
        // A key at the start of the move does not play again; without that rule, stepping on from
        // a key would repeat its sound.
        QTest::newRow("leaving the key") << 500 << 500 << 600 << false << 1 << 0;
        QTest::newRow("onto the key, quiet") << 500 << 400 << 500 << true << 2 << 1;
        QTest::newRow("over the key, quiet") << 500 << 400 << 600 << true << 1 << 0;
        QTest::newRow("not moving") << 500 << 500 << 500 << false << 1 << 0;
        QTest::newRow("muted") << 500 << 400 << 600 << false << 0 << 0;
        // Going straight back from 990 to 6 would take 984, so the move counts as running forward
        // over the end, and the key at 3 lies on that way.
        QTest::newRow("forward across the end") << 3 << 990 << 6 << false << 1 << 1;
        QTest::newRow("forward across the end, late key") << 995 << 990 << 6 << false << 1 << 0;
        QTest::newRow("backward across the start") << 3 << 6 << 990 << false << 1 << 1;
        QTest::newRow("backward across the start, late key") << 995 << 6 << 990 << false << 1 << 0;
    }

    void soundKeysCrossed()
    {
        QFETCH(int, keyTime);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(bool, quiet);
        QFETCH(int, playSound);
        QFETCH(int, plays);
        // Has to exist before the sound is loaded, so that the object gets a fake player; the
        // unchecked cast below relies on it.
        FakeSoundPlayers players;
        SceneCanvas canvas;
        ModelFixture& f = canvas.fixture;
        Object* sound = f.addObject("beep", SoundObjectType);
        sound->loadSound(QStringLiteral("beep.wav"), false);
        auto* player = static_cast<FakeSoundPlayer*>(sound->soundPlayer());
        QVERIFY(player);
        f.addMainlineKey(0);
        // The key holds the volume as a fraction and the player takes it in percent, so 0.3
        // arrives as 30.
        f.addKey(sound, keyTime)->soundInfo().volume = 0.3;
        EntityInstance* instance = canvas.addInstance();
        canvas.poseAt(from);
        // The pose at the start time may already have touched the player. Both values are reset so
        // that what is read later comes from the move alone, and 100 stands for a volume that was
        // not set.
        player->plays = 0;
        player->volume = 100;

        const int saved = KelvaneSettings::playSound;
        KelvaneSettings::playSound = playSound;
        // Counting the canvas's stamp on makes the move newer than the pose before it.
        KelvaneSettings::lastUpdateTime = KelvaneSettings::updateStamp().addMSecs(++canvas.stamp);
        instance->setCurrentTime(to, false, quiet, false, false, KelvaneSettings::lastUpdateTime);
        // Restored before the first comparison, because a failing QCOMPARE leaves the function at
        // once and the setting would reach later tests.
        KelvaneSettings::playSound = saved;

        QCOMPARE(player->plays, plays);
        // The volume follows the key, also when muted; a key played where it lies stops there.
        const bool stoppedAtKey = keyTime == to && from != to && playSound != 0;
        // Over the key from 400 to 600 the volume becomes 30, muted or not. Landing on the key at
        // 500, or not moving, leaves the 100 set above.
        QCOMPARE(player->volume, stoppedAtKey || from == to ? 100 : 30);
    }

    // Dragging a name in the z list shows its new place without touching the key.
    void previewZ_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("row");
        QTest::addColumn<QVector<double>>("offsets");
        // Offsets are listed for a to f. Row 2 holds "c" at offset 2, so "f" is shown at 1, the
        // same as "b".
        QTest::newRow("down: just below the one at the row") << "f" << 2 << QVector<double>{0, 1, 2, 3, 4, 1};
        // Row 5 holds "f" at offset 5, and "c" is shown at that same value; the others keep
        // theirs.
        QTest::newRow("up: level with the one at the row") << "c" << 5 << QVector<double>{0, 1, 5, 3, 4, 5};
        QTest::newRow("in place") << "a" << 0 << QVector<double>{0, 1, 2, 3, 4, 5};
        QTest::newRow("unknown name") << "x" << 1 << QVector<double>{0, 1, 2, 3, 4, 5};
    }

    void previewZ()
    {
        QFETCH(QString, name);
        QFETCH(int, row);
        QFETCH(QVector<double>, offsets);
        SceneCanvas canvas;
        ModelFixture& f = canvas.fixture;
        MainlineKey* key = f.addMainlineKey(0);
        QVector<Object*> sprites;
        for (const char* letter : {"a", "b", "c", "d", "e", "f"}) {
            sprites << f.addObject(letter, SpriteObjectType);
            f.addRef(key, sprites.last());
            f.addKey(sprites.last(), 0, transform(0, 0));
        }
        EntityInstance* instance = canvas.addInstance();
        canvas.poseAt(0);
        // Needs the pose before it, which gives the items the z values that the preview starts
        // from.
        instance->previewZ(name, row);
        for (int i = 0; i < sprites.size(); ++i) {
            QCOMPARE(canvas.item(sprites[i])->zValue(), 1000000.0 + offsets[i]);
            // The key must still list the sprites in their old order, because a preview is no
            // edit.
            QCOMPARE(key->zRef(i)->objectId(), sprites[i]->id());
        }
        // The next pose goes back to the key's own order.
        canvas.poseAt(0);
        for (int i = 0; i < sprites.size(); ++i)
            QCOMPARE(canvas.item(sprites[i])->zValue(), 1000000.0 + i);
    }

    // The sub-entity plays the very animation it is in. Followed blindly, each instance would make
    // another of the same kind, so no nested instance may appear, while the object's own item is
    // still shown.
    void subEntityCycleIsRefused()
    {
        SceneCanvas canvas;
        ModelFixture& f = canvas.fixture;
        Object* sub = f.addObject("self", SubEntityObjectType);
        MainlineKey* key = f.addMainlineKey(0);
        f.addRef(key, sub);
        TimelineKey* own = f.addKey(sub, 0, transform(5, 5));
        own->entityInfo().animationAddress() = f.animation->address();
        EntityInstance* instance = canvas.addInstance();
        canvas.poseAt(500);
        QCOMPARE(instance->subEntityCount(), 0);
        QVERIFY(canvas.item(sub)->isVisible());
    }

    // Every instance is posed once per time change, however deep it is nested: an
    // instance its item posed is not posed again by its owner.
    void nestedSubEntitiesArePosedOnce()
    {
        SceneCanvas canvas;
        nestAnimations(canvas.fixture, 6, 2);
        EntityInstance* instance = canvas.addInstance();
        canvas.poseAt(0);
        // Six levels of width 2 make 126 nested instances.
        QCOMPARE(nestedCount(instance), 2 + 4 + 8 + 16 + 32 + 64);
        int refreshed = 0;
        connect(&canvas.scene, &KelvaneCanvasScene::refreshedEntityInstance, this, [&refreshed]() { ++refreshed; });
        // The counter runs on over the poses of all instances, so the difference across one time
        // change is what counts.
        const quint64 before = EntityInstance::posesRun();
        // The newest request: nested poses, stamped now, are not overtaken by it.
        KelvaneSettings::lastUpdateTime = KelvaneSettings::updateStamp();
        instance->setCurrentTime(10, false, false, false, false, KelvaneSettings::lastUpdateTime);
        // 127 poses: the shown instance and its 126 nested ones. An instance posed both by its
        // item and by its owner would raise the number.
        QCOMPARE(EntityInstance::posesRun() - before, quint64(1 + nestedCount(instance)));
        // The panels hear of the shown instance's pose alone.
        QCOMPARE(refreshed, 1);
        // The innermost sprite composes every level's place.
        EntityInstance* inner = instance;
        // Index -1 takes the last sub-entity, the one at x = 10, until an instance has none left.
        while (inner->subEntityCount() > 0)
            inner = inner->subEntity(-1);
        ObjectGraphicsProxy* leaf = inner->timelineProxy(canvas.fixture.entity->objectFromName("leaf"));
        QVERIFY(leaf && leaf->isVisible());
        // Six steps of 10 and the leaf's own (1, 1) make (61, 1); y comes from the leaf alone.
        QCOMPARE(leaf->pos(), QPointF(6 * 10 + 1, 1));
    }

    // Nesting beyond a depth or a number of instances draws nothing deeper, and says so once.
    void nestingIsBounded_data()
    {
        QTest::addColumn<int>("levels");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("depth");
        // One instance per level, so both the count and the depth stop at 32 of the 40 levels.
        QTest::newRow("too deep") << 40 << 1 << 32 << 32;
        // Four levels of width 8 would need 8 + 64 + 512 + 4096 = 4680 instances. The count stops
        // at 2000, while the depth of 4 is still reached.
        QTest::newRow("too many") << 4 << 8 << 2000 << 4;
    }

    void nestingIsBounded()
    {
        QFETCH(int, levels);
        QFETCH(int, width);
        QFETCH(int, count);
        QFETCH(int, depth);
        SceneCanvas canvas;
        nestAnimations(canvas.fixture, levels, width);
        EntityInstance* instance = canvas.addInstance();
        canvas.poseAt(0);
        QCOMPARE(nestedCount(instance), count);
        QCOMPARE(nestedDepth(instance), depth);
        const QString said = QStringLiteral("Sub-entities nested too deep or too many: the deeper ones are not drawn");
        QCOMPARE(canvas.scene.statusTextItem()->text(), said);
        // Cleared so that a message repeated by the next pose would show up.
        canvas.scene.statusTextItem()->setText(QString());
        canvas.poseAt(10);
        QCOMPARE(nestedCount(instance), count);
        QCOMPARE(canvas.scene.statusTextItem()->text(), QString());
    }

    // A bone chain as deep as a file makes it is read and posed without recursing per bone.
    void deepBoneChain()
    {
        // A function that called itself for each bone would need 20000 nested calls, enough to
        // threaten the stack.
        const int bones = 20000;
        QString refs;
        QString timelines;
        // Writes the chain as animation XML: bone i names bone i - 1 as its parent, and bone 0 has
        // no parent attribute.
        for (int i = 0; i < bones; ++i) {
            const QString parent = i == 0 ? QString() : QStringLiteral(" parent=\"%1\"").arg(i - 1);
            refs += QStringLiteral("<bone_ref id=\"%1\"%2 timeline=\"%1\" key=\"0\"/>").arg(i).arg(parent);
            timelines += QStringLiteral("<timeline id=\"%1\" name=\"b%1\" object_type=\"bone\">"
                                        "<key id=\"0\"><bone x=\"1\"/></key></timeline>")
                             .arg(i);
        }
        SceneCanvas canvas;
        ModelFixture& f = canvas.fixture;
        Animation* chain = new Animation("chain", false);
        // Done before loading, so that the objects read from the timelines end up in this entity,
        // where the lookups below find them by name.
        f.entity->appendAnimation(chain);
        QXmlStreamReader reader(QStringLiteral("<animation name=\"chain\" length=\"1000\"><mainline><key id=\"0\">")
                                + refs + QStringLiteral("</key></mainline>") + timelines
                                + QStringLiteral("</animation>"));
        // Moves the reader onto the animation element, from which the load goes on.
        reader.readNextStartElement();
        QMap<QPair<int, int>, QPair<int, int>> files;
        chain->loadFromStream(&reader, files, QMap<int, int>());
        MainlineKey* key = chain->mainlineKey(0);
        QVERIFY(key);
        // Finds bones by name, as the ids in the text need not be the ids the loaded objects get.
        // Parents are compared through the same lookup.
        auto boneId = [&f](int i) { return f.entity->objectFromName(QStringLiteral("b%1").arg(i))->id(); };
        auto parentOf = [key, &boneId](int i) { return key->refFromId(boneId(i), -1)->parentId(); };
        // A parent id of -1 means that the bone has no parent.
        QCOMPARE(parentOf(0), -1);
        QCOMPARE(parentOf(1), boneId(0));
        QCOMPARE(parentOf(bones - 1), boneId(bones - 2));

        canvas.instance = canvas.scene.appendEntityInstance(new EntityInstance);
        // Names the chain directly, because the fixture's current animation is a different one.
        canvas.instance->setup(f.entity, chain, nullptr);
        canvas.poseAt(0);
        // Each bone lies one further along: the root at 1, the deepest at the count.
        const QString deepest = QStringLiteral("b%1").arg(bones - 1);
        ObjectGraphicsProxy* tip = canvas.instance->timelineProxy(f.entity->objectFromName(deepest));
        QVERIFY(tip);
        // Exact equality holds here since sums of whole numbers this small have no rounding in a
        // double.
        QCOMPARE(tip->currentInfo.x(), double(bones));
        QVERIFY(QLineF(tip->pos(), QPointF(bones, 0)).length() < 1e-6);
    }

    // An instance that goes deletes every item it made, its sub-entities' too, and
    // leaves none in the scene.
    void deletedInstanceTakesItsItems()
    {
        SceneCanvas canvas;
        ModelFixture& f = canvas.fixture;
        // One level of width 2: the outer animation shows two sub-entities, and each of them plays
        // an animation with one leaf.
        nestAnimations(f, 1, 2);
        MainlineKey* key = f.animation->mainlineKey(0);
        Object* parent = nullptr;
        for (int i = 0; i < 4; ++i) {
            Object* bone = f.addObject(QStringLiteral("bone %1").arg(i), BoneObjectType);
            // The first bone is a root, as parent is still null; each later one hangs on the bone
            // before it.
            f.addRef(key, bone, parent);
            f.addKey(bone, 0, transform(1, 0));
            parent = bone;
        }
        canvas.show(0);
        QCOMPARE(canvas.instance->timelineProxyCount(), 6);
        // The shown instance has six items, two sub-entities and four bones, and the two nested
        // instances add one leaf each.
        QCOMPARE(canvas.scene.objectProxies().size(), 8);
        delete canvas.instance;
        // Keeps the canvas from holding a pointer to the deleted instance.
        canvas.instance = nullptr;
        QVERIFY(canvas.scene.objectProxies().isEmpty());
    }

    void speedDrivenTimeWraps_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<double>("speed");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("expected");
        QTest::newRow("half speed") << 1000 << 0.5 << 0 << 100 << 50;
        // 280 + 100 * 0.5 = 330, which is 30 past the end of 300.
        QTest::newRow("wraps past the end") << 300 << 0.5 << 280 << 100 << 30;
        // Landing exactly on the length gives 300, not 0; wrapping begins beyond it.
        QTest::newRow("the length stays") << 300 << 1.0 << 200 << 100 << 300;
        // A length of 0 leaves no span to wrap in, so the time must settle at 0.
        QTest::newRow("zero length ends") << 0 << 1.0 << 0 << 100 << 0;
        // 10 - 40 = -30, which counts back from the end to 270.
        QTest::newRow("backward wraps") << 300 << -1.0 << 10 << 40 << 270;
    }

    void speedDrivenTimeWraps()
    {
        QFETCH(int, length);
        QFETCH(double, speed);
        QFETCH(int, start);
        QFETCH(int, step);
        QFETCH(int, expected);
        SceneCanvas canvas;
        ModelFixture& f = canvas.fixture;
        Animation* inner = new Animation("inner", false);
        inner->setLength(length);
        f.entity->appendAnimation(inner);
        Object* sub = f.addObject("sub", SubEntityObjectType);
        MainlineKey* key = f.addMainlineKey(0);
        f.addRef(key, sub);
        TimelineKey* own = f.addKey(sub, 0, transform(0, 0));
        own->entityInfo().animationAddress() = inner->address();
        // In this mode the inner time is moved on by elapsed time multiplied by the speed ratio.
        own->entityInfo().setRatioControlMethod(EntityInfo::Speed);
        own->entityInfo().setSpeedRatio(speed);
        EntityInstance* instance = canvas.addInstance();
        canvas.poseAt(0);
        // The nested instance is there because of the pose before, which read the key's animation
        // address.
        SubEntityInstance* played = instance->subEntity(canvas.item(sub), false);
        QVERIFY(played);
        // Puts the inner time at the row's start directly, so that the one step after it is
        // measured by itself.
        played->setCurrentTime(start, false, true);
        played->advanceTime(double(step));
        QCOMPARE(played->currentTime(false), expected);
    }
};

// The scene and its items need a GUI application, which the macro creates before it runs the
// tests.
QTEST_MAIN(TestEntityInstance)
#include "tst_entityinstance.moc"
