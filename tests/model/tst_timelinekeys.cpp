/*
 * Tests timeline keys: their ids, copying, time, navigation, images and snapshots, and above all
 * the link to a mainline key. That link is kept on both sides, as a pointer in the timeline key
 * and as an entry in the mainline key's child list, and the tests check that linking, unlinking
 * and deleting keep the two in step. A key also has a stored time of its own, which can lag behind
 * the linked one and takes over once the link is gone. Addresses serve both to find keys again and
 * to probe whether an item is still alive.
 */
#include <QtTest>

#include "document/file.h"
#include "document/folder.h"
#include "model/animation.h"
#include "model/boneref.h"
#include "model/entity.h"
#include "model/mainlinekey.h"
#include "model/object.h"
#include "model/timeline.h"
#include "model/timelinekey.h"
#include "support/modelfixture.h"

namespace {

// A sprite under a bone, each with a key linked to the mainline keys at 0 and 500.
struct LinkedKeys : ModelFixture
{
    // These initialisers run in the order declared, after the ModelFixture base is ready and
    // before the constructor body, so the body can rely on both objects and both mainline keys.
    Object* bone = addObject("bone", BoneObjectType);
    Object* sprite = addObject("sprite", SpriteObjectType);
    MainlineKey* first = addMainlineKey(0);
    MainlineKey* second = addMainlineKey(500);
    TimelineKey* atFirst = nullptr;
    TimelineKey* atSecond = nullptr;

    LinkedKeys()
    {
        addRef(first, bone);
        addRef(first, sprite, bone);
        // At 500 the sprite has a ref without a parent and the bone has none, which gives the
        // parentRef test a null case.
        addRef(second, sprite);
        // addKey links a key to the mainline key at the same time. The first mainline key thus
        // ends up with two children, bone and sprite, and the second with one.
        addKey(bone, 0);
        atFirst = addKey(sprite, 0, transform(10, 20));
        atSecond = addKey(sprite, 500, transform(30, 40));
    }
};

// Whether the item an address was registered with still exists.
bool alive(const Address& probe)
{
    // Probes are built with an empty path, so nothing but the cached pointer can lead to the item,
    // and that pointer becomes null when the item is deleted.
    return probe.cachedNode() != nullptr;
}

}

class TestTimelineKeys : public QObject
{
    Q_OBJECT

private slots:
    void constructorsTakeFreshIdsAndCopiesKeepThem();
    void copiesStartUnlinkedAtTheLinkedTime();
    void assignmentKeepsTheTargetsLinkAndSnapshot();
    void meshAndSubEntityPayloadsFollowAssignment();
    void linkIsRecordedOnBothSides();
    void timeFollowsTheLinkedMainlineKey();
    void unlinkingAndLosingTheMainlineKey();
    void navigationWithAndWithoutTree();
    void deletedKeyLeavesItsListsAndItsAddressFindsTheNextOne();
    void defaultPivotFollowsTheImage();
    void emptyImageReference();
    void imageReferenceThroughCharacterMaps_data();
    void imageReferenceThroughCharacterMaps();
    void snapshotsAreOwnedAndReplaced();
};

