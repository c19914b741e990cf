/*
 * Checks cloning, Ctrl-dragging, deleting, hiding and locking of objects on the canvas scene. A
 * test fills an EditCanvas, shows it, selects items and calls the scene, then reads the outcome
 * from the model, the undo step texts and the selection. Where undo or cancelling must restore the
 * project, its saved bytes are taken beforehand and compared afterwards. Deletions run as a
 * LongJob, so the tests let the event loop run until the job has ended before they look at the
 * result.
 */
#include <QtTest>

#include "document/longjob.h"
#include "canvas/entityinstance.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/objectgraphicsproxy.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/mainlinekey.h"
#include "model/object.h"
#include "model/objectref.h"
#include "model/timeline.h"
#include "model/zorderref.h"
#include "support/editcanvas.h"

namespace {

QStringList selectedNames(KelvaneCanvasScene* scene)
{
    QStringList names;
    for (ObjectGraphicsProxy* item : scene->timelineProxys(scene->selectedItems(), false))
        names << item->name();
    // The scene promises no order for its selected items, so the names are sorted to compare with
    // fixed lists.
    names.sort();
    return names;
}

// Names of the key's drawn references, first drawn first.
QStringList drawOrder(MainlineKey* key)
{
    QStringList names;
    for (int i = 0; i < key->zRefCount(); ++i)
        names << key->zRef(i)->name();
    // Left unsorted, unlike selectedNames: the order itself is what the tests compare.
    return names;
}

// Tells three cases apart: the parent's name, an empty string for a root, and "(no reference)"
// when the object, the key or the reference is missing. A test that expects an empty string thus
// also proves that the object is still in the frame.
QString parentName(EditCanvas& canvas, const QString& child, int time = 0)
{
    Object* object = canvas.fixture.entity->objectFromName(child);
    MainlineKey* key = canvas.fixture.animation->mainlineKeyFromTime(time, true);
    ObjectRef* ref = object && key ? key->refFromId(object->id(), -1) : nullptr;
    if (!ref)
        return QStringLiteral("(no reference)");
    Object* parent = ref->parentBoneObj();
    return parent ? parent->name() : QString();
}

}

class TestCanvasCloneDelete : public QObject
{
    Q_OBJECT

private slots:
    // Cloning a bone with its child: one step, the child's clone hangs from the bone's clone,
    // the clones are selected; undo gives back the project and the selection.
    void cloneBoneWithChild()
    {
        EditCanvas canvas;
        Object* bone = canvas.addBone(QStringLiteral("arm"), QPointF(0, 0));
        Object* hand = canvas.addSprite(QStringLiteral("hand"), QPointF(50, 0), bone);
        canvas.show();
        canvas.item(bone)->setSelected(true);
        canvas.item(hand)->setSelected(true);
        // Taken after the items are added and selected, so the comparison after the undo covers
        // just what cloning changed.
        const QByteArray before = canvas.saved();

        const QList<QGraphicsItem*> sources = canvas.scene()->cloneSelected();

        // The call returns the items that were cloned, here the bone and its child, and not the
        // clones.
        QCOMPARE(sources.size(), 2);
        QCOMPARE(canvas.steps(), QStringList{QStringLiteral("item(s) cloned")});
        QCOMPARE(parentName(canvas, QStringLiteral("hand_000")), QStringLiteral("arm_000"));
        // The empty name shows the bone's clone is a root like its source; it was not hung under
        // the original arm.
        QCOMPARE(parentName(canvas, QStringLiteral("arm_000")), QString());
        QCOMPARE(canvas.keyPos(canvas.fixture.entity->objectFromName(QStringLiteral("hand_000")), 0), QPointF(50, 0));
        QCOMPARE(selectedNames(canvas.scene()), (QStringList{QStringLiteral("arm_000"), QStringLiteral("hand_000")}));

        // One undo is enough, since the names, parents, keys and selection of both clones belong
        // to the single step checked above.
        canvas.stack.undo();
        QCOMPARE(canvas.saved(), before);
        QCOMPARE(selectedNames(canvas.scene()), (QStringList{QStringLiteral("arm"), QStringLiteral("hand")}));
    }

