/*
 * Copies objects, keys and value lines from a posed canvas or a bare document into the document's
 * clipboard, then prepares the copied content for pasting into another entity. The clipboard is a
 * Copy, itself a document, holding the object definitions in its entity and the copied keys in the
 * animation "rel", with times counted from the earliest thing copied. Pasting first brings the ids
 * of those definitions in line with the target entity, then clones "rel" into a separate
 * animation. The canvas tests need an entity instance with one item per object, set up before
 * anything is copied.
 */
#include <QtTest>
#include <QUndoStack>

#include "canvas/entityinstance.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/objectgraphicsproxy.h"
#include "canvas/scenecopy.h"
#include "document/copy.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/kelvanesettings.h"
#include "model/mainlinekey.h"
#include "model/object.h"
#include "model/objectref.h"
#include "model/timeline.h"
#include "model/timelinekey.h"
#include "support/modelfixture.h"
#include "support/scenecanvas.h"

namespace {

// A document whose animation is posed on the main canvas, one item per object.
struct Canvas : SceneCanvas
{
    // The instance shows the fixture's animation while it is still empty; objects added later get
    // their items through addItem().
    Canvas()
    {
        instance = scene.appendEntityInstance(new EntityInstance);
        instance->setup(fixture.entity, fixture.animation, nullptr);
    }

    // The order matters: the object's timeline is requested first, then the animation is set again
    // under a new update stamp so that the instance takes in the change, and only then is the
    // object's item looked up.
    ObjectGraphicsProxy* addItem(Object* object)
    {
        fixture.timelineOf(object);
        instance->setCurrentAnimation(fixture.animation, KelvaneSettings::updateStamp());
        return instance->timelineProxy(object);
    }

    // Gives null if the document has no clipboard or one that is not a Copy.
    Copy* clipboard() { return dynamic_cast<Copy*>(fixture.document.clipboard); }
};

// Lists only the references marked for pasting; a key may hold others that were copied but not
// marked. The names are sorted, so the order of the references does not matter, and a null key
// gives an empty list.
QStringList copiedNames(MainlineKey* key)
{
    QStringList names;
    for (int r = 0; key && r < key->refCount(); ++r) {
        if (key->ref(r)->includeInPaste())
            names << key->ref(r)->name();
    }
    names.sort();
    return names;
}

// A null timeline gives an empty list, so a missing timeline fails the comparison instead of
// crashing the test.
QVector<int> keyTimes(Timeline* timeline)
{
    QVector<int> times;
    for (int k = 0; timeline && k < timeline->keyCount(); ++k)
        times << timeline->key(k)->time(true);
    return times;
}

}

class TestClipboard : public QObject
{
    Q_OBJECT

private slots:
    void everyDocumentButTheClipboardHasOne()
    {
        // A clipboard is a document too, so a document of this name gets no clipboard of its own;
        // otherwise each clipboard would need another. Copying from it must simply do nothing, and
        // its copy type is 0.
        KelxData clipboardItself(nullptr, QStringLiteral("clipboard"));
        QVERIFY(!clipboardItself.clipboard);
        QCOMPARE(clipboardItself.copyType(), 0);
        SceneCopy::copyKeys(&clipboardItself, {}, {}, {});

        // The name is compared with case: "Clipboard" is an ordinary document and does get a
        // clipboard, which in turn has none.
        KelxData capitalised(nullptr, QStringLiteral("Clipboard"));
        Copy* copy = dynamic_cast<Copy*>(capitalised.clipboard);
        QVERIFY(copy);
        QCOMPARE(copy->ownerDocument(), &capitalised);
        QVERIFY(!copy->clipboard);
        QCOMPARE(copy->copiedRelAnimation()->name(), QString("rel"));
        QCOMPARE(copy->copiedAbsAnimation()->name(), QString("abs"));
        QCOMPARE(copy->pasteReadySlot()->name(), QString("paste"));
    }

    // Five objects posed between keys; two are selected.
    void canvasCopyMarksTheSelectedReferences_data()
    {
        QTest::addColumn<bool>("selectedOnly");
        QTest::addColumn<QStringList>("copied");
        QTest::newRow("selected objects") << true << QStringList{"b", "d"};
        QTest::newRow("current frame") << false << QStringList{"a", "b", "c", "d", "e"};
    }