void TestTimelineKeys::constructorsTakeFreshIdsAndCopiesKeepThem()
{
    TimelineKey plain;
    // time(false) asks for the linked time alone, while time(true) falls back to the stored one. A
    // fresh key has neither.
    QCOMPARE(plain.time(false), TimelineKey::NO_TIME);
    QCOMPARE(plain.time(true), TimelineKey::NO_TIME);
    QCOMPARE(plain.mainKeyId(), -1);
    // The counter holds the next id to be given out, so it stands one above the newest key.
    QCOMPARE(Animation::currentTimeKeyId, plain.id() + 1);

    EntityInfo subEntity;
    subEntity.setTimeRatio(0.25);
    const TweenInfo curve = TweenInfo::instantInfo();
    TimelineKey withEntity(subEntity, transform(5, 6), curve, 120);
    TimelineKey withTransform(transform(7, 8), 130);
    TimelineKey full(FileInfo(), transform(9, 10), curve, 140, subEntity, ValKey_DEPRECATED(), SkinInfo());
    QCOMPARE(withEntity.id(), plain.id() + 1);
    QCOMPARE(withTransform.id(), plain.id() + 2);
    QCOMPARE(full.id(), plain.id() + 3);

    QCOMPARE(withEntity.time(true), 120);
    // A time passed to a constructor is only the stored time: without a link, time(false) still
    // reports none.
    QCOMPARE(withEntity.time(false), TimelineKey::NO_TIME);
    QCOMPARE(withEntity.entityInfo().timeRatio(), 0.25);
    QVERIFY(withEntity.isInstant());
    COMPARE_TRANSFORM(withEntity.displayInfo(), transform(5, 6));
    QVERIFY(withTransform.isLinear());
    QCOMPARE(withTransform.storedTime(), 130);
    QCOMPARE(full.storedTime(), 140);
    QCOMPARE(full.entityInfo().timeRatio(), 0.25);
    QVERIFY(full.tweenInfo() == curve);

    // Copying must not use up ids. A copy therefore shares its id with the source, and an id alone
    // does not tell the two apart.
    const int next = Animation::currentTimeKeyId;
    TimelineKey copy(full);
    TimelineKey moved(full, 900);
    QCOMPARE(copy.id(), full.id());
    QCOMPARE(moved.id(), full.id());
    QCOMPARE(copy.storedTime(), 140);
    // The extra argument replaces the source's stored 140; the rest is copied.
    QCOMPARE(moved.storedTime(), 900);
    QCOMPARE(Animation::currentTimeKeyId, next);
}

void TestTimelineKeys::copiesStartUnlinkedAtTheLinkedTime()
{
    LinkedKeys f;
    // With false as last argument the linked key keeps its stored 500, so the 600 found in the
    // copy can only come from the link.
    f.second->setCurrentTime(600, true, false);
    f.atSecond->soundInfo().volume = 0.25;

    TimelineKey copy(*f.atSecond);
    QCOMPARE(copy.mainKey(), nullptr);
    QCOMPARE(copy.parentTimeline(), nullptr);
    QCOMPARE(copy.id(), f.atSecond->id());
    QCOMPARE(copy.time(true), 600);
    QCOMPARE(copy.soundInfo().volume, 0.25);
    COMPARE_TRANSFORM(copy.displayInfo(), transform(30, 40));
    // The copy is not entered in the mainline key's child list; just the original counts.
    QCOMPARE(f.second->childTimeKeyCount(), 1);
}

void TestTimelineKeys::assignmentKeepsTheTargetsLinkAndSnapshot()
{
    LinkedKeys f;
    TimelineKey sound;
    sound.soundInfo().volume = 0.5;
    sound.setStoredTime(777);
    TimelineKey* snapshot = new TimelineKey;
    // The key takes ownership of the snapshot, so the test does not delete it.
    f.atFirst->dynamicSave().setSave(snapshot);

    *f.atFirst = sound;
    QCOMPARE(f.atFirst->soundInfo().volume, 0.5);
    QCOMPARE(f.atFirst->id(), sound.id());
    // Payload, id and stored time come from the source, while link and snapshot stay with the
    // target. As the link has priority, time(true) gives 0 and not 777.
    QCOMPARE(f.atFirst->storedTime(), 777);
    QCOMPARE(f.atFirst->mainKey(), f.first);
    QCOMPARE(f.atFirst->time(true), 0);
    QCOMPARE(f.atFirst->dynamicSave().snapshot(), snapshot);

    // The other way round the source's link is not taken over.
    sound = *f.atSecond;
    QCOMPARE(sound.mainKey(), nullptr);
    QCOMPARE(sound.storedTime(), 500);
}

