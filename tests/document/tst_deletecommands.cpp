/*
 * Deletes timeline keys, references, mainline keys, entities and animations through undo commands
 * and checks that undo brings them back with their ids, rows and links. Each test fills a
 * ModelFixture, notes ids before the delete, pushes the command and then goes back and forth on
 * the stack. Some tests change the model between undo and redo, to show how a command finds its
 * target again or what it does when the old name or time is taken. The last test is about
 * ownership: which side frees an animation that several commands hold.
 */
#include <QtTest>
#include <QUndoStack>

#include "document/commands/animation/deleteanimationcommand.h"
#include "document/commands/structure/deleteentitycommand.h"
#include "document/commands/keys/deletemainlinekeycommand.h"
#include "document/commands/refs/deleterefcommand.h"
#include "document/commands/keys/deletetimelinekeycommand.h"
#include "document/commands/animation/insertanimationcommand.h"
#include "document/commands/undomacroguard.h"
#include "model/animation.h"
#include "model/boneref.h"
#include "model/entity.h"
#include "model/mainlinekey.h"
#include "model/object.h"
#include "model/timeline.h"
#include "model/timelinekey.h"
#include "model/zorderref.h"
#include "support/modelfixture.h"

namespace {

// Brings the list to a plain QStringList, so that it can be compared with a literal one.
QStringList animationNames(Entity* entity)
{
    return QStringList(entity->animationNameList());
}

QStringList zOrder(MainlineKey* key)
{
    QStringList names;
    // Goes through the z references by row; bone references are kept apart and do not show up
    // here.
    for (int i = 0; i < key->zRefCount(); ++i)
        names << key->zRef(i)->name();
    return names;
}

}

class TestDeleteCommands : public QObject
{
    Q_OBJECT

private slots:
    // Linked keys go by their mainline key's id (their time may have moved), unlinked ones by time.
    void timelineKeyIsDeletedAndRestored()
    {
        QUndoStack stack;
        ModelFixture fixture(&stack);
        Object* sprite = fixture.addObject("sprite", SpriteObjectType);
        // Made before the timeline keys, so the key at 100 is linked to it, while the one at 300
        // has no mainline key to go with.
        MainlineKey* mainKey = fixture.addMainlineKey(100);
        TimelineKey* linked = fixture.addKey(sprite, 100, transform(1, 2, 30));
        TimelineKey* loose = fixture.addKey(sprite, 300, transform(3, 4));
        Timeline* timeline = fixture.timelineOf(sprite);
        // Noted now, because the pointer may not be used once the key is deleted.
        const int linkedId = linked->id();
        const int mainId = mainKey->id();

        stack.push(new DeleteTimelineKeyCommand(linked));
        stack.push(new DeleteTimelineKeyCommand(loose));
        QCOMPARE(timeline->keyCount(), 0);
        // Undo runs backwards: the loose key returns first, then the linked one, which must still
        // end up at row 0.
        stack.undo();
        stack.undo();
        QCOMPARE(timeline->keyCount(), 2);
        TimelineKey* restored = timeline->key(0);
        QCOMPARE(restored->id(), linkedId);
        QCOMPARE(restored->mainKeyId(), mainId);
        COMPARE_TRANSFORM(restored->displayInfo(), transform(1, 2, 30));
        QCOMPARE(timeline->key(1)->time(true), 300);

        // The mainline key moves; its timeline key is still the one deleted.
        mainKey->setCurrentTime(200, true, true);
        // The first redo is the delete of the linked key, so the one at 300 has to be what
        // remains.
        stack.redo();
        QCOMPARE(timeline->keyCount(), 1);
        QCOMPARE(timeline->key(0)->time(true), 300);
        stack.redo();
        QCOMPARE(timeline->keyCount(), 0);
    }

