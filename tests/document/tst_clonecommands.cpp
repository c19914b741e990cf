/*
 * Clones animations and entities through commands on an undo stack, then compares names, rows, ids
 * and key transforms of the copies, also after undo and redo. Each test hands a stack to a
 * ModelFixture, fills the fixture's entity and pushes the clone command, which does its work
 * during the push. The copies are then fetched by row, since pointers into the source do not lead
 * to them. The stack is declared before the fixture, so it is destroyed after the model its
 * commands worked on.
 */
#include <QtTest>
#include <QUndoStack>

#include "document/commands/animation/cloneanimationcommand.h"
#include "document/commands/structure/cloneentitycommand.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/mainlinekey.h"
#include "model/object.h"
#include "model/timeline.h"
#include "model/timelinekey.h"
#include "model/zorderref.h"
#include "support/modelfixture.h"

namespace {

// The transform of the object's key at a time in an animation.
DisplayInfo keyAt(Animation* animation, Object* object, int time)
{
    // Looked up by object id, since a copied animation has timelines of its own while the objects
    // keep their ids. A missing timeline or key gives a default DisplayInfo, so the caller
    // compares values instead of reading through null.
    Timeline* timeline = animation->timelineFromObjectId(object->id());
    TimelineKey* key = timeline ? timeline->actualKeyFromTime(time, true, true) : nullptr;
    return key ? key->displayInfo() : DisplayInfo();
}

}

class TestCloneCommands : public QObject
{
    Q_OBJECT

private slots:
    void simpleCloneGetsNextNumberAfterSource()
    {
        QUndoStack stack;
        ModelFixture fixture(&stack);
        fixture.animation->setName("run");
        // run_000 is taken and stands after the source, so the copy has to become run_001 and
        // still land at row 1, between the two.
        fixture.entity->appendAnimation(new Animation("run_000"));
        Object* sprite = fixture.addObject("sprite", SpriteObjectType);
        fixture.addRef(fixture.addMainlineKey(0), sprite);
        fixture.addKey(sprite, 0, transform(10, 20, 30));

        stack.push(new CloneAnimationCommand(fixture.animation));
        QCOMPARE(QStringList(fixture.entity->animationNameList()), (QStringList{"run", "run_001", "run_000"}));
        Animation* copy = fixture.entity->animation(1);
        QVERIFY(copy->id() != fixture.animation->id());
        // The copy lives in the same entity, so the same sprite finds its timeline there.
        COMPARE_TRANSFORM(keyAt(copy, sprite, 0), transform(10, 20, 30));
        stack.undo();
        QCOMPARE(QStringList(fixture.entity->animationNameList()), (QStringList{"run", "run_000"}));
    }

    void advancedCloneTurnsRootsOnce_data()
    {
        QTest::addColumn<double>("rotate");
        QTest::addColumn<int>("additional");
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("copies");
        // copies is additional + 1: 3 more make 4, 0 more make 1, and -1 makes none.
        QTest::newRow("four quarter turns") << 90.0 << 3 << 1.0 << 4;
        QTest::newRow("plain copies") << 0.0 << 1 << 1.0 << 2;
        QTest::newRow("scaled") << 0.0 << 0 << 2.0 << 1;
        QTest::newRow("no copy") << 90.0 << -1 << 1.0 << 0;
    }
    void advancedCloneTurnsRootsOnce()
    {
        QFETCH(double, rotate);
        QFETCH(int, additional);
        QFETCH(double, scale);
        QFETCH(int, copies);
        QUndoStack stack;
        ModelFixture fixture(&stack);
        Object* bone = fixture.addObject("bone", BoneObjectType);
        Object* hand = fixture.addObject("hand", SpriteObjectType);
        Object* mesh = fixture.addObject("mesh", SpriteObjectType);
        // Two key times, so that a turn applied to the first key alone would be noticed.
        for (int time : {0, 500}) {
            MainlineKey* key = fixture.addMainlineKey(time);
            fixture.addRef(key, bone);
            // The hand hangs on the bone and gets the turn through it, so its own key must be
            // unchanged in a copy.
            fixture.addRef(key, hand, bone);
            // Two references of one timeline: its key must be turned once, not twice.
            key->appendZRef(new ZRef(fixture.timelineOf(mesh), 0), -1);
            key->appendZRef(new ZRef(fixture.timelineOf(mesh), 1), -1);
            fixture.addKey(bone, time, transform(100, 0));
            fixture.addKey(hand, time, transform(5, 0, 10));
            fixture.addKey(mesh, time, transform(0, 50));
        }
        // Stands behind the source to show that the copies go in between; animation(-1) below
        // reads the last row.
        fixture.entity->appendAnimation(new Animation("after"));

        stack.push(new CloneAnimationCommand(fixture.animation, rotate, additional, scale, scale));
        QCOMPARE(fixture.entity->animationCount(), 2 + copies);
        for (int k = 1; k <= copies; ++k) {
            Animation* copy = fixture.entity->animation(k);
            // The angle grows with the copy, the scale does not: with 90 degrees copy 1 is turned
            // by 90 and copy 4 by 360. The turn is centred on 0, 0 and used like a parent's
            // transform, so a quarter turn puts (100, 0) on the y axis.
            const DisplayInfo turn(0, 0, k * rotate, scale, scale, 0, 0, 1, Qt::white, 200, 200);
            for (int time : {0, 500}) {
                COMPARE_TRANSFORM(keyAt(copy, bone, time), transform(100, 0).unmapFromParentInfo(turn));
                COMPARE_TRANSFORM(keyAt(copy, mesh, time), transform(0, 50).unmapFromParentInfo(turn));
                COMPARE_TRANSFORM(keyAt(copy, hand, time), transform(5, 0, 10));
            }
        }
        QCOMPARE(fixture.entity->animation(-1)->name(), QStringLiteral("after"));
        // The source itself must not be turned.
        COMPARE_TRANSFORM(keyAt(fixture.animation, bone, 0), transform(100, 0));
        stack.undo();
        QCOMPARE(QStringList(fixture.entity->animationNameList()), (QStringList{"anim", "after"}));
        stack.redo();
        QCOMPARE(fixture.entity->animationCount(), 2 + copies);
    }

