/*
 * Deletes timelines from an animation by command and checks that undo restores the row, the keys
 * and the mainline key's reference, and that redo deletes again. The first test does so for a
 * timeline in the middle of three, with and without a mainline key. The second deletes timelines
 * that belong to no object, which undo cannot bring back.
 */
#include <QtTest>

#include <QUndoStack>

#include "document/commands/structure/deletetimelinecommand.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/mainlinekey.h"
#include "model/object.h"
#include "model/objectref.h"
#include "model/timeline.h"
#include "model/timelinekey.h"
#include "support/modelfixture.h"

class TestDeleteTimelineCommand : public QObject
{
    Q_OBJECT

private slots:
    // Undo brings back the timeline with its keys at the same row, and the
    // mainline key's reference to it.
    void deleteAndUndo_data()
    {
        QTest::addColumn<bool>("referenced");
        QTest::newRow("no mainline key") << false;
        QTest::newRow("one reference") << true;
    }
    void deleteAndUndo()
    {
        QFETCH(bool, referenced);
        QUndoStack stack;
        ModelFixture fixture(&stack);
        Object* first = fixture.addObject(QStringLiteral("first"), SpriteObjectType);
        Object* second = fixture.addObject(QStringLiteral("second"), BoneObjectType);
        Object* third = fixture.addObject(QStringLiteral("third"), SpriteObjectType);
        // Asked for in this order before references and keys are added, so that second gets row 1
        // with a neighbour on either side.
        for (Object* object : {first, second, third})
            fixture.timelineOf(object);
        // Has to exist before the keys are added, so that the key at 0 can be linked to it.
        MainlineKey* mainKey = referenced ? fixture.addMainlineKey(0) : nullptr;
        if (mainKey)
            fixture.addRef(mainKey, second);
        for (Object* object : {first, second, third})
            fixture.addKey(object, 0);
        // A second key at a time without a mainline key, so undo has to restore unlinked keys as
        // well.
        fixture.addKey(second, 300);

        stack.push(new DeleteTimelineCommand(fixture.animation->timeline(1)));
        QCOMPARE(fixture.animation->timelineCount(), 2);
        // The third timeline has moved up into the gap.
        QCOMPARE(fixture.animation->timeline(1)->objectId(), third->id());

        stack.undo();
        QCOMPARE(fixture.animation->timelineCount(), 3);
        // Read from the animation again; the reference below must lead to this timeline and not to
        // the deleted one.
        Timeline* restored = fixture.animation->timeline(1);
        QCOMPARE(restored->objectId(), second->id());
        QCOMPARE(restored->keyCount(), 2);
        QCOMPARE(restored->key(1)->time(true), 300);
        if (mainKey) {
            QCOMPARE(mainKey->refCount(), 1);
            QCOMPARE(mainKey->ref(0)->objectId(), second->id());
            QCOMPARE(mainKey->ref(0)->timeline(), restored);
            QCOMPARE(restored->key(0)->mainKey(), mainKey);
        }

        stack.redo();
        QCOMPARE(fixture.animation->timelineCount(), 2);
        QCOMPARE(fixture.animation->timelineFromObjectId(second->id()), nullptr);
    }

    // A damaged timeline without an object is deleted too, and the ones
    // after it move up.
    void timelineWithoutObject()
    {
        QUndoStack stack;
        ModelFixture fixture(&stack);
        Object* kept = fixture.addObject(QStringLiteral("kept"), SpriteObjectType);
        fixture.addKey(kept, 0);
        // Both go in at row 0, which pushes the timeline of kept down to row 2.
        fixture.animation->appendTimeline(new Timeline(), 0, true);
        fixture.animation->appendTimeline(new Timeline(), 0, true);
        QCOMPARE(fixture.animation->timelineCount(), 3);

        stack.push(new DeleteTimelineCommand(fixture.animation->timeline(0)));
        // Row 0 again: after the first delete the other timeline without an object has moved up
        // there.
        stack.push(new DeleteTimelineCommand(fixture.animation->timeline(0)));
        QCOMPARE(fixture.animation->timelineCount(), 1);
        QCOMPARE(fixture.animation->timeline(0)->objectId(), kept->id());
        // Nothing to restore a timeline without an object to.
        stack.undo();
        QCOMPARE(fixture.animation->timelineCount(), 1);
    }
};

QTEST_MAIN(TestDeleteTimelineCommand)
#include "tst_deletetimelinecommand.moc"
