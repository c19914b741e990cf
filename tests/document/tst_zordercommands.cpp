/*
 * Tests the commands that change z order, parents and key links one at a time, on small models
 * built in memory. Each test makes its own undo stack and fixture, pushes a command, which runs it
 * at once, and then checks the model again after undo and in some cases redo. The stack is
 * declared before the fixture that is given a pointer to it, so it is destroyed after it. Places
 * on the canvas come from unmappedInfo() and the stored ones from keyTransform(), and comparing
 * the two shows whether a change of parent was compensated.
 */
#include <QtTest>
#include <QUndoStack>

#include "document/commands/keys/assignchildkeytomainlinekeycommand.h"
#include "document/commands/refs/changeparentingcommand.h"
#include "document/commands/refs/changezordercommand.h"
#include "document/commands/refs/overwritezordercommand.h"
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

// Names from z index 0 upwards, so the last one is on top.
QStringList zOrder(MainlineKey* key)
{
    QStringList names;
    for (int i = 0; i < key->zRefCount(); ++i)
        names << key->zRef(i)->name();
    return names;
}

// The transform as stored in the object's key, relative to its parent; for a root it equals the
// place on the canvas. The object must have a key at that time, as the result is not tested for
// null.
DisplayInfo keyTransform(ModelFixture& fixture, Object* object, int time)
{
    return fixture.timelineOf(object)->actualKeyFromTime(time, true, true)->displayInfo();
}

}

class TestZOrderCommands : public QObject
{
    Q_OBJECT

private slots:
    void moveToTopAndBack()
    {
        QUndoStack stack;
        ModelFixture fixture(&stack);
        MainlineKey* key = fixture.addMainlineKey(0);
        for (const char* name : {"a", "b", "c"})
            fixture.addRef(key, fixture.addObject(name, SpriteObjectType));

        // Index 10 is past the end of three references and counts as the last place: a goes from 0
        // to the top. Undo has to put it back at 0 even though it never stood at 10.
        stack.push(new ChangeZOrderCommand(*key, 0, 10));
        QCOMPARE(zOrder(key), (QStringList{"b", "c", "a"}));
        stack.undo();
        QCOMPARE(zOrder(key), (QStringList{"a", "b", "c"}));
        stack.redo();
        QCOMPARE(zOrder(key), (QStringList{"b", "c", "a"}));
    }

    void overwriteOrderAndUndoRestoresKeys()
    {
        QUndoStack stack;
        ModelFixture fixture(&stack);
        Object* a = fixture.addObject("a", SpriteObjectType);
        Object* b = fixture.addObject("b", SpriteObjectType);
        Object* c = fixture.addObject("c", SpriteObjectType);
        Object* d = fixture.addObject("d", SpriteObjectType);
        MainlineKey* source = fixture.addMainlineKey(0);
        // The order of the addRef calls is the z order: a, b, c here and c, d, a in the other key.
        for (Object* object : {a, b, c})
            fixture.addRef(source, object);
        MainlineKey* other = fixture.addMainlineKey(500);
        for (Object* object : {c, d, a})
            fixture.addRef(other, object);
        TimelineKey* linked = fixture.addKey(d, 500);
        const int otherId = other->id();

        stack.push(new OverwriteZOrderCommand(source));
        QCOMPARE(stack.text(0), QStringLiteral("z order copied from key 0 to all other keys"));
        // The shared objects a and c take the source's order, d, which the source lacks, follows
        // them, and b is not added to a key that didn't have it.
        QCOMPARE(zOrder(other), (QStringList{"a", "c", "d"}));
        QCOMPARE(zOrder(source), (QStringList{"a", "b", "c"}));

        // Undo restores more than the order.
        other->deleteRef(other->zRef(1), false, false);
        // The reference deleted above was c, at index 1 of a, c, d, so undo must bring back a
        // missing reference as well as the order. The key has to remain the same object with its
        // id and time, or the timeline key linked to it would lose its mainline key.
        stack.undo();
        QCOMPARE(zOrder(other), (QStringList{"c", "d", "a"}));
        QCOMPARE(other->id(), otherId);
        QCOMPARE(other->currentTime(), 500);
        QCOMPARE(linked->mainKey(), other);
    }

