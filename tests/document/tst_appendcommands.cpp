/*
 * Runs the document's append and insert commands through a QUndoStack and checks the model after
 * push, undo and redo. push() calls redo() at once, so the checks right after a push see the first
 * redo, and the later undo() and redo() calls repeat the cycle on the same command. Several cases
 * place a neighbour with the same time, name or id beside what the command adds, so an undo that
 * removed by position or lookup alone would take the wrong item. Others compare ids across a redo,
 * which has to bring back the same ids.
 */
#include <QtTest>
#include <QUndoStack>

#include "document/commands/structure/appendentitycommand.h"
#include "document/commands/keys/appendmainlinekeycommand.h"
#include "document/commands/structure/appendobjectastimelinecommand.h"
#include "document/commands/structure/appendobjectcommand.h"
#include "document/commands/refs/appendrefcommand.h"
#include "document/commands/keys/appendtimelinekeycommand.h"
#include "document/commands/keys/deletemainlinekeycommand.h"
#include "document/commands/animation/insertanimationcommand.h"
#include "model/animation.h"
#include "model/boneref.h"
#include "model/entity.h"
#include "model/mainlinekey.h"
#include "model/objectref.h"
#include "model/object.h"
#include "model/timeline.h"
#include "model/timelinekey.h"
#include "model/zorderref.h"
#include "support/modelfixture.h"

// QtTest runs the private slots as tests. A slot ending in _data fills the rows for the slot of
// the same name without that suffix, which then runs once per row.
class TestAppendCommands : public QObject
{
    Q_OBJECT

private slots:
    void timelineKeyUndoTakesOnlyItsOwnKey()
    {
        // Declared before the fixture, here and in the other tests: the fixture takes its address,
        // and locals are destroyed in reverse order, so the commands are freed after the model.
        QUndoStack stack;
        ModelFixture fixture(&stack);
        Object* sprite = fixture.addObject("sprite", SpriteObjectType);
        MainlineKey* mainKey = fixture.addMainlineKey(100);
        // Has the same time, 100, as the key pushed below, so the time alone cannot tell the undo
        // which of the two to remove.
        TimelineKey* existing = fixture.addKey(sprite, 100, transform(1, 1));
        Timeline* timeline = fixture.timelineOf(sprite);
        TimelineKey added(transform(2, 2), 100);

        stack.push(new AppendTimelineKeyCommand(added, timeline, false));
        QCOMPARE(timeline->keyCount(), 2);
        stack.undo();
        QCOMPARE(timeline->keyCount(), 1);
        // Compares pointers, not values: the key that was there first must itself survive.
        QCOMPARE(timeline->key(0), existing);
        stack.redo();
        // With both keys at time 100 the test does not rely on their order; the redone key is
        // whichever one is not existing.
        TimelineKey* redone = timeline->key(0) == existing ? timeline->key(1) : timeline->key(0);
        QCOMPARE(redone->id(), added.id());
        QCOMPARE(redone->mainKey(), mainKey);
        COMPARE_TRANSFORM(redone->displayInfo(), transform(2, 2));
    }

    void boneRefDropsChildrenThatMovedAway()
    {
        QUndoStack stack;
        ModelFixture fixture(&stack);
        Object* bone = fixture.addObject("bone", BoneObjectType);
        Object* other = fixture.addObject("other", BoneObjectType);
        Object* kept = fixture.addObject("kept", SpriteObjectType);
        Object* gone = fixture.addObject("gone", SpriteObjectType);
        MainlineKey* key = fixture.addMainlineKey(0);
        fixture.addRef(key, other);
        fixture.addRef(key, kept);
        fixture.addRef(key, gone, other);
        // Moves kept under bone before the command runs, while gone stays a child of other.
        key->refFromId(kept->id(), -1)->setParentIdValue(bone->id());
        BoneRef* ref = new BoneRef(fixture.timelineOf(bone));
        ref->appendBoneChild(kept->id(), -1);
        // The list now names both kept and gone, although gone's own reference has other as its
        // parent.
        ref->appendBoneChild(gone->id(), -1);

        stack.push(new AppendRefCommand(*key, nullptr, ref, 0));
        QCOMPARE(key->boneRef(-1), ref);
        // Only kept remains. The stale entry for gone is dropped, because a child listed here must
        // also name this bone as its parent.
        QCOMPARE(ref->boneChildren(), (QVector<ObjectRef::ChildId>{{kept->id(), -1}}));
        stack.undo();
        // The one bone reference left is the one for other, made by the fixture.
        QCOMPARE(key->boneRefCount(), 1);
        // The undone reference is detached from the key, so the key does not own it while the
        // command holds it.
        QVERIFY(!ref->parent());
        stack.redo();
        QCOMPARE(key->boneRef(-1), ref);
        // Left undone: the stack frees the reference the command holds.
        stack.undo();
    }