// Most keys carry no mesh and no sub-entity timing; assigning between such a
// key and one that does replaces both payloads either way.
void TestTimelineKeys::meshAndSubEntityPayloadsFollowAssignment()
{
    TimelineKey rich;
    rich.skinInfo() = SkinInfo(QPolygonF({QPointF(0, 0), QPointF(10, 0), QPointF(10, 10), QPointF(0, 10)}), 2, 2);
    rich.entityInfo().setTimeRatio(0.75);
    // qAsConst picks the const accessors, so the checks read the payloads without going through
    // the accessors meant for writing.
    QVERIFY(qAsConst(rich).skinInfo() != SkinInfo());

    TimelineKey plain;
    TimelineKey target(rich);
    QVERIFY(qAsConst(target).skinInfo() == qAsConst(rich).skinInfo());
    QCOMPARE(qAsConst(target).entityInfo().timeRatio(), 0.75);
    // Assigning a key without payloads must clear the target's old ones back to the defaults, not
    // leave them standing.
    target = plain;
    QVERIFY(qAsConst(target).skinInfo() == SkinInfo());
    QCOMPARE(qAsConst(target).entityInfo().timeRatio(), EntityInfo().timeRatio());

    plain = rich;
    QVERIFY(qAsConst(plain).skinInfo() == qAsConst(rich).skinInfo());
    QCOMPARE(qAsConst(plain).entityInfo().timeRatio(), 0.75);
}

void TestTimelineKeys::linkIsRecordedOnBothSides()
{
    LinkedKeys f;
    MainlineKey* third = f.addMainlineKey(800);
    TimelineKey* key = f.atFirst;
    // The two children are the keys of bone and sprite at time 0.
    QCOMPARE(f.first->childTimeKeyCount(), 2);

    // A key has one mainline key at a time, so linking it to another first takes it out of the old
    // child list; the counts go from 2 and 1 to 1 and 2.
    key->addLink(f.second);
    QCOMPARE(key->mainKey(), f.second);
    QCOMPARE(f.first->childTimeKeyCount(), 1);
    QVERIFY(f.first->childTimeKey(0) != key);
    QCOMPARE(f.second->childTimeKeyCount(), 2);
    // New children go to the end of the list, behind the key already linked at 500.
    QCOMPARE(f.second->childTimeKey(1), key);

    // Linking again, from either side, records nothing twice.
    key->addLink(f.second);
    f.second->addLink(key);
    QCOMPARE(f.second->childTimeKeyCount(), 2);

    // From the mainline side, and through addChildTimelineKey, which also sets the stored time.
    third->addLink(key);
    QCOMPARE(key->mainKey(), third);
    QCOMPARE(f.second->childTimeKeyCount(), 1);
    f.first->addChildTimelineKey(key);
    QCOMPARE(key->mainKeyId(), f.first->id());
    QCOMPARE(third->childTimeKeyCount(), 0);
    // The stored time becomes 0, that of the first mainline key.
    QCOMPARE(key->storedTime(), 0);

    // Null is ignored; any other item that is no mainline key unlinks the key.
    key->addLink(nullptr);
    QCOMPARE(key->mainKey(), f.first);
    // A timeline serves as the item of the wrong type. The old link is dropped on both sides,
    // which leaves the bone's key as the one child.
    key->addLink(f.timelineOf(f.sprite));
    QCOMPARE(key->mainKey(), nullptr);
    QCOMPARE(f.first->childTimeKeyCount(), 1);
}

void TestTimelineKeys::timeFollowsTheLinkedMainlineKey()
{
    LinkedKeys f;
    f.second->setCurrentTime(650, true, false);
    QCOMPARE(f.atSecond->storedTime(), 500);
    // timeConst reads the linked time and leaves the stored one at 500, whereas time() also writes
    // what it read to the stored time. The order of these checks matters, as a call to time()
    // placed earlier would hide the difference.
    QCOMPARE(f.atSecond->timeConst(false), 650);
    QCOMPARE(f.atSecond->storedTime(), 500);
    QCOMPARE(f.atSecond->time(false), 650);
    QCOMPARE(f.atSecond->storedTime(), 650);
}