    void refComesBackAtItsRow()
    {
        QUndoStack stack;
        ModelFixture fixture(&stack);
        Object* bone = fixture.addObject("bone", BoneObjectType);
        Object* a = fixture.addObject("a", SpriteObjectType);
        Object* b = fixture.addObject("b", SpriteObjectType);
        Object* c = fixture.addObject("c", SpriteObjectType);
        MainlineKey* key = fixture.addMainlineKey(0);
        ObjectRef* boneRef = fixture.addRef(key, bone);
        fixture.addRef(key, a, bone);
        // Row 1 of the z order and one of two children of the bone, so both its row and its parent
        // have to be restored.
        ObjectRef* middle = fixture.addRef(key, b, bone);
        fixture.addRef(key, c);

        stack.push(new DeleteRefCommand(middle));
        QCOMPARE(zOrder(key), (QStringList{"a", "c"}));
        QCOMPARE(boneRef->boneChildCount(), 1);
        stack.undo();
        QCOMPARE(zOrder(key), (QStringList{"a", "b", "c"}));
        QCOMPARE(key->zRef(1)->parentBoneRef(), boneRef);
        QCOMPARE(boneRef->boneChildCount(), 2);

        // This time the parent goes while two sprites hang on it. The restored reference is read
        // from the key again, as the old pointer belongs to the deleted one.
        stack.push(new DeleteRefCommand(boneRef));
        QCOMPARE(key->boneRefCount(), 0);
        stack.undo();
        QCOMPARE(key->boneRefCount(), 1);
        QCOMPARE(key->boneRef(0)->name(), QStringLiteral("bone"));
        QCOMPARE(zOrder(key), (QStringList{"a", "b", "c"}));
    }

    void mainlineKeyComesBackWithIdTimeRefsAndLinks()
    {
        QUndoStack stack;
        ModelFixture fixture(&stack);
        Object* sprite = fixture.addObject("sprite", SpriteObjectType);
        // Puts the key under test at row 1 and leaves one mainline key after the delete.
        fixture.addMainlineKey(0);
        MainlineKey* key = fixture.addMainlineKey(500);
        fixture.addRef(key, sprite);
        TimelineKey* timelineKey = fixture.addKey(sprite, 500);
        const int id = key->id();

        stack.push(new DeleteMainlineKeyCommand(key));
        QCOMPARE(fixture.animation->mainlineKeyCount(), 1);
        stack.undo();
        MainlineKey* restored = fixture.animation->mainlineKey(1);
        QVERIFY(restored);
        QCOMPARE(restored->id(), id);
        QCOMPARE(restored->currentTime(), 500);
        QCOMPARE(restored->zRefCount(), 1);
        QCOMPARE(restored->zRef(0)->name(), QStringLiteral("sprite"));
        // The timeline key was not deleted with its mainline key, and its link must lead to the
        // restored one.
        QCOMPARE(timelineKey->mainKey(), restored);

        // Another key at that time: nothing comes back.
        stack.redo();
        // Takes the time 500 while the first key is deleted. The count of 2 is then the key at 0
        // and this one.
        fixture.addMainlineKey(500);
        stack.undo();
        QCOMPARE(fixture.animation->mainlineKeyCount(), 2);
        QVERIFY(!fixture.animation->mainlineKeyFromId(id));
    }

    void entityComesBackUnderAFreeName()
    {
        QUndoStack stack;
        ModelFixture fixture(&stack);
        fixture.entity->setName("hero");
        const int id = fixture.entity->id();
        Entity* other = new Entity;
        other->setName("villain");
        fixture.document.appendEntity(other, -1);

        stack.push(new DeleteEntityCommand(fixture.entity));
        QCOMPARE(fixture.document.entityCount(), 1);
        // Takes the name while its first owner is deleted, so undo has to give that one a new
        // name, numbered from 000; id and row stay the same.
        other->setName("hero");
        stack.undo();
        QCOMPARE(fixture.document.entityCount(), 2);
        QCOMPARE(fixture.document.entity(0)->id(), id);
        QCOMPARE(fixture.document.entity(0)->name(), QStringLiteral("hero_000"));
        QCOMPARE(fixture.document.entity(0)->animation(0)->name(), QStringLiteral("anim"));
        // Left done: the stack frees the entity it holds.
        stack.redo();
        QCOMPARE(fixture.document.entityCount(), 1);
    }