    void zRefUndoTakesItsOwnRef()
    {
        QUndoStack stack;
        ModelFixture fixture(&stack);
        Object* a = fixture.addObject("a", SpriteObjectType);
        Object* b = fixture.addObject("b", SpriteObjectType);
        MainlineKey* key = fixture.addMainlineKey(0);
        ObjectRef* first = fixture.addRef(key, a);
        ZRef* added = new ZRef(fixture.timelineOf(b));

        stack.push(new AppendRefCommand(*key, nullptr, added, 0));
        QCOMPARE(key->zRef(1), added);
        // Something else put on top after it stays.
        ZRef* later = new ZRef(fixture.timelineOf(a), 3);
        // The order is now first, added, later. An undo that took the last reference, or trusted a
        // count from the time of the push, could remove later instead of added.
        key->appendZRef(later, -1);
        stack.undo();
        QCOMPARE(key->zRefCount(), 2);
        QCOMPARE(key->zRef(0), first);
        QCOMPARE(key->zRef(1), later);
    }

    void objectUndoRemovesOnlyWhatRedoAdded()
    {
        QUndoStack stack;
        ModelFixture fixture(&stack);
        Object* existing = fixture.addObject("arm", SpriteObjectType);
        // Same name as the existing object but another type, so the append has a name clash to
        // deal with.
        Object definition("arm", BoneObjectType);

        stack.push(new AppendObjectCommand(&definition, fixture.entity, false));
        // The name is taken, so the push adds nothing, and the undo that follows has nothing to
        // remove. Removing by the name "arm" there would delete the sprite.
        QCOMPARE(fixture.entity->objectCount(), 1);
        stack.undo();
        QCOMPARE(fixture.entity->objectCount(), 1);
        QCOMPARE(fixture.entity->object(0), existing);

        Object leg("leg", BoneObjectType);
        // Pushing after an undo makes QUndoStack discard the undone "arm" command, so this one
        // takes its place at index 0.
        stack.push(new AppendObjectCommand(&leg, fixture.entity, false));
        const int id = fixture.entity->objectFromName("leg")->id();
        // The entity holds a separate object with an id of its own, not the definition passed in.
        QVERIFY(id != leg.id());
        stack.undo();
        QVERIFY(!fixture.entity->objectFromName("leg"));
        stack.redo();
        // The id must be the one from the first redo, or anything that refers to the object by id
        // would lose it.
        QCOMPARE(fixture.entity->objectFromName("leg")->id(), id);
    }

    void objectAsTimelineUndoRemovesOnlyWhatRedoAdded()
    {
        QUndoStack stack;
        ModelFixture fixture(&stack);
        Object* a = fixture.addObject("a", SpriteObjectType);
        Object* b = fixture.addObject("b", SpriteObjectType);
        // Gives a its timeline before the first push, so that command finds one already there and
        // adds none.
        Timeline* existing = fixture.timelineOf(a);

        stack.push(new AppendObjectAsTimelineCommand(fixture.animation, a, nullptr));
        stack.undo();
        QCOMPARE(fixture.animation->timelineCount(), 1);
        QCOMPARE(fixture.animation->timeline(0), existing);

        stack.push(new AppendObjectAsTimelineCommand(fixture.animation, b, nullptr));
        QCOMPARE(fixture.animation->timelineCount(), 2);
        QVERIFY(fixture.animation->timelineFromObjectId(b->id()));
        // A timeline appended after it stays when the command is undone.
        Object* c = fixture.addObject("c", SpriteObjectType);
        fixture.timelineOf(c);
        stack.undo();
        // The timelines of a and c remain. The one for b sat between them, so removing the last
        // timeline would have been wrong.
        QCOMPARE(fixture.animation->timelineCount(), 2);
        QVERIFY(!fixture.animation->timelineFromObjectId(b->id()));
        QVERIFY(fixture.animation->timelineFromObjectId(c->id()));
    }