    void canvasCopyMarksTheSelectedReferences()
    {
        QFETCH(bool, selectedOnly);
        QFETCH(QStringList, copied);
        Canvas canvas;
        MainlineKey* key = canvas.fixture.addMainlineKey(200);
        QVector<Object*> objects;
        for (const char* name : {"a", "b", "c", "d", "e"}) {
            Object* object = canvas.fixture.addObject(name, SpriteObjectType);
            canvas.fixture.addRef(key, object);
            // The object is appended to the list only at the end of the loop, so size() is its
            // index here: x runs 0, 10, 20, 30, 40, and indexOf() times 10 finds the same values
            // below.
            canvas.fixture.addKey(object, 200, transform(objects.size() * 10, 0));
            ObjectGraphicsProxy* item = canvas.addItem(object);
            item->setSelected(object->name() == "b" || object->name() == "d");
            objects << object;
        }
        // The only key is at 200, so the pose at 300 lies on no key; the copy must still get a key
        // of its own, at time 0.
        canvas.instance->setCurrentTime(300);

        Copy* clipboard = canvas.clipboard();
        SceneCopy::copySceneFrame(clipboard, selectedOnly);
        // The second copy must replace the first and not add to it: the counts below are still one
        // main key and five references.
        SceneCopy::copySceneFrame(clipboard, selectedOnly);
        QCOMPARE(canvas.fixture.document.copyType(), 1);
        Animation* rel = clipboard->copiedRelAnimation();
        QCOMPARE(rel->mainlineKeyCount(), 1);
        MainlineKey* copiedKey = rel->mainlineKey(0);
        QCOMPARE(copiedKey->currentTime(), 0);
        // All five references are copied even when only two objects are selected. The selection
        // decides just which of them are marked for pasting, which is why b and d alone are listed
        // while the key holds five.
        QCOMPARE(copiedKey->refCount(), 5);
        QCOMPARE(copiedNames(copiedKey), copied);
        QCOMPARE(rel->timelineCount(), 5);
        QCOMPARE(clipboard->entity(-1)->objectCount(), 5);
        for (Object* object : objects) {
            Timeline* timeline = rel->timelineFromObjectId(object->id());
            QCOMPARE(keyTimes(timeline), QVector<int>{0});
            // The copied timeline key has to belong to the copied main key, not to the one in the
            // source animation.
            QCOMPARE(timeline->key(0)->mainKey(), copiedKey);
            COMPARE_TRANSFORM(timeline->key(0)->displayInfo(), transform(objects.indexOf(object) * 10, 0));
        }
        // The document is untouched.
        QCOMPARE(canvas.fixture.animation->mainlineKeyCount(), 1);
        QCOMPARE(key->currentTime(), 200);
    }

    void copiedKeysStartAtZero()
    {
        Canvas canvas;
        Object* arm = canvas.fixture.addObject("arm", SpriteObjectType);
        Object* leg = canvas.fixture.addObject("leg", SpriteObjectType);
        QVector<TimelineKey*> armKeys;
        for (int time : {0, 400, 700}) {
            MainlineKey* key = canvas.fixture.addMainlineKey(time);
            canvas.fixture.addRef(key, arm);
            canvas.fixture.addRef(key, leg);
            armKeys << canvas.fixture.addKey(arm, time, transform(time, 1));
        }
        // leg is referenced by all three main keys but has a timeline key only at 0, so nothing of
        // it is among the keys copied below.
        canvas.fixture.addKey(leg, 0);
        canvas.addItem(arm);
        canvas.addItem(leg);
        canvas.instance->setCurrentTime(100);

        // The keys at 400 and 700 are copied. The earliest becomes the start, so they land at 0
        // and 300, while their transforms keep the values they had at their old times.
        SceneCopy::copyKeys(&canvas.fixture.document, {}, {armKeys.at(1), armKeys.at(2)}, {});
        Animation* rel = canvas.clipboard()->copiedRelAnimation();
        QCOMPARE(rel->mainlineKeyCount(), 2);
        QCOMPARE(rel->mainlineKey(0)->currentTime(), 0);
        QCOMPARE(rel->mainlineKey(1)->currentTime(), 300);
        // Only arm is marked for pasting, as no key of leg was chosen, although the source main
        // keys refer to both.
        QCOMPARE(copiedNames(rel->mainlineKey(0)), QStringList{"arm"});
        QCOMPARE(copiedNames(rel->mainlineKey(1)), QStringList{"arm"});
        Timeline* copiedArm = rel->timelineFromObjectId(arm->id());
        QCOMPARE(keyTimes(copiedArm), (QVector<int>{0, 300}));
        COMPARE_TRANSFORM(copiedArm->key(1)->displayInfo(), transform(700, 1));
        // Copying keys at other times must leave the canvas at the time it was showing.
        QCOMPARE(canvas.instance->currentTime(false), 100);
    }