void TestTimelineKeys::unlinkingAndLosingTheMainlineKey()
{
    LinkedKeys f;
    // Unlinking removes the entry in the child list as well; the stored time of 0 remains as the
    // fallback.
    f.atFirst->removeLink();
    QCOMPARE(f.atFirst->mainKey(), nullptr);
    QCOMPARE(f.first->childTimeKeyCount(), 1);
    QCOMPARE(f.atFirst->time(false), TimelineKey::NO_TIME);
    QCOMPARE(f.atFirst->time(true), 0);

    // The stored time is the last one read from the lost mainline key.
    f.second->setCurrentTime(550, true, false);
    QCOMPARE(f.atSecond->storedTime(), 500);
    // More than a check: this read moves the stored time from 500 to 550, the value that remains
    // after the deletion below.
    QCOMPARE(f.atSecond->time(true), 550);
    // Kept now because the mainline key no longer exists when its id is needed again.
    const int lostId = f.second->id();
    // Deleting a mainline key has to clear the pointer in its linked keys, or they would point to
    // freed memory.
    f.animation->deleteMainlineKey(f.second, false);
    QCOMPARE(f.atSecond->mainKey(), nullptr);
    QCOMPARE(f.atSecond->mainKeyId(), -1);
    QCOMPARE(f.atSecond->time(true), 550);
    QCOMPARE(f.atSecond->time(false), TimelineKey::NO_TIME);
    QCOMPARE(f.atSecond->ref(), nullptr);

    // A new mainline key with the old id at the old place is not taken for the lost one.
    MainlineKey* again = new MainlineKey;
    again->setId(lostId);
    f.animation->appendMainlineKey(again, 550, true, false, false);
    QCOMPARE(f.atSecond->mainKey(), nullptr);
    // The link returns only on request, and it is found through the stored time of 550.
    QCOMPARE(f.atSecond->addMainKeyLink(), again);
    QCOMPARE(again->childTimeKey(0), f.atSecond);
}

void TestTimelineKeys::navigationWithAndWithoutTree()
{
    TimelineKey loose;
    QCOMPARE(loose.parentTimeline(), nullptr);
    QCOMPARE(loose.parentAnimation(), nullptr);
    QCOMPARE(loose.object(), nullptr);
    QCOMPARE(loose.ref(), nullptr);
    QCOMPARE(loose.parentRef(), nullptr);
    QCOMPARE(loose.associatedMainlineKey(false), nullptr);
    QCOMPARE(loose.addMainKeyLink(), nullptr);
    // Outside a tree there is no path to describe, but the address still caches the key itself.
    QVERIFY(loose.address().path().isEmpty());
    QCOMPARE(loose.address().cachedNode(), &loose);

    LinkedKeys f;
    Timeline* sprites = f.timelineOf(f.sprite);
    QCOMPARE(f.atFirst->parentTimeline(), sprites);
    QCOMPARE(f.atFirst->parentAnimation(), f.animation);
    QCOMPARE(f.atFirst->object(), f.sprite);
    // The ref is looked up in the linked mainline key by the key's timeline, and parentRef goes on
    // from there to the bone's ref.
    QCOMPARE(f.atFirst->ref(), f.first->refFromTimeline(sprites, -1));
    QCOMPARE(f.atFirst->parentRef(), f.first->refFromTimeline(f.timelineOf(f.bone), -1));
    QCOMPARE(f.atSecond->parentRef(), nullptr);
    // The path leads down from the entity through the animation and the object to the key.
    QCOMPARE(f.atFirst->address().path(),
             (QVector<int>{f.entity->id(), f.animation->id(), f.sprite->id(), 0}));

    // An unlinked key in the timeline finds the mainline key at (or in force at) its stored time.
    TimelineKey* orphan = new TimelineKey(DisplayInfo(), 700);
    sprites->appendTimelineKey(orphan, true, false);
    QCOMPARE(orphan->mainKey(), nullptr);
    QCOMPARE(orphan->ref(), nullptr);
    // With false, the latest mainline key at or before 700 will do, here the one at 500. With true
    // the times must be equal, so there is none, and addMainKeyLink finds nothing to link to
    // either.
    QCOMPARE(orphan->associatedMainlineKey(false), f.second);
    QCOMPARE(orphan->associatedMainlineKey(true), nullptr);
    QCOMPARE(orphan->addMainKeyLink(), nullptr);
    // With true as last argument the stored time of the linked key moves along to 700. The
    // mainline key now lies exactly at the orphan's time, so the next attempt to link succeeds.
    f.second->setCurrentTime(700, true, true);
    QCOMPARE(f.atSecond->storedTime(), 700);
    QCOMPARE(orphan->addMainKeyLink(), f.second);
    QCOMPARE(orphan->mainKey(), f.second);
    QCOMPARE(f.second->childTimeKeyCount(), 2);

    // A key whose timeline has left its animation.
    Timeline* detached = f.animation->timeline(f.animation->timelineCount() - 1);
    // removeTimeline does not delete the timeline, which is why the test does so below.
    f.animation->removeTimeline(detached);
    QCOMPARE(orphan->parentAnimation(), nullptr);
    QCOMPARE(orphan->ref(), nullptr);
    QVERIFY(orphan->address().path().isEmpty());
    delete detached;
    // Deleting the timeline deletes its keys, and both of them, atSecond and orphan, leave the
    // child list of the mainline key.
    QCOMPARE(f.second->childTimeKeyCount(), 0);
}