    // Making a bone the parent of its own parent or grandparent first makes
    // that descendant a root; undo reverses both steps. Every object keeps
    // its place on the canvas throughout.
    void parentUnderOwnDescendant_data()
    {
        QTest::addColumn<bool>("grandchild");
        // The flag picks the new parent of top: middle for false, low for true.
        QTest::newRow("child") << false;
        QTest::newRow("grandchild") << true;
    }
    void parentUnderOwnDescendant()
    {
        QFETCH(bool, grandchild);
        QUndoStack stack;
        ModelFixture fixture(&stack);
        Object* top = fixture.addObject("top", BoneObjectType);
        Object* middle = fixture.addObject("middle", BoneObjectType);
        Object* low = fixture.addObject("low", BoneObjectType);
        MainlineKey* key = fixture.addMainlineKey(0);
        ObjectRef* topRef = fixture.addRef(key, top);
        ObjectRef* middleRef = fixture.addRef(key, middle, top);
        ObjectRef* lowRef = fixture.addRef(key, low, middle);
        // With a turned top and an offset middle, the stored values of the lower two bones differ
        // from their places on the canvas, so a mapping left out would show.
        fixture.addKey(top, 0, transform(100, 50, 90));
        fixture.addKey(middle, 0, transform(20, 0, 30, 2, 2));
        fixture.addKey(low, 0, transform(10, 5, -45));
        // Both lists are taken before the push and run top, middle, low; the checks below index
        // them in that order.
        const QVector<DisplayInfo> world{topRef->unmappedInfo(), middleRef->unmappedInfo(), lowRef->unmappedInfo()};
        const QVector<DisplayInfo> local{keyTransform(fixture, top, 0), keyTransform(fixture, middle, 0),
                                         keyTransform(fixture, low, 0)};
        ObjectRef* newParent = grandchild ? lowRef : middleRef;
        const int newParentId = newParent->objectId();
        // Top's id in the child case, middle's in the grandchild case.
        const int formerParentId = newParent->parentId();

        // Top has no parent yet, hence the default DisplayInfo for the old one. The new parent's
        // place is read while it still hangs below top, and the last argument asks to keep places.
        stack.push(new ChangeParentingCommand(*key, nullptr, topRef, newParent, DisplayInfo(),
                                              newParent->unmappedInfo(), true));
        // A parent id of -1 means a root. Were the descendant not freed first, top and its new
        // parent would be above each other in a loop.
        QCOMPARE(newParent->parentId(), -1);
        QCOMPARE(topRef->parentId(), newParentId);
        QVERIFY(newParent->isBoneAncestorOf(topRef));
        COMPARE_TRANSFORM(topRef->unmappedInfo(), world.at(0));
        // Low is at index 2 of the saved places and middle at 1.
        COMPARE_TRANSFORM(newParent->unmappedInfo(), world.at(grandchild ? 2 : 1));

        stack.undo();
        QCOMPARE(topRef->parentId(), -1);
        QCOMPARE(middleRef->parentId(), top->id());
        QCOMPARE(lowRef->parentId(), middle->id());
        QCOMPARE(newParent->parentId(), formerParentId);
        // Parent ids and child lists record the same links from both ends, so undo has to restore
        // both.
        QCOMPARE(topRef->boneChildren(), (QVector<ObjectRef::ChildId>{{middle->id(), -1}}));
        QCOMPARE(middleRef->boneChildren(), (QVector<ObjectRef::ChildId>{{low->id(), -1}}));
        QVERIFY(lowRef->boneChildren().isEmpty());
        // The stored transforms are compared too, as undo must give back the original key values
        // and not just matching places.
        COMPARE_TRANSFORM(keyTransform(fixture, top, 0), local.at(0));
        COMPARE_TRANSFORM(keyTransform(fixture, middle, 0), local.at(1));
        COMPARE_TRANSFORM(keyTransform(fixture, low, 0), local.at(2));

        stack.redo();
        QCOMPARE(topRef->parentId(), newParentId);
        QCOMPARE(newParent->parentId(), -1);
    }

    void makeRootAndBack()
    {
        QUndoStack stack;
        ModelFixture fixture(&stack);
        Object* bone = fixture.addObject("bone", BoneObjectType);
        Object* sprite = fixture.addObject("sprite", SpriteObjectType);
        MainlineKey* key = fixture.addMainlineKey(0);
        ObjectRef* boneRef = fixture.addRef(key, bone);
        ObjectRef* spriteRef = fixture.addRef(key, sprite, bone);
        fixture.addKey(bone, 0, transform(100, 0, 90));
        fixture.addKey(sprite, 0, transform(10, 0));
        const DisplayInfo world = spriteRef->unmappedInfo();

        // This constructor takes no new parent, which makes the reference a root; the bone's place
        // is passed so that the sprite's can be worked out.
        stack.push(new ChangeParentingCommand(*key, nullptr, spriteRef, boneRef->unmappedInfo(), true));
        QCOMPARE(spriteRef->parentId(), -1);
        QVERIFY(boneRef->boneChildren().isEmpty());
        // Without a parent the stored transform has to be the former place on the canvas. Undo
        // brings back the relative 10, 0.
        COMPARE_TRANSFORM(keyTransform(fixture, sprite, 0), world);
        stack.undo();
        QCOMPARE(spriteRef->parentId(), bone->id());
        COMPARE_TRANSFORM(keyTransform(fixture, sprite, 0), transform(10, 0));
    }

    void assignChildKey()
    {
        QUndoStack stack;
        ModelFixture fixture(&stack);
        Object* sprite = fixture.addObject("sprite", SpriteObjectType);
        MainlineKey* first = fixture.addMainlineKey(0);
        MainlineKey* second = fixture.addMainlineKey(400);
        TimelineKey* linked = fixture.addKey(sprite, 0);
        // No mainline key stands at 200, so this key starts without one, while the key at 0
        // belongs to the first.
        TimelineKey* loose = fixture.addKey(sprite, 200);

        // A key without a mainline key is left as it is: no link is made and its time stays 200.
        stack.push(new AssignChildKeyToMainlineKeyCommand(loose, second));
        QVERIFY(!loose->mainKey());
        QCOMPARE(loose->time(true), 200);

        // A linked key takes over the time of its new mainline key, so it goes from 0 to 400. The
        // single undo below reverses this command and not the one before it.
        stack.push(new AssignChildKeyToMainlineKeyCommand(linked, second));
        QCOMPARE(linked->mainKey(), second);
        QCOMPARE(linked->time(true), 400);
        stack.undo();
        QCOMPARE(linked->mainKey(), first);
        QCOMPARE(linked->time(true), 0);
    }
};

QTEST_MAIN(TestZOrderCommands)
#include "tst_zordercommands.moc"