    void anEarlierValueKeySetsTheStart()
    {
        Canvas canvas;
        Object* arm = canvas.fixture.addObject("arm", SpriteObjectType);
        MainlineKey* key = canvas.fixture.addMainlineKey(400);
        canvas.fixture.addRef(key, arm);
        canvas.fixture.addKey(arm, 400);
        canvas.addItem(arm);
        ValueLineHolder lines;
        TagKey tag;
        tag.setTime(250, &lines);
        lines.setKey(LineId(VAR_TAG, -32000), &tag, 1000);

        // The tag at 250 is earlier than the main key at 400, so 250 becomes the start for both:
        // the main key lands at 150 and the tag at 0. Shifting each by its own start would lose
        // the gap between them.
        SceneCopy::copyKeys(&canvas.fixture.document, {key}, {}, {qMakePair(AddressWrapper(), lines)});
        Copy* clipboard = canvas.clipboard();
        QCOMPARE(clipboard->copiedRelAnimation()->mainlineKey(0)->currentTime(), 150);
        QCOMPARE(clipboard->copiedValueLines().value(0).second.earliestTime(), 0);
    }

    void withoutACanvasOnlyValueLinesAreKept()
    {
        // This fixture has no entity instance to pose, so the timeline key passed in is not copied
        // and no object definition reaches the clipboard. The value lines are stored with their
        // times unshifted: the tag stays at 250.
        ModelFixture fixture;
        Object* arm = fixture.addObject("arm", SpriteObjectType);
        fixture.addMainlineKey(400);
        TimelineKey* key = fixture.addKey(arm, 400);
        ValueLineHolder lines;
        TagKey tag;
        tag.setTime(250, &lines);
        lines.setKey(LineId(VAR_TAG, -32000), &tag, 1000);

        SceneCopy::copyKeys(&fixture.document, {}, {key}, {qMakePair(AddressWrapper(), lines)});
        Copy* clipboard = dynamic_cast<Copy*>(fixture.document.clipboard);
        QCOMPARE(clipboard->copiedValueLines().size(), 1);
        QCOMPARE(clipboard->copiedValueLines().value(0).second.earliestTime(), 250);
        QCOMPARE(clipboard->copiedRelAnimation()->timelineCount(), 0);
        QCOMPARE(clipboard->entity(-1)->objectCount(), 0);
    }