void TestTimelineKeys::deletedKeyLeavesItsListsAndItsAddressFindsTheNextOne()
{
    LinkedKeys f;
    Timeline* sprites = f.timelineOf(f.sprite);
    Address toKey = f.atSecond->address();
    QCOMPARE(toKey.key(), f.atSecond);

    // A plain delete is enough: the key takes itself out of its timeline and out of its mainline
    // key's child list.
    delete f.atSecond;
    QCOMPARE(sprites->keyCount(), 1);
    QCOMPARE(f.second->childTimeKeyCount(), 0);
    // An index past the end gives null.
    QCOMPARE(f.second->childTimeKey(0), nullptr);
    QCOMPARE(toKey.key(), nullptr);

    TimelineKey* again = f.addKey(f.sprite, 500);
    QCOMPARE(sprites->key(1), again);
    // The cached key is gone, so the address follows its path again and arrives at the new key in
    // the same place.
    QCOMPARE(toKey.key(), again);
    QCOMPARE(again->mainKey(), f.second);
    QCOMPARE(f.second->childTimeKey(0), again);
}

void TestTimelineKeys::defaultPivotFollowsTheImage()
{
    KelxData document;
    Folder* folder = new Folder("images");
    document.appendFolder(folder);
    File* image = new File("images/arm.png");
    image->setDefaultPivotX(0.25);
    image->setDefaultPivotY(0.75);
    folder->appendFile(image);

    TimelineKey key(transform(10, 20), 0);
    // Without an image there is no default to take, and the pivot stays at 0, 0.
    key.defaultPivotWithLockedPosition(false, DisplayInfo());
    QCOMPARE(key.displayInfo().pivotX(false), 0.0);
    QCOMPARE(key.displayInfo().pivotY(false), 0.0);

    key.fileInfo().setFile(image);
    // The image's default of 0.25, 0.75 is taken over when the call is made again.
    key.defaultPivotWithLockedPosition(false, DisplayInfo());
    QCOMPARE(key.displayInfo().pivotX(false), 0.25);
    QCOMPARE(key.displayInfo().pivotY(false), 0.75);
}

void TestTimelineKeys::emptyImageReference()
{
    // A reference without an image must answer each query with null or an empty pixmap instead of
    // dereferencing it.
    const FileInfo empty(nullptr);
    QCOMPARE(empty.file(false), nullptr);
    QCOMPARE(empty.file(true), nullptr);
    QCOMPARE(empty.folder(), nullptr);
    QVERIFY(!empty.isValid());
    QVERIFY(empty.pixmap(true).isNull());
    QVERIFY(empty.pixmap(false).isNull());
}

void TestTimelineKeys::imageReferenceThroughCharacterMaps_data()
{
    QTest::addColumn<int>("redirect");
    QTest::newRow("untouched") << 0;
    QTest::newRow("replaced") << 1;
    QTest::newRow("hidden") << 2;
}