    void animationComesBackAtItsRow()
    {
        QUndoStack stack;
        ModelFixture fixture(&stack);
        fixture.entity->appendAnimation(new Animation("walk"));
        fixture.entity->appendAnimation(new Animation("run"));
        const int id = fixture.entity->animation(1)->id();

        stack.push(new DeleteAnimationCommand(fixture.entity->animation(1)));
        QCOMPARE(animationNames(fixture.entity), (QStringList{"anim", "run"}));
        stack.undo();
        QCOMPARE(animationNames(fixture.entity), (QStringList{"anim", "walk", "run"}));
        // The same id shows that the animation itself came back, not a new one of the same name.
        QCOMPARE(fixture.entity->animation(1)->id(), id);
        // Ends with the delete done, so the stack is destroyed while the animation is out of the
        // entity.
        stack.redo();
    }

    // A delete and an insert hold the same animation; neither frees it while
    // the other entity owns it, and it is freed once when no one does.
    void movedAnimationIsFreedOnce_data()
    {
        // undos counts the steps taken back before the stack is destroyed; deleteAgain adds a
        // second delete, this time from the target entity.
        QTest::addColumn<int>("undos");
        QTest::addColumn<bool>("deleteAgain");
        QTest::newRow("moved") << 0 << false;
        QTest::newRow("move undone") << 1 << false;
        QTest::newRow("moved, then deleted there") << 0 << true;
    }
    void movedAnimationIsFreedOnce()
    {
        QFETCH(int, undos);
        QFETCH(bool, deleteAgain);
        // On the heap, so that it can be destroyed before the model and the model checked
        // afterwards. From then on the fixture must not be used for anything that pushes.
        QUndoStack* stack = new QUndoStack;
        ModelFixture fixture(stack);
        Entity* target = new Entity;
        target->setName("target");
        fixture.document.appendEntity(target, -1);
        target->appendAnimation(new Animation("idle"));
        // This pointer is used through the whole test, as the commands pass on the same animation
        // and do not copy it.
        Animation* moved = fixture.entity->animation(0);

        {
            UndoMacroGuard step(stack, "move");
            stack->push(new DeleteAnimationCommand(moved));
            // Comes after the delete, so the animation has left its first entity before the second
            // takes it. The position -2 puts it last here, behind idle.
            stack->push(new InsertAnimationCommand(moved, target, -2));
        }
        QCOMPARE(animationNames(target), (QStringList{"idle", "anim"}));
        QCOMPARE(fixture.entity->animationCount(), 0);
        // One undo for both commands: the insert is taken back first, then the delete gives the
        // animation back.
        stack->undo();
        QCOMPARE(animationNames(target), QStringList{"idle"});
        QCOMPARE(animationNames(fixture.entity), QStringList{"anim"});
        stack->redo();
        QCOMPARE(animationNames(target), (QStringList{"idle", "anim"}));

        if (deleteAgain)
            stack->push(new DeleteAnimationCommand(moved));
        for (int i = 0; i < undos; ++i)
            stack->undo();
        // Frees the commands. An animation that an entity owns at this point must survive, one
        // that is in no entity must be freed once although several commands hold it.
        delete stack;
        // Moved leaves 2 - 0 = 2 animations in the target, move undone 2 - 1 = 1, and deleted
        // there 1, just idle.
        QCOMPARE(target->animationCount(), deleteAgain ? 1 : 2 - undos);
    }
};

QTEST_MAIN(TestDeleteCommands)
#include "tst_deletecommands.moc"