    void entityCloneCountsOn()
    {
        QUndoStack stack;
        ModelFixture fixture(&stack);
        // Counting on carries over and keeps three digits: 009 becomes 010.
        fixture.entity->setName("hero_009");
        Object* arm = fixture.addObject("arm", SpriteObjectType);
        Entity* last = new Entity;
        last->setName("last");
        fixture.document.appendEntity(last, -1);

        stack.push(new CloneEntityCommand(fixture.entity));
        QCOMPARE(fixture.document.entityCount(), 3);
        Entity* copy = fixture.document.entity(1);
        QCOMPARE(copy->name(), QStringLiteral("hero_010"));
        QVERIFY(copy->id() != fixture.entity->id());
        // The copied entity gets a new id, but the object in it keeps the id it had in the source.
        QCOMPARE(copy->object(0)->id(), arm->id());
        QCOMPARE(copy->animation(0)->name(), QStringLiteral("anim"));
        stack.undo();
        QCOMPARE(fixture.document.entityCount(), 2);
        QCOMPARE(fixture.document.entity(1), last);
    }

    // A redo makes the copy again under its first id, so a later edit of the
    // copy finds it after undo and redo.
    void redoneCloneKeepsItsId_data()
    {
        QTest::addColumn<bool>("wholeEntity");
        QTest::newRow("animation") << false;
        QTest::newRow("entity") << true;
    }
    void redoneCloneKeepsItsId()
    {
        QFETCH(bool, wholeEntity);
        QUndoStack stack;
        ModelFixture fixture(&stack);
        // Fetched again at each call, because undo takes the copy away and a pointer kept from
        // before would be stale; null while there is no copy.
        const auto copy = [&]() -> Animation* {
            if (!wholeEntity)
                return fixture.entity->animation(1);
            Entity* copied = fixture.document.entity(1);
            return copied ? copied->animation(0) : nullptr;
        };
        // Reads through the copy without a null check, so call it only while the copy exists.
        const auto copyId = [&] { return wholeEntity ? fixture.document.entity(1)->id() : copy()->id(); };
        if (wholeEntity)
            stack.push(new CloneEntityCommand(fixture.entity));
        else
            stack.push(new CloneAnimationCommand(fixture.animation));
        const int id = copyId();
        // Pushes a second command, one that belongs to the copy rather than to the source.
        copy()->setExportBoxCommand(QRect(1, 2, 30, 40));
        QCOMPARE(stack.count(), 2);
        // The first undo takes back the export box, the second the clone. The redos run the other
        // way, so the clone must be back under its id before the box can be set on it.
        stack.undo();
        stack.undo();
        QVERIFY(!copy());
        stack.redo();
        stack.redo();
        QCOMPARE(copyId(), id);
        QCOMPARE(copy()->exportBox(), QRect(1, 2, 30, 40));
    }
};

QTEST_MAIN(TestCloneCommands)
#include "tst_clonecommands.moc"