void TestTimelineKeys::imageReferenceThroughCharacterMaps()
{
    QFETCH(int, redirect);
    KelxData document;
    Folder* folder = new Folder("images");
    document.appendFolder(folder);
    File* image = new File("images/arm.png");
    File* replacement = new File("images/arm_alt.png");
    folder->appendFile(image);
    folder->appendFile(replacement);
    // A file can name another file to be shown in its place. Row 1 points it at the replacement,
    // row 2 at an empty address, which hides the image, and row 0 leaves the target alone.
    if (redirect == 1)
        *image->charMapTarget() = replacement->address();
    else if (redirect == 2)
        *image->charMapTarget() = Address();

    FileInfo reference(image);
    // Setting null is ignored, so the reference still names the image.
    reference.setFile(nullptr);
    QCOMPARE(reference.file(false), image);
    QCOMPARE(reference.folder(), folder);
    QVERIFY(reference.isValid());
    const QPixmap shown = reference.pixmap(true);
    switch (redirect) {
    case 0:
        // file(true) follows the redirection, while file(false) stays with the image itself in the
        // three rows.
        QCOMPARE(reference.file(true), image);
        break;
    case 1:
        QCOMPARE(reference.file(true), replacement);
        break;
    default:
        QCOMPARE(reference.file(true), nullptr);
        // A hidden image still yields a pixmap, 50 by 50 and transparent at its centre, so code
        // that draws it does not get a null one.
        QCOMPARE(shown.size(), QSize(50, 50));
        QCOMPARE(shown.toImage().pixelColor(25, 25).alpha(), 0);
        QVERIFY(reference.pixmap(false).isNull());
        break;
    }

    // The reference survives the image being re-created under the same address.
    const int id = image->id();
    delete image;
    QCOMPARE(reference.file(false), nullptr);
    File* again = new File("images/arm.png");
    // The id is part of the address, so the new file must carry the old one before the reference
    // can find it.
    again->setId(id);
    folder->appendFile(again);
    QCOMPARE(reference.file(false), again);
}

void TestTimelineKeys::snapshotsAreOwnedAndReplaced()
{
    DynamicKeySave save;
    QCOMPARE(save.index(), -1);
    QCOMPARE(save.snapshot(), nullptr);

    TimelineKey* first = new TimelineKey;
    const Address firstProbe(nullptr, QVector<int>(), first);
    save.setSave(first);
    // Setting the snapshot already held must not delete it first, as the object would then be
    // stored after its own destruction.
    save.setSave(first);
    QCOMPARE(save.snapshot(), first);
    QVERIFY(alive(firstProbe));

    const int next = Animation::currentTimeKeyId;
    // This overload builds the key itself. It takes exactly one new id and deletes the snapshot
    // held before.
    save.setSave(FileInfo(), transform(3, 4), TweenInfo::instantInfo(), 250, EntityInfo(), ValKey_DEPRECATED(),
                 SkinInfo());
    QVERIFY(!alive(firstProbe));
    TimelineKey* built = save.snapshot();
    QVERIFY(built);
    QCOMPARE(built->id(), next);
    QCOMPARE(built->storedTime(), 250);
    QVERIFY(built->isInstant());
    COMPARE_TRANSFORM(built->displayInfo(), transform(3, 4));

    const Address builtProbe(nullptr, QVector<int>(), built);
    // init sets the index and also deletes the current snapshot.
    save.init(5);
    QCOMPARE(save.index(), 5);
    QCOMPARE(save.snapshot(), nullptr);
    QVERIFY(!alive(builtProbe));

    // A key deletes its snapshot with itself; copies do not share it.
    TimelineKey* owner = new TimelineKey;
    TimelineKey* held = new TimelineKey;
    const Address heldProbe(nullptr, QVector<int>(), held);
    owner->dynamicSave().setSave(held);
    TimelineKey copy(*owner);
    // A shared snapshot would be deleted by both keys, so the copy starts without one.
    QCOMPARE(copy.dynamicSave().snapshot(), nullptr);
    delete owner;
    QVERIFY(!alive(heldProbe));
}

// Sets up the application object, which the pixmap checks depend on.
QTEST_MAIN(TestTimelineKeys)
#include "tst_timelinekeys.moc"
