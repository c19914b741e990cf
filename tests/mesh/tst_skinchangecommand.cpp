/*
 * Checks that undo commands swap a timeline key's mesh and status flag, and that they still find
 * their key after it was deleted and created anew. The test builds a document down to one key,
 * pushes two changes, walks them back and replays them.
 */
#include <QtTest>

#include "document/kelxdata.h"
#include "document/commands/payloads/timelinekeyskininfochangecommand.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/object.h"
#include "model/timeline.h"
#include "model/timelinekey.h"

namespace {

// Corners run round the square from (0, 0); the size tells one test mesh from another.
SkinInfo squareMesh(double size)
{
    return SkinInfo(QPolygonF({QPointF(0, 0), QPointF(size, 0), QPointF(size, size), QPointF(0, size)}), 2, 2);
}

}

class TestSkinChangeCommand : public QObject
{
    Q_OBJECT

private slots:
    void redoAndUndoSwapTheKeysMesh()
    {
        QUndoStack stack;
        KelxData document(&stack);
        Entity* entity = new Entity;
        document.appendEntity(entity, -1);
        Object* skin = new Object("arm", SkinObjectType);
        entity->appendObject(skin, -1, true);
        Animation* animation = new Animation("walk", true);
        entity->appendAnimation(animation);
        Timeline* timeline = animation->appendObjectAsTimeline(skin);
        TimelineKey* key = new TimelineKey;
        key->skinInfo() = squareMesh(10);
        key->setStatusFlag(true);
        timeline->appendTimelineKey(key, true, true);

        const SkinInfo before = key->skinInfo();
        const SkinInfo after = squareMesh(20);
        // Pushing runs redo() at once, so the key changes here already.
        stack.push(new TimelineKeySkinInfoChangeCommand(*key, after, true));
        stack.push(new TimelineKeySkinInfoChangeCommand(*key, squareMesh(30), false));
        // Two entries show that the changes to the same key were not merged.
        QCOMPARE(stack.count(), 2);
        QVERIFY(!key->statusFlag());

        stack.undo();
        QVERIFY(key->skinInfo() == after);
        stack.undo();
        QVERIFY(key->skinInfo() == before);
        QVERIFY(key->statusFlag());

        // A key deleted and re-created at the same place is found again; a missing one is left alone.
        delete key;
        // This redo meets no key and just moves the stack on, so the next one applies the mesh of
        // size 30 to the new key.
        stack.redo();
        TimelineKey* again = new TimelineKey;
        timeline->appendTimelineKey(again, true, true);
        stack.redo();
        QVERIFY(again->skinInfo() == squareMesh(30));
    }
};

QTEST_MAIN(TestSkinChangeCommand)
#include "tst_skinchangecommand.moc"