    // Renaming one definition at a time would let two of them share an id on the way.
    void pasteRenumbersAllIdsAtOnce()
    {
        ModelFixture target;
        Object* targetArm = target.addObject("arm", BoneObjectType);
        Object* targetLeg = target.addObject("leg", SpriteObjectType);
        Object* targetOther = target.addObject("other", SpriteObjectType);
        const int armId = targetArm->id();
        const int legId = targetLeg->id();

        Copy clipboard(&target.document);
        Entity* holder = clipboard.entity(-1);
        Animation* rel = clipboard.copiedRelAnimation();
        // The id is set before the object joins the holder entity and gets its timeline in "rel".
        // Timelines follow the order of these calls, so the indexes used below are 0 for arm, 1
        // for leg and 3 for tail.
        auto define = [&](const char* name, ObjectType type, int id) {
            Object* object = new Object(name, type);
            object->setId(id);
            holder->appendObject(object, -1, false);
            rel->appendObjectAsTimeline(object);
            return object;
        };
        // arm and leg swap ids; other takes the id that tail holds, so tail must move.
        Object* arm = define("arm", BoneObjectType, legId);
        Object* leg = define("leg", SpriteObjectType, armId);
        // The large offsets keep these ids away from the few in use, so other must be renumbered
        // to match the target, while stray matches no target object, clashes with nothing and
        // keeps its id.
        Object* other = define("other", SpriteObjectType, legId + 6000);
        Object* tail = define("tail", SpriteObjectType, targetOther->id());
        Object* stray = define("stray", SpriteObjectType, legId + 5000);

        MainlineKey* key = new MainlineKey;
        rel->appendMainlineKey(key, 0, true, true, true);
        key->appendRef(rel->timeline(0), -1);
        ObjectRef* legRef = key->appendRef(rel->timeline(1), -1);
        ObjectRef* tailRef = key->appendRef(rel->timeline(3), -1);
        // The references name their parent by id, here the one arm has before the paste.
        // Renumbering must rewrite these as well: left alone, that id would afterwards belong to
        // leg, making leg its own parent and tail a child of leg.
        legRef->setParentId(arm->id(), DisplayInfo(), DisplayInfo(), false, false, nullptr);
        tailRef->setParentId(arm->id(), DisplayInfo(), DisplayInfo(), false, false, nullptr);
        TimelineKey* legKey = new TimelineKey(DisplayInfo(), 0);
        rel->timeline(1)->appendTimelineKey(legKey, true, true);

        // The ids change in the clipboard's own definitions, so the checks on arm, leg and the
        // others read the same objects that were defined above.
        Animation* paste = clipboard.pasteReadyClone(target.entity);
        QVERIFY(paste);
        QCOMPARE(arm->id(), armId);
        QCOMPARE(leg->id(), legId);
        QCOMPARE(other->id(), targetOther->id());
        // tail has no partner in the target and loses its id to other, so it needs a free one that
        // none of the target's three objects uses.
        QVERIFY(tail->id() != armId && tail->id() != legId && tail->id() != targetOther->id());
        QCOMPARE(stray->id(), legId + 5000);
        QSet<int> ids;
        for (int i = 0; i < holder->objectCount(); ++i)
            ids.insert(holder->object(i)->id());
        QCOMPARE(ids.size(), holder->objectCount());

        // Both animations use the same object definitions, so "rel" must follow the new ids just
        // as the clone does; otherwise looking up a timeline or reference by id would fail in one
        // of them.
        for (Animation* animation : {rel, paste}) {
            for (Object* object : {arm, leg, other, tail, stray}) {
                Timeline* timeline = animation->timelineFromObjectId(object->id());
                QVERIFY2(timeline && timeline->object() == object, qPrintable(object->name()));
            }
            MainlineKey* copied = animation->mainlineKey(0);
            ObjectRef* copiedArm = copied->refFromId(arm->id(), -1);
            ObjectRef* copiedLeg = copied->refFromId(leg->id(), -1);
            ObjectRef* copiedTail = copied->refFromId(tail->id(), -1);
            QVERIFY(copiedArm && copiedLeg && copiedTail);
            QCOMPARE(copiedLeg->parentId(), armId);
            QCOMPARE(copiedTail->parentId(), armId);
            QCOMPARE(copiedArm->boneChildCount(), 2);
            // The bone keeps its children in the order their parents were set: leg, then tail.
            QCOMPARE(copiedArm->boneChild(0), copiedLeg);
            QCOMPARE(copiedArm->boneChild(1), copiedTail);
        }
        // The clone has main keys with new ids, and its timeline keys must point to those. A
        // pointer left on a key of "rel" would tie the pasted animation to the clipboard.
        QVERIFY(paste->mainlineKey(0)->id() != key->id());
        QCOMPARE(paste->timelineFromObjectId(leg->id())->key(0)->mainKey(), paste->mainlineKey(0));
        QCOMPARE(paste->mainlineKey(0)->appendFlag(), true);

        // The copy stays in "rel" for another paste.
        QVERIFY(clipboard.pasteReadyClone(target.entity));
        QCOMPARE(rel->mainlineKeyCount(), 1);
    }
};

QTEST_MAIN(TestClipboard)
#include "tst_clipboard.moc"