    void mainlineKeyAtTime()
    {
        QUndoStack stack;
        ModelFixture fixture(&stack);
        Object* sprite = fixture.addObject("sprite", SpriteObjectType);

        // Nothing in force: an empty key.
        stack.push(new AppendMainlineKeyCommand(fixture.animation, 200));
        QCOMPARE(fixture.animation->mainlineKeyCount(), 1);
        MainlineKey* first = fixture.animation->mainlineKey(0);
        QCOMPARE(first->currentTime(), 200);
        QCOMPARE(first->refCount(), 0);
        const int firstId = first->id();
        // Gives the key at 200 a reference, so that the next key has something in force to take
        // over.
        fixture.addRef(first, sprite);

        stack.push(new AppendMainlineKeyCommand(fixture.animation, 600));
        MainlineKey* second = fixture.animation->mainlineKey(1);
        QCOMPARE(second->currentTime(), 600);
        // The key at 600 starts with the one reference in force from the key at 200, where the
        // first key had none to copy.
        QCOMPARE(second->zRefCount(), 1);
        QVERIFY(second->id() != firstId);
        const int secondId = second->id();
        // Only the key at 600 goes. The redo must then restore it with the id it had before.
        stack.undo();
        QCOMPARE(fixture.animation->mainlineKeyCount(), 1);
        stack.redo();
        QCOMPARE(fixture.animation->mainlineKey(1)->id(), secondId);

        // Refused at a taken time: the undo leaves the key that was there.
        stack.push(new AppendMainlineKeyCommand(fixture.animation, 600));
        stack.undo();
        QCOMPARE(fixture.animation->mainlineKeyCount(), 2);
        QCOMPARE(fixture.animation->mainlineKey(1)->id(), secondId);
    }

    // A key added where timeline keys were left by deleted mainline keys: its
    // references reach the key standing at its time, not a later one, and
    // undo leaves those keys as they were.
    void mainlineKeyOverLeftTimelineKeys_data()
    {
        // The rows give the mainline key times to delete and the time at which a key is then added
        // back.
        QTest::addColumn<QVector<int>>("deleted");
        QTest::addColumn<int>("time");
        QTest::newRow("one left") << QVector<int>{250} << 250;
        // Keys are left at 250 and 300 while the new one goes in at 250, so a reference that
        // reached the later key would show 300.
        QTest::newRow("two left, the first") << QVector<int>{250, 300} << 250;
        QTest::newRow("two left, the second") << QVector<int>{250, 300} << 300;
    }
    void mainlineKeyOverLeftTimelineKeys()
    {
        QFETCH(QVector<int>, deleted);
        QFETCH(int, time);
        QUndoStack stack;
        ModelFixture fixture(&stack);
        Object* sprite = fixture.addObject("sprite", SpriteObjectType);
        for (int at : {0, 250, 300, 500}) {
            fixture.addRef(fixture.addMainlineKey(at), sprite);
            // The transform carries the time as its first value, 250 giving transform(250, 0), so
            // a later comparison shows which key was reached.
            fixture.addKey(sprite, at, transform(at, 0));
        }
        for (int at : deleted)
            stack.push(new DeleteMainlineKeyCommand(fixture.animation->mainlineKeyFromTime(at, true)));
        // Taken after the deletions, so it already holds the timeline keys they left behind, and
        // the undo must restore exactly this state.
        const QByteArray before = fixture.saved();

        stack.push(new AppendMainlineKeyCommand(fixture.animation, time));
        MainlineKey* added = fixture.animation->mainlineKeyFromTime(time, true);
        QVERIFY(added);
        // Follows the new key's reference to the timeline key it shows, which must be the one
        // standing at the added time.
        TimelineKey* inForce = added->ref(0)->timelineKey(false, false, false);
        QVERIFY(inForce);
        QCOMPARE(inForce->time(true), time);
        COMPARE_TRANSFORM(inForce->displayInfo(), transform(time, 0));

        stack.undo();
        QCOMPARE(fixture.saved(), before);
        Timeline* timeline = fixture.timelineOf(sprite);
        for (int at : deleted) {
            TimelineKey* left = timeline->actualKeyFromTime(at, true, true);
            // The key left by the deletion is still there and again belongs to no mainline key, as
            // before the push.
            QVERIFY(left && !left->mainKey());
        }
        stack.redo();
        // Looked up afresh, since the pointer from before the undo may no longer be valid.
        MainlineKey* again = fixture.animation->mainlineKeyFromTime(time, true);
        QCOMPARE(again->ref(0)->timelineKey(false, false, false)->time(true), time);
    }

    void mainlineKeyCopy()
    {
        QUndoStack stack;
        ModelFixture fixture(&stack);
        MainlineKey* source = fixture.addMainlineKey(0);
        // A copy still at time 0, where source already stands.
        MainlineKey pasted(*source);

        // Refused at the source's own time; the undo must not take the source, which has the same id.
        stack.push(new AppendMainlineKeyCommand(fixture.animation, pasted, true));
        QCOMPARE(fixture.animation->mainlineKeyCount(), 1);
        stack.undo();
        QCOMPARE(fixture.animation->mainlineKeyCount(), 1);
        QCOMPARE(fixture.animation->mainlineKey(0), source);

        // Moves the copy to a free time, so the second push can succeed.
        pasted.setCurrentTime(300, true, false);
        stack.push(new AppendMainlineKeyCommand(fixture.animation, pasted, false));
        QCOMPARE(fixture.animation->mainlineKeyCount(), 2);
        QCOMPARE(fixture.animation->mainlineKey(1)->currentTime(), 300);
        // Both keys now stand in the same animation, so the added one needs a new id although it
        // was copied from source.
        QVERIFY(fixture.animation->mainlineKey(1)->id() != source->id());
    }