    // The clone of a child alone hangs from the same, uncloned bone.
    void cloneOfChildKeepsParent()
    {
        EditCanvas canvas;
        Object* bone = canvas.addBone(QStringLiteral("arm"), QPointF(0, 0));
        Object* hand = canvas.addSprite(QStringLiteral("hand"), QPointF(50, 0), bone);
        canvas.show();
        // The bone stays unselected, so there is no arm_000 for the clone to hang from.
        canvas.item(hand)->setSelected(true);
        canvas.scene()->cloneSelected();
        QCOMPARE(parentName(canvas, QStringLiteral("hand_000")), QStringLiteral("arm"));
    }

    // Clones are drawn above every object and keep their relative order.
    void clonesGoOnTopInOrder()
    {
        EditCanvas canvas;
        Object* a = canvas.addSprite(QStringLiteral("a"), QPointF(-100, 0));
        canvas.addSprite(QStringLiteral("b"), QPointF(0, 0));
        Object* c = canvas.addSprite(QStringLiteral("c"), QPointF(100, 0));
        canvas.show();
        // Selected in the reverse of the draw order. The clones must still come out as a_000,
        // c_000, which shows that their order follows the drawing and not the selection.
        canvas.item(c)->setSelected(true);
        canvas.item(a)->setSelected(true);
        canvas.scene()->cloneSelected();
        QCOMPARE(drawOrder(canvas.fixture.animation->mainlineKey(0)),
                 (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("a_000"),
                              QStringLiteral("c_000")}));
    }

    // A Ctrl-drag moves nothing for its first 5 units, then clones once; the source stays and
    // the clone follows the pointer.
    void controlDragClones()
    {
        EditCanvas canvas;
        Object* arm = canvas.addSprite(QStringLiteral("arm"), QPointF(0, 0));
        canvas.show();
        canvas.item(arm)->setSelected(true);

        // Off the centre: the transform box's pivot lies there.
        canvas.press(QPointF(10, 5), Qt::LeftButton, Qt::ControlModifier);
        // From the press at (10, 5) this is a step of (3, 4), exactly 5 units long, so the drag
        // has not started yet.
        canvas.move(QPointF(13, 9), Qt::LeftButton, Qt::ControlModifier);
        QCOMPARE(canvas.stack.count(), 0);
        QCOMPARE(canvas.item(arm)->scenePos(), QPointF(0, 0));
        // Now 10 units from the press, past the threshold, so the clone is made here.
        canvas.move(QPointF(20, 5), Qt::LeftButton, Qt::ControlModifier);
        QCOMPARE(canvas.steps(), QStringList{QStringLiteral("item(s) cloned")});
        canvas.move(QPointF(30, 15), Qt::LeftButton, Qt::ControlModifier);
        // A further move after the clone exists must neither clone again nor add another step.
        canvas.move(QPointF(50, 35), Qt::LeftButton, Qt::ControlModifier);
        canvas.release(QPointF(50, 35), Qt::LeftButton, Qt::ControlModifier);

        Object* clone = canvas.fixture.entity->objectFromName(QStringLiteral("arm_000"));
        QVERIFY(clone);
        // The moves after the cloning end up in one step, so the whole drag leaves two entries on
        // the stack.
        QCOMPARE(canvas.steps(), (QStringList{QStringLiteral("item(s) cloned"), QStringLiteral("arm_000 moved")}));
        QCOMPARE(canvas.keyPos(arm, 0), QPointF(0, 0));
        // The offset counts from the press: 50 - 10 = 40 and 35 - 5 = 30. Counting from (20, 5),
        // where the clone appeared, would give (30, 30).
        QCOMPARE(canvas.keyPos(clone, 0), QPointF(40, 30));
        QCOMPARE(selectedNames(canvas.scene()), QStringList{QStringLiteral("arm_000")});
    }

    // Deleting an object present in one frame only removes its key, timeline and object in
    // one step; undo brings all back.
    void deleteFromOneFrame()
    {
        EditCanvas canvas;
        Object* arm = canvas.addSprite(QStringLiteral("arm"), QPointF(0, 0));
        canvas.addSprite(QStringLiteral("leg"), QPointF(100, 0));
        canvas.show();
        canvas.item(arm)->setSelected(true);
        const QByteArray before = canvas.saved();

        canvas.scene()->deleteSelectedItems(nullptr);
        // The deletion is a job that goes on in the event loop; QTRY_VERIFY keeps that loop
        // running until no job is left or its timeout passes.
        QTRY_VERIFY(LongJob::running().isEmpty());

        QCOMPARE(canvas.steps(), QStringList{QStringLiteral("object(s) deleted")});
        // The frame at 0 was the sole user of arm, so the object leaves the entity along with its
        // key.
        QVERIFY(!canvas.fixture.entity->objectFromName(QStringLiteral("arm")));
        QVERIFY(canvas.fixture.entity->objectFromName(QStringLiteral("leg")));
        QCOMPARE(drawOrder(canvas.fixture.animation->mainlineKey(0)), QStringList{QStringLiteral("leg")});
        canvas.stack.undo();
        QCOMPARE(canvas.saved(), before);
    }

    // Deleting a bone leaves its children where they were on the canvas, as roots.
    void deletedBoneLeavesChildrenInPlace()
    {
        EditCanvas canvas;
        Object* bone = canvas.addBone(QStringLiteral("arm"), QPointF(100, 0));
        Object* hand = canvas.addSprite(QStringLiteral("hand"), QPointF(20, 0), bone);
        canvas.show();
        canvas.item(bone)->setSelected(true);
        canvas.scene()->deleteSelectedItems(nullptr);
        QTRY_VERIFY(LongJob::running().isEmpty());
        // Empty and not "(no reference)": hand is still in the frame and is now a root.
        QCOMPARE(parentName(canvas, QStringLiteral("hand")), QString());
        // The hand was keyed at (20, 0) relative to a bone at (100, 0). As a root it needs the
        // canvas position, 100 + 20 = 120.
        QCOMPARE(canvas.keyPos(hand, 0), QPointF(120, 0));
    }

    // "Delete From All Frames": one step over every mainline key; the time comes back.
    void deleteFromAllFrames()
    {
        EditCanvas canvas;
        Object* arm = canvas.addSprite(QStringLiteral("arm"), QPointF(0, 0));
        canvas.addSprite(QStringLiteral("leg"), QPointF(100, 0));
        // With the key at 0 this puts arm into three mainline keys, at x = 0, 30 and 60, so the
        // deletion has several frames to visit.
        for (int time : {300, 600}) {
            canvas.fixture.addRef(canvas.mainlineKey(time), arm);
            canvas.fixture.addKey(arm, time, transform(time / 10.0, 0));
        }
        // 450 lies between the keys at 300 and 600. If the job left the time at a key it had
        // worked on, the check of the current time would fail.
        canvas.show(450);
        canvas.item(arm)->setSelected(true);
        const QByteArray before = canvas.saved();

        canvas.scene()->deleteSelectedItemsFromAllFrames();
        QTRY_VERIFY(LongJob::running().isEmpty());

        QCOMPARE(canvas.steps(), QStringList{QStringLiteral("object(s) deleted from all frames")});
        QVERIFY(!canvas.fixture.entity->objectFromName(QStringLiteral("arm")));
        // Looks at the references of the remaining mainline keys as well, since removing the
        // object alone could leave some that point to nothing.
        for (int i = 0; i < canvas.fixture.animation->mainlineKeyCount(); ++i)
            QVERIFY(!drawOrder(canvas.fixture.animation->mainlineKey(i)).contains(QStringLiteral("arm")));
        QCOMPARE(canvas.instance->currentTime(false), 450);
        canvas.stack.undo();
        QCOMPARE(canvas.saved(), before);
    }

    // A deletion cancelled part way, from one frame or from all of them, takes its step back:
    // the project is as before, the undo stack holds nothing, the time comes back.
    void cancelledDeletionLeavesNoStep_data()
    {
        QTest::addColumn<bool>("allFrames");
        QTest::newRow("one frame") << false;
        QTest::newRow("all frames") << true;
    }
    void cancelledDeletionLeavesNoStep()
    {
        QFETCH(bool, allFrames);
        EditCanvas canvas;
        QVector<Object*> objects;
        // Three objects over three key times give the job enough work to be stopped in the middle.
        for (int i = 0; i < 3; ++i)
            objects << canvas.addSprite(QStringLiteral("o%1").arg(i), QPointF(50 * i, 0));
        for (int time : {300, 600}) {
            for (Object* object : objects) {
                canvas.fixture.addRef(canvas.mainlineKey(time), object);
                canvas.fixture.addKey(object, time, transform(time / 10.0, 0));
            }
        }
        // The one-frame row needs a time that has a key, 300; the other row stands between two
        // keys so that a time left behind would be noticed.
        canvas.show(allFrames ? 450 : 300);
        for (Object* object : objects)
            canvas.item(object)->setSelected(true);
        const QByteArray before = canvas.saved();

        if (allFrames)
            canvas.scene()->deleteSelectedItemsFromAllFrames();
        else
            canvas.scene()->deleteSelectedItems(nullptr);
        // The job has to be registered by the time the call returns. Nothing has run the event
        // loop since, so the spy and the connection below are in place before its progress is
        // awaited.
        QCOMPARE(LongJob::running().size(), 1);
        // A QPointer becomes null when the job is destroyed, so the lambda's copy does not keep a
        // stale address.
        QPointer<LongJob> job = LongJob::running().first();
        QSignalSpy ended(job.data(), &LongJob::ended);
        // Cancelled once the first slice has pushed its commands.
        connect(job.data(), &LongJob::progressed, job.data(), [job](int value, int maximum) {
            // Makes sure that the cancelling really falls part way: a job reporting its full count
            // at once would have nothing left to cancel.
            QVERIFY(value < maximum);
            if (value == 1)
                job->cancel();
        });
        QTRY_COMPARE(ended.size(), 1);
        // The signal's first argument carries the outcome, which tells a cancelled job from one
        // that ran to its end.
        QCOMPARE(ended.first().first().value<LongJob::Outcome>(), LongJob::Cancelled);
        // count() includes undone commands that could be redone, so 0 means the step was taken off
        // the stack and not merely undone.
        QCOMPARE(canvas.stack.count(), 0);
        QCOMPARE(canvas.saved(), before);
        QCOMPARE(canvas.instance->currentTime(false), allFrames ? 450 : 300);
        for (Object* object : objects)
            QVERIFY(canvas.fixture.entity->objectFromName(object->name()));
    }

    // Hiding acts on the right-clicked object when nothing is selected; showing all brings it
    // back. Neither is an undo step.
    void hideAndShow()
    {
        EditCanvas canvas;
        Object* arm = canvas.addSprite(QStringLiteral("arm"), QPointF(0, 0));
        canvas.show();
        // Stands in for a right click: with an empty selection the scene falls back to this id.
        canvas.scene()->rightClickedObjectId = arm->id();
        canvas.scene()->hideSelectedObjects();
        // The flag is kept on the canvas item and on the model object, and both have to follow.
        QVERIFY(canvas.item(arm)->hidden);
        QVERIFY(arm->isHidden());
        QVERIFY(canvas.scene()->selectedItems().isEmpty());
        // A hidden item gives up its selectable flag; showing the objects again has to restore it.
        QVERIFY(!(canvas.item(arm)->flags() & QGraphicsItem::ItemIsSelectable));
        canvas.scene()->setAllObjsVisible();
        QVERIFY(!canvas.item(arm)->hidden);
        QVERIFY(canvas.item(arm)->flags() & QGraphicsItem::ItemIsSelectable);

        // Locking is tried through the selection, the other way to name the objects. Selecting
        // works here because arm has just become selectable again.
        canvas.item(arm)->setSelected(true);
        canvas.scene()->lockSelectedObjects();
        QVERIFY(canvas.item(arm)->locked);
        canvas.scene()->setAllObjsUnlocked();
        QVERIFY(!canvas.item(arm)->locked);
        QCOMPARE(canvas.stack.count(), 0);
    }
};

QTEST_MAIN(TestCanvasCloneDelete)
#include "tst_canvasclonedelete.moc"