    void entityKeepsItsIdsOnEveryRedo_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("row");
        // The index is what the command is given, the row is where the entity must end up. With
        // one entity present, -1 and 7 both give row 1.
        QTest::newRow("at 0") << 0 << 0;
        QTest::newRow("at the end") << -1 << 1;
        QTest::newRow("out of range") << 7 << 1;
    }
    void entityKeepsItsIdsOnEveryRedo()
    {
        QFETCH(int, index);
        QFETCH(int, row);
        QUndoStack stack;
        ModelFixture fixture(&stack);
        fixture.entity->setName("hero");
        fixture.addObject("arm", SpriteObjectType);

        stack.push(new AppendEntityCommand(&fixture.document, *fixture.entity, "new entity created", index, false));
        QCOMPARE(stack.text(0), QStringLiteral("new entity created"));
        QCOMPARE(fixture.document.entityCount(), 2);
        Entity* added = fixture.document.entity(row);
        // The name "hero" is taken by the source entity, so the copy gets a numbered one.
        QCOMPARE(added->name(), QStringLiteral("hero_000"));
        QVERIFY(added->id() != fixture.entity->id());
        const int id = added->id();
        // The objects come along with the copy.
        QCOMPARE(added->object(0)->name(), QStringLiteral("arm"));
        stack.undo();
        QCOMPARE(fixture.document.entityCount(), 1);
        QCOMPARE(fixture.document.entity(0), fixture.entity);
        stack.redo();
        // Every redo must give the entity the id of the first one, not draw a new one.
        QCOMPARE(fixture.document.entity(row)->id(), id);
    }

    // Entity with animations a, b, c.
    void animationInsertAndMove_data()
    {
        QTest::addColumn<bool>("move");
        QTest::addColumn<int>("index");
        QTest::addColumn<QStringList>("order");
        // The index is the argument of the command and the order is the full list of names
        // expected after it.
        QTest::newRow("insert, -2 appends") << false << -2 << QStringList{"a", "b", "c", "new"};
        QTest::newRow("insert, -5 goes first") << false << -5 << QStringList{"new", "a", "b", "c"};
        QTest::newRow("insert, above the count appends") << false << 9 << QStringList{"a", "b", "c", "new"};
        QTest::newRow("insert in the middle") << false << 1 << QStringList{"a", "new", "b", "c"};
        QTest::newRow("move to the end") << true << -2 << QStringList{"b", "c", "a"};
        // Taking a out leaves two animations, so 3 lies past the end and a goes last.
        QTest::newRow("move past the end") << true << 3 << QStringList{"b", "c", "a"};
        QTest::newRow("move to its own row") << true << 0 << QStringList{"a", "b", "c"};
        // The index counts positions after the animation has been taken out: removing a leaves b,
        // c, and inserting at 1 gives b, a, c.
        QTest::newRow("move to the middle") << true << 1 << QStringList{"b", "a", "c"};
    }
    void animationInsertAndMove()
    {
        QFETCH(bool, move);
        QFETCH(int, index);
        QFETCH(QStringList, order);
        QUndoStack stack;
        ModelFixture fixture(&stack);
        fixture.animation->setName("a");
        fixture.entity->appendAnimation(new Animation("b"));
        fixture.entity->appendAnimation(new Animation("c"));
        // A move passes an animation the entity already holds; an insertion passes a new one that
        // nothing owns yet.
        Animation* animation = move ? fixture.animation : new Animation("new");

        stack.push(new InsertAnimationCommand(animation, fixture.entity, index));
        QCOMPARE(QStringList(fixture.entity->animationNameList()), order);
        // The text is the same for a move as for an insertion.
        QCOMPARE(stack.text(0), QStringLiteral("added animation \"%1\"").arg(animation->name()));
        stack.undo();
        // After a move, undo puts a back in its first row; after an insertion it takes the new
        // animation out.
        QCOMPARE(QStringList(fixture.entity->animationNameList()), (QStringList{"a", "b", "c"}));
        stack.redo();
        QCOMPARE(QStringList(fixture.entity->animationNameList()), order);
        // An insertion left undone is freed by the stack; one that stands is not.
        if (!move && index == 1)
            stack.undo();
    }
};

QTEST_MAIN(TestAppendCommands)
#include "tst_appendcommands.moc"
