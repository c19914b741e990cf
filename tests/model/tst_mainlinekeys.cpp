/*
 * Checks a mainline key: its bone and z reference lists, its look-ups, how it moves in time, its
 * easing between keys, and what copying or deleting it does to linked items. The simpler tests use
 * a loose key on the stack that belongs to no animation, while those needing objects, timelines or
 * neighbouring keys build a model fixture. A reference belongs to one key at a time, and a key
 * destroys the references it still holds, so a test deletes just those it has taken out or that
 * were refused. Look-up tests query once, edit, then query again, so an answer kept from before
 * the edit would show up. Each test builds its own data and depends on no other.
 */
#include <QtTest>

#include "model/animation.h"
#include "model/boneref.h"
#include "model/entity.h"
#include "model/mainlinekey.h"
#include "model/object.h"
#include "model/timeline.h"
#include "model/timelinekey.h"
#include "model/zorderref.h"
#include "support/modelfixture.h"

// The curvedTime() table has a TweenInfo column, and Qt Test needs the type known to the meta-type
// system to store and fetch it.
Q_DECLARE_METATYPE(TweenInfo)

namespace {

// The reference comes back without a parent, so the caller owns it until a key accepts it. A
// segment of -1 is what the look-ups in these tests pass for a reference to a whole object.
BoneRef* boneRefOf(int objectId, int segment = -1)
{
    BoneRef* ref = new BoneRef;
    ref->setObjectId(objectId);
    ref->setSegmentIndex(segment);
    return ref;
}

ZRef* zRefOf(int objectId, int segment = -1)
{
    ZRef* ref = new ZRef;
    ref->setObjectId(objectId);
    ref->setSegmentIndex(segment);
    return ref;
}

// ref() counts through the bones first and the z references after them, so the result is bone ids
// followed by z ids, each in list order.
QVector<int> objectIdsOf(const MainlineKey& key)
{
    QVector<int> ids;
    for (int i = 0; i < key.refCount(); ++i)
        ids.append(key.ref(i)->objectId());
    return ids;
}

// Whether the item an address was registered with still exists.
bool alive(const Address& probe)
{
    return probe.cachedNode() != nullptr;
}

// Root bone R, bone B under R, and under B a bone C and a sprite S, each
// with a key at the mainline key's time.
struct Hierarchy : ModelFixture
{
    // These initializers run after the ModelFixture base is built and in the order written, so the
    // constructor body can already use all five pointers.
    Object* root = addObject("root", BoneObjectType);
    Object* bone = addObject("bone", BoneObjectType);
    Object* child = addObject("child", BoneObjectType);
    Object* sprite = addObject("sprite", SpriteObjectType);
    MainlineKey* key = addMainlineKey(0);

    Hierarchy()
    {
        // The order fixes the bone list as root 0, bone 1, child 2, with the sprite at z index 0.
        // copyAndAssignment() relies on these positions.
        addRef(key, root);
        addRef(key, bone, root);
        addRef(key, child, bone);
        addRef(key, sprite, bone);
        // The transforms differ from level to level, so a child's local values can't pass for its
        // world values in the deletion tests.
        addKey(root, 0, transform(100, 50, 90));
        addKey(bone, 0, transform(20, 0, 0, 2, 2));
        addKey(child, 0, transform(5, 5, 30));
        addKey(sprite, 0, transform(-10, 0, 0, 1, 3));
        // Runs last, when each reference has a key to read. The deletion tests then read
        // unmappedInfo() without calling this themselves.
        key->updateCurrentInfo(false);
    }

    // Looks the reference up again on each call, so it gives null once the reference is gone. It
    // reads key, so it must not be called after key has been deleted.
    ObjectRef* refOf(Object* object) { return key->refFromId(object->id(), -1); }
};

}

class TestMainlineKeys : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs each private slot as a test. A slot ending in _data isn't a test of its own but
    // fills the table for the slot with the same name, which then runs once per row.
    void indexRules();
    void appendAtIndex_data();
    void appendAtIndex();
    void appendingToAnotherKeyLeavesTheFirst();
    void appendRefByKindAndTimeline();
    void takingReferencesOut();
    void lookUpsAcrossBothLists();
    void lookUpFollowsEdits_data();
    void lookUpFollowsEdits();
    void saveNumberLookUpFollowsEdits_data();
    void saveNumberLookUpFollowsEdits();
    void parentLookUps();
    void moveInTime();
    void curvedTime_data();
    void curvedTime();
    void childTimeKeysOnlyWhileTheyExist();
    void deleteRefMakesChildrenRootsInPlace();
    void deleteRefWithoutReparenting();
    void deleteRefOfOtherKinds();
    void copyAndAssignment();
    void destructionUnlinksAndLeavesTheAnimation();
};

void TestMainlineKeys::indexRules()
{
    MainlineKey key;
    // An index of -1 means the last item, so on an empty list it has nothing to name and gives
    // null.
    QCOMPARE(key.boneRef(-1), nullptr);
    QCOMPARE(key.ref(-1), nullptr);
    key.appendZRef(zRefOf(7), -1);
    // For ref(), -1 means the last bone and not the last reference of both lists. With a single z
    // reference and no bones it is therefore null, although ref(0) finds that z reference.
    QCOMPARE(key.ref(-1), nullptr);
    QCOMPARE(key.ref(0), key.zRef(0));

    BoneRef* first = key.appendBoneRef(boneRefOf(1), -1);
    BoneRef* last = key.appendBoneRef(boneRefOf(2), -1);
    ZRef* front = key.appendZRef(zRefOf(8), -1);
    QCOMPARE(key.refCount(), 4);
    // Two bones and two z references give combined indexes 0 to 3. Index -1 is the second bone,
    // index 3 is 2 bones plus z index 1, and 4 is past the end.
    QCOMPARE(key.ref(-1), last);
    QCOMPARE(key.ref(0), first);
    QCOMPARE(key.ref(3), front);
    QCOMPARE(key.ref(4), nullptr);
    QCOMPARE(key.ref(-2), nullptr);
    QCOMPARE(key.boneRef(2), nullptr);
    QCOMPARE(key.boneRef(-2), nullptr);
    QCOMPARE(key.zRef(-1), front);
    QCOMPARE(key.refFromTypeAndIndex(0, 1), last);
    QCOMPARE(key.refFromTypeAndIndex(1, 1), front);
    QCOMPARE(key.refFromTypeAndIndex(2, 0), nullptr);
    QCOMPARE(key.zOrderFromRef(front), 1);
    QCOMPARE(key.zOrderFromRef(nullptr), -1);
    // A child's index is its place within its own list, not in the combined order, so the second
    // bone and the second z reference both report 1.
    QCOMPARE(key.indexOfChild(last), 1);
    QCOMPARE(key.indexOfChild(front), 1);
    QCOMPARE(front->row(), 1);
    QCOMPARE(key.indexOfChild(nullptr), -1);
    QCOMPARE(first->refType(), 0);
    QCOMPARE(front->refType(), 1);
}

void TestMainlineKeys::appendAtIndex_data()
{
    QTest::addColumn<bool>("zList");
    QTest::addColumn<int>("existing");
    QTest::addColumn<int>("index");
    QTest::addColumn<QVector<int>>("expected");

    // Both lists must follow the same rules, so each row is made twice. An index from 0 to the
    // size inserts there, and a negative one appends, -5 just like -1.
    for (bool zList : {false, true}) {
        const QByteArray list = zList ? "z list: " : "bone list: ";
        QTest::newRow(list + "0 on an empty list") << zList << 0 << 0 << QVector<int>{9};
        QTest::newRow(list + "between two") << zList << 2 << 1 << QVector<int>{1, 9, 2};
        QTest::newRow(list + "first") << zList << 2 << 0 << QVector<int>{9, 1, 2};
        QTest::newRow(list + "at the size") << zList << 2 << 2 << QVector<int>{1, 2, 9};
        QTest::newRow(list + "-1") << zList << 2 << -1 << QVector<int>{1, 2, 9};
        QTest::newRow(list + "negative") << zList << 2 << -5 << QVector<int>{1, 2, 9};
    }
}

void TestMainlineKeys::appendAtIndex()
{
    QFETCH(bool, zList);
    QFETCH(int, existing);
    QFETCH(int, index);
    QFETCH(QVector<int>, expected);
    MainlineKey key;
    // The references already present get object ids 1 to existing and the new one gets 9. Two
    // existing and index 1 thus give 1, 9, 2.
    for (int i = 1; i <= existing; ++i) {
        if (zList)
            key.appendZRef(zRefOf(i), -1);
        else
            key.appendBoneRef(boneRefOf(i), -1);
    }
    // The cast gives both branches of the conditional a common type, since BoneRef and ZRef
    // pointers don't convert to each other.
    ObjectRef* added = zList ? static_cast<ObjectRef*>(key.appendZRef(zRefOf(9), index))
                             : key.appendBoneRef(boneRefOf(9), index);
    QCOMPARE(added->parent(), &key);
    QCOMPARE(objectIdsOf(key), expected);
    QCOMPARE(key.refFromId(9, -1), added);
    // A null reference is refused even at a valid index, and the call returns null.
    QCOMPARE(key.appendBoneRef(nullptr, 0), nullptr);
    QCOMPARE(key.appendZRef(nullptr, 0), nullptr);
}

void TestMainlineKeys::appendingToAnotherKeyLeavesTheFirst()
{
    MainlineKey first;
    MainlineKey second;
    BoneRef* bone = first.appendBoneRef(boneRefOf(3), -1);
    ZRef* z = first.appendZRef(zRefOf(4), -1);
    // Appending to a second key moves the reference. If the first key kept it, both keys would
    // destroy it when they go out of scope, and the first would still find id 3.
    second.appendBoneRef(bone, -1);
    second.appendZRef(z, 0);
    QCOMPARE(first.refCount(), 0);
    QCOMPARE(first.refFromId(3, -1), nullptr);
    QCOMPARE(second.refFromId(3, -1), bone);
    QCOMPARE(second.refFromId(4, -1), z);
    QCOMPARE(bone->parentMainlineKey(), &second);
}

void TestMainlineKeys::appendRefByKindAndTimeline()
{
    ModelFixture f;
    MainlineKey* key = f.addMainlineKey(0);
    Object* bone = f.addObject("bone", BoneObjectType);
    Object* sprite = f.addObject("sprite", SpriteObjectType);

    // By kind, for a reference not in a key yet: the class must match the list the kind picks.
    BoneRef* boneRef = boneRefOf(bone->id());
    // The last argument is the kind, numbered as in refType(): 0 for the bone list, 1 for the z
    // list.
    QCOMPARE(key->appendRef(boneRef, -1, 0), boneRef);
    QCOMPARE(key->boneRefCount(), 1);
    ZRef* spriteRef = zRefOf(sprite->id());
    QCOMPARE(key->appendRef(spriteRef, -1, 1), spriteRef);
    QCOMPARE(key->zRefCount(), 1);
    BoneRef* mismatch = boneRefOf(sprite->id(), 2);
    // A refused reference keeps no parent and stays with the caller, which is why mismatch is
    // deleted by hand further down. The other refused one, untyped, is accepted later and then
    // belongs to the key.
    QCOMPARE(key->appendRef(mismatch, -1, 1), nullptr);
    ZRef* untyped = new ZRef;
    QCOMPARE(key->appendRef(untyped, -1, -1), nullptr);
    QCOMPARE(key->appendRef(untyped, 0, 0), nullptr);
    QCOMPARE(mismatch->parent(), nullptr);
    QCOMPARE(untyped->parent(), nullptr);
    QCOMPARE(key->refCount(), 2);
    // Index 0 puts it ahead of the sprite's reference, so zRef(0) is now the new one.
    QCOMPARE(key->appendRef(untyped, 0, 1), untyped);
    QCOMPARE(key->zRef(0), untyped);
    delete mismatch;

    // Once in a key, a reference's own kind counts: a bone goes to the bone list whatever the kind says.
    MainlineKey* other = f.addMainlineKey(100);
    // Kind 1 would pick the z list, but the bone still lands in the other key's bone list and
    // leaves the first key.
    QCOMPARE(other->appendRef(boneRef, -1, 1), boneRef);
    QCOMPARE(other->boneRef(0), boneRef);
    QCOMPARE(key->boneRefCount(), 0);

    // By timeline: a reference of the kind the object needs, or none.
    struct Case
    {
        ObjectType type;
        int list;
    };
    // The second value is the expected refType(), with -1 standing for a timeline that gets no
    // reference at all.
    const Case cases[] = {{BoneObjectType, 0},  {SpriteObjectType, 1},    {BoxObjectType, 1},
                          {PointObjectType, 1}, {SubEntityObjectType, 1}, {SoundObjectType, -1},
                          {EventObjectType, -1}};
    for (const Case& c : cases) {
        Object* object = f.addObject("kind_" + Object::objectTypeString(c.type, false), c.type);
        Timeline* timeline = f.timelineOf(object);
        ObjectRef* made = key->appendRef(timeline, -1);
        QCOMPARE(made ? made->refType() : -1, c.list);
        if (made) {
            QCOMPARE(made->objectId(), object->id());
            QCOMPARE(made->segmentIndex(), -1);
            QVERIFY(made->includeInPaste());
            QCOMPARE(key->refFromTimeline(timeline, -1), made);
        }
    }
    QCOMPARE(key->appendRef(static_cast<Timeline*>(nullptr), -1), nullptr);
}

void TestMainlineKeys::takingReferencesOut()
{
    MainlineKey key;
    QCOMPARE(key.removeBoneRef(-1), nullptr);
    QCOMPARE(key.removeZRef(0), nullptr);
    BoneRef* a = key.appendBoneRef(boneRefOf(1), -1);
    BoneRef* b = key.appendBoneRef(boneRefOf(2), -1);
    ZRef* z = key.appendZRef(zRefOf(3), -1);

    // Taking out by -1 removes the last bone. The reference isn't destroyed but handed back
    // without a parent, so it belongs to the caller.
    QCOMPARE(key.removeBoneRef(-1), b);
    QCOMPARE(b->parent(), nullptr);
    QCOMPARE(key.boneRefCount(), 1);
    QCOMPARE(key.boneRef(0), a);
    QCOMPARE(key.refFromId(2, -1), nullptr);
    // b has already left the key. Removing it again by pointer still returns it and leaves the
    // list as it is.
    QCOMPARE(key.removeBoneRef(b), b);
    QCOMPARE(key.removeBoneRef(static_cast<BoneRef*>(nullptr)), nullptr);
    QCOMPARE(key.removeBoneRef(5), nullptr);

    QCOMPARE(key.removeZRef(z), z);
    QCOMPARE(z->parent(), nullptr);
    QCOMPARE(key.zRefCount(), 0);

    // The generic removal also takes the item out of its list without destroying it, so all three
    // references are deleted by the test below.
    key.removeChildItem(a);
    QCOMPARE(a->parent(), nullptr);
    QCOMPARE(key.refCount(), 0);
    key.removeChildItem(nullptr);
    delete a;
    delete b;
    delete z;
}

void TestMainlineKeys::lookUpsAcrossBothLists()
{
    MainlineKey key;
    BoneRef* skin = key.appendBoneRef(boneRefOf(5), -1);
    BoneRef* segmentBone = key.appendBoneRef(boneRefOf(6, 0), -1);
    ZRef* fragment = key.appendZRef(zRefOf(5, 0), -1);
    ZRef* detached = key.appendZRef(zRefOf(-1), -1);
    ZRef* sprite = key.appendZRef(zRefOf(7), -1);
    // The sprite shares save number 11 with a bone, and boneRefFromSortId(11) must still give the
    // bone because it searches bones only.
    sprite->setSortId(11);
    skin->setSortId(11);
    segmentBone->setSortId(12);

    // refFromId() needs both the object id and the segment to match. Object 5 gives the bone for
    // -1 and the z reference for 0, while object 6 exists with segment 0 only, so -1 finds
    // nothing.
    QCOMPARE(key.refFromId(5, -1), skin);
    QCOMPARE(key.refFromId(5, 0), fragment);
    QCOMPARE(key.refFromId(6, -1), nullptr);
    // An id of -1 finds nothing here even though a z reference carries it, whereas zRefFromId(-1)
    // below does return that reference.
    QCOMPARE(key.refFromId(-1, -1), nullptr);
    // The look-ups by kind go by object id alone, so this bone is found in spite of its segment 0.
    QCOMPARE(key.boneRefFromId(6), segmentBone);
    QCOMPARE(key.boneRefFromId(7), nullptr);
    QCOMPARE(key.boneRefFromId(-1), nullptr);
    QCOMPARE(key.zRefFromId(-1), detached);
    QCOMPARE(key.zRefFromId(5), fragment);
    QCOMPARE(key.boneRefFromSortId(12), segmentBone);
    QCOMPARE(key.boneRefFromSortId(11), skin);
    QCOMPARE(key.boneRefFromSortId(13), nullptr);
    QCOMPARE(key.refFromTimeline(nullptr, -1), nullptr);
}

void TestMainlineKeys::lookUpFollowsEdits_data()
{
    // Each edit leaves one reference that the look-ups must now find.
    QTest::addColumn<int>("edit");
    QTest::newRow("bone appended after a z reference of the same identity") << 0;
    QTest::newRow("bone inserted before a bone of the same object") << 1;
    QTest::newRow("bone appended after a bone of the same object") << 2;
    QTest::newRow("object id changed") << 3;
    QTest::newRow("segment changed") << 4;
    QTest::newRow("earlier match removed") << 5;
    QTest::newRow("earlier match deleted") << 6;
    QTest::newRow("assigned another identity") << 7;
}

void TestMainlineKeys::lookUpFollowsEdits()
{
    QFETCH(int, edit);
    MainlineKey key;
    BoneRef* bone = key.appendBoneRef(boneRefOf(1), -1);
    ZRef* z = key.appendZRef(zRefOf(2), -1);
    // Both look-ups are made before the edit, so a remembered answer would be stale afterwards if
    // the edit didn't refresh it.
    QCOMPARE(key.refFromId(1, -1), bone);
    QCOMPARE(key.boneRefFromId(1), bone);

    ObjectRef* expected = nullptr;
    int id = 1;
    int segment = -1;
    switch (edit) {
    case 0:
        // The z reference with id 2 came first, but bones are searched before z references, so the
        // new bone is the match.
        expected = key.appendBoneRef(boneRefOf(2), -1);
        id = 2;
        break;
    case 1:
        expected = key.appendBoneRef(boneRefOf(1), 0);
        break;
    case 2:
        key.appendBoneRef(boneRefOf(1), -1);
        expected = bone;
        break;
    case 3:
        // Both references have id 1 for a moment. Once the bone moves to id 4, the z reference is
        // the only match left.
        z->setObjectId(1);
        bone->setObjectId(4);
        expected = z;
        break;
    case 4:
        bone->setSegmentIndex(3);
        segment = 3;
        expected = bone;
        break;
    case 5:
        key.appendZRef(zRefOf(1), -1);
        // The z list now holds id 2 and then id 1, so with the bone gone the match is z index 1.
        delete key.removeBoneRef(0);
        expected = key.zRef(1);
        break;
    case 6:
        key.appendZRef(zRefOf(1), -1);
        // Deleted while still in the key: its destruction has to take it out of the list and the
        // look-ups, or the query below would return a dead pointer.
        delete bone;
        expected = key.zRef(1);
        break;
    case 7:
        // setTo() gives the z reference the bone's object id and segment, although the two are of
        // different kinds. The bone is then removed so that just one match remains.
        z->setTo(*bone);
        key.removeBoneRef(bone);
        delete bone;
        expected = z;
        break;
    }
    QCOMPARE(key.refFromId(id, segment), expected);
    if (expected->refType() == 0)
        QCOMPARE(key.boneRefFromId(id), expected);
    else
        QCOMPARE(key.zRefFromId(id), expected);
}

void TestMainlineKeys::saveNumberLookUpFollowsEdits_data()
{
    // Bones a, b, c numbered 5, 6, 5; the look-up names the first bone in list
    // order with the number, whatever the edits in between.
    QTest::addColumn<int>("edit");
    QTest::addColumn<QVector<int>>("numbers");
    QTest::addColumn<QStringList>("found");
    QTest::newRow("no edit") << 0 << QVector<int>{5, 6, 7} << QStringList{"a", "b", ""};
    QTest::newRow("numbered bone appended with a number taken") << 1 << QVector<int>{6} << QStringList{"b"};
    QTest::newRow("bone inserted first with a number taken") << 2 << QVector<int>{5} << QStringList{"d"};
    QTest::newRow("first bone renumbered") << 3 << QVector<int>{5, 7} << QStringList{"c", "a"};
    QTest::newRow("last bone takes an earlier bone's number") << 4 << QVector<int>{5, 6} << QStringList{"a", "b"};
    QTest::newRow("last bone renumbered apart") << 5 << QVector<int>{5, 9} << QStringList{"a", "c"};
    QTest::newRow("last bone renumbered from a number of its own") << 6 << QVector<int>{8, 3} << QStringList{"", "d"};
    QTest::newRow("first bone removed") << 7 << QVector<int>{5} << QStringList{"c"};
    QTest::newRow("first bone deleted") << 8 << QVector<int>{5} << QStringList{"c"};
    // Taking over another reference's content doesn't bring its save number along. The first bone
    // ends with -1, so 5 falls to the third bone and 6 is still the second's.
    QTest::newRow("first bone assigned another reference") << 9 << QVector<int>{5, -1} << QStringList{"c", "a"};
}

void TestMainlineKeys::saveNumberLookUpFollowsEdits()
{
    QFETCH(int, edit);
    QFETCH(QVector<int>, numbers);
    QFETCH(QStringList, found);
    MainlineKey key;
    QMap<BoneRef*, QString> names;
    // Appends before numbering, so the number is changed on a bone already in the list. Object ids
    // count up from 1 with the size of the map, which keeps them distinct.
    auto bone = [&](const QString& name, int number, int index) {
        BoneRef* ref = key.appendBoneRef(boneRefOf(names.size() + 1), index);
        ref->setSortId(number);
        names.insert(ref, name);
        return ref;
    };
    BoneRef* a = bone("a", 5, -1);
    BoneRef* b = bone("b", 6, -1);
    BoneRef* c = bone("c", 5, -1);
    QCOMPARE(key.boneRefFromSortId(5), a);

    switch (edit) {
    case 1: {
        // Numbered before it is appended.
        BoneRef* d = boneRefOf(9);
        d->setSortId(6);
        names.insert(key.appendBoneRef(d, -1), "d");
        break;
    }
    case 2:
        bone("d", 5, 0);
        break;
    case 3:
        a->setSortId(7);
        break;
    case 4:
        c->setSortId(6);
        break;
    case 5:
        c->setSortId(9);
        break;
    case 6:
        bone("d", 8, -1);
        // Looks up 8 before the bone, fourth in the list and so at index 3, changes to 3.
        // Afterwards 8 must find nothing.
        QCOMPARE(key.boneRefFromSortId(8), key.boneRef(3));
        key.boneRef(3)->setSortId(3);
        break;
    case 7:
        delete key.removeBoneRef(0);
        break;
    case 8:
        delete a;
        break;
    case 9:
        a->setTo(*b);
        break;
    }
    QStringList got;
    for (int number : numbers)
        got << names.value(key.boneRefFromSortId(number));
    QCOMPARE(got, found);
    // Each bone's row is its place in the list, a repeated number or not.
    for (int row = 0; row < key.boneRefCount(); ++row)
        QCOMPARE(key.boneRef(row)->row(), row);
}

void TestMainlineKeys::parentLookUps()
{
    Hierarchy f;
    Timeline* sprites = f.timelineOf(f.sprite);
    Timeline* bones = f.timelineOf(f.bone);
    // The parent is the reference this key holds for the parent object, so the answer depends on
    // the key and not on the timelines alone.
    QCOMPARE(f.key->parentRefFromTimeline(sprites), f.refOf(f.bone));
    QCOMPARE(f.key->parentTimelineFromTimeline(sprites), bones);
    QCOMPARE(f.key->parentRefFromTimeline(f.timelineOf(f.root)), nullptr);
    QCOMPARE(f.key->parentTimelineFromTimeline(f.timelineOf(f.root)), nullptr);
    QCOMPARE(f.key->refFromObjectName("child"), f.refOf(f.child));
    QCOMPARE(f.key->refFromObjectName("nobody"), nullptr);
    QCOMPARE(f.key->timelineFromId(f.sprite->id()), sprites);
    QCOMPARE(f.key->parentEntity(), f.entity);
    QCOMPARE(f.key->address().path(), (QVector<int>{f.entity->id(), f.animation->id(), f.key->id()}));

    // Without an animation there are no timelines or names to search, so these give null. The
    // address has an empty path but still points at the key itself.
    MainlineKey loose;
    QCOMPARE(loose.refFromObjectName("child"), nullptr);
    QCOMPARE(loose.timelineFromId(f.sprite->id()), nullptr);
    QCOMPARE(loose.parentEntity(), nullptr);
    QVERIFY(loose.address().path().isEmpty());
    QCOMPARE(loose.address().cachedNode(), &loose);
}

void TestMainlineKeys::moveInTime()
{
    ModelFixture f;
    Object* sprite = f.addObject("sprite", SpriteObjectType);
    MainlineKey* first = f.addMainlineKey(0);
    MainlineKey* second = f.addMainlineKey(400);
    f.addRef(second, sprite);
    // The sprite's key is at the second mainline key's time and is linked to it, so it can follow
    // the moves below.
    TimelineKey* linked = f.addKey(sprite, 400);

    // Onto its own time or a taken one: nothing moves.
    QCOMPARE(second->setCurrentTime(400, false, true), 400);
    // Time 0 belongs to the first key, so the move is refused. The return value is the time the
    // key ends up with, here still 400.
    QCOMPARE(second->setCurrentTime(0, false, true), 400);
    QCOMPARE(linked->storedTime(), 400);

    QCOMPARE(second->setCurrentTime(600, false, true), 600);
    QCOMPARE(linked->storedTime(), 600);
    // With the last argument false the linked key's stored time stays at 600, yet time(true)
    // reports 700 because it reads the mainline key's time.
    QCOMPARE(second->setCurrentTime(700, false, false), 700);
    QCOMPARE(linked->storedTime(), 600);
    QCOMPARE(linked->time(true), 700);

    // Forced onto a taken time, two keys share it.
    QCOMPARE(second->setCurrentTime(0, true, false), 0);
    QCOMPARE(first->currentTime(), 0);

    MainlineKey loose;
    // A key outside an animation has no neighbours to collide with, so it moves without being
    // forced.
    QCOMPARE(loose.setCurrentTime(250, false, false), 250);
}

void TestMainlineKeys::curvedTime_data()
{
    QTest::addColumn<QVector<int>>("times");
    QTest::addColumn<int>("index");
    QTest::addColumn<TweenInfo>("curve");
    QTest::addColumn<double>("time");
    QTest::addColumn<double>("expected");

    const TweenInfo linear;
    const TweenInfo instant = TweenInfo::instantInfo();
    // A single key has no span to ease over, so its own time comes back whatever the curve or the
    // time asked for.
    QTest::newRow("single key, eased") << QVector<int>{300} << 0 << TweenInfo(0.9) << 800.0 << 300.0;
    QTest::newRow("single key, linear") << QVector<int>{300} << 0 << linear << 100.0 << 300.0;
    // The last key's span ends at the first key's time plus the animation's length, 1000 in this
    // fixture. From 600 to 1000, time 800 is half way, and a linear curve gives 600 + 0.5 * 400 =
    // 800.
    QTest::newRow("last key runs to first plus length") << QVector<int>{0, 600} << 1 << linear << 800.0 << 800.0;
    // The first key is at 100, so the span ends at 1100. An instant curve holds the key's own
    // time, 600, until the end is reached and then jumps to 1100.
    QTest::newRow("span end of the last key") << QVector<int>{100, 600} << 1 << instant << 1100.0 << 1100.0;
    QTest::newRow("just before the span end") << QVector<int>{100, 600} << 1 << instant << 1099.0 << 600.0;
    QTest::newRow("to the next key") << QVector<int>{0, 600} << 0 << instant << 599.0 << 0.0;
    QTest::newRow("next key reached") << QVector<int>{0, 600} << 0 << instant << 600.0 << 600.0;
    // The fraction isn't limited to 0 to 1: -100 is -1/6 of the 600 span and 1500 is 2.5 of it,
    // and a linear curve returns both times unchanged.
    QTest::newRow("before the key, unclamped") << QVector<int>{0, 600} << 0 << linear << -100.0 << -100.0;
    QTest::newRow("after the span, unclamped") << QVector<int>{0, 600} << 0 << linear << 1500.0 << 1500.0;
    // Time 300 is 0.5 of the span from 0 to 600, so the result is the eased fraction times 600.
    QTest::newRow("half way, eased") << QVector<int>{0, 600} << 0 << TweenInfo(1.0) << 300.0
                                     << TweenInfo(1.0).trueT(0.5) * 600;
}

void TestMainlineKeys::curvedTime()
{
    QFETCH(QVector<int>, times);
    QFETCH(int, index);
    QFETCH(TweenInfo, curve);
    QFETCH(double, time);
    QFETCH(double, expected);
    ModelFixture f;
    for (int t : times)
        f.addMainlineKey(t);
    // The times in each row ascend, so the index in the table is also the key's place in the
    // animation.
    MainlineKey* key = f.animation->mainlineKey(index);
    key->tweenInfo() = curve;
    // Compared with a tolerance because the result comes from floating-point easing. The message
    // shows the value actually returned.
    QVERIFY2(qAbs(key->curvedTime(time) - expected) < 1e-9, qPrintable(QString::number(key->curvedTime(time))));

    // Without an animation there is no span, so the time passes through even with an easing curve
    // set.
    MainlineKey loose;
    loose.tweenInfo() = curve;
    QCOMPARE(loose.curvedTime(time), time);
}

void TestMainlineKeys::childTimeKeysOnlyWhileTheyExist()
{
    ModelFixture f;
    Object* sprite = f.addObject("sprite", SpriteObjectType);
    Object* bone = f.addObject("bone", BoneObjectType);
    MainlineKey* key = f.addMainlineKey(0);
    TimelineKey* first = f.addKey(sprite, 0);
    TimelineKey* second = f.addKey(bone, 0);
    // Nothing links the keys by hand here: the fixture adds them at the mainline key's time and
    // they are already counted as its children.
    QCOMPARE(key->childTimeKeyCount(), 2);
    QCOMPARE(key->childTimeKey(-1), nullptr);
    QCOMPARE(key->childTimeKey(2), nullptr);
    QCOMPARE(key->childTimeKey(1), second);

    // A destroyed timeline key drops out of the mainline key's list, and the one after it moves
    // down to index 0.
    delete first;
    QCOMPARE(key->childTimeKeyCount(), 1);
    QCOMPARE(key->childTimeKey(0), second);
    // Unlinking clears both ends but leaves the timeline key alive in its timeline, with no
    // mainline key.
    key->removeChildKey(second);
    QCOMPARE(key->childTimeKeyCount(), 0);
    QCOMPARE(second->mainKey(), nullptr);
    key->addChildTimelineKey(nullptr);
    QCOMPARE(key->childTimeKeyCount(), 0);
}

void TestMainlineKeys::deleteRefMakesChildrenRootsInPlace()
{
    Hierarchy f;
    ObjectRef* root = f.refOf(f.root);
    ObjectRef* child = f.refOf(f.child);
    ObjectRef* sprite = f.refOf(f.sprite);
    // World transforms are copied before the deletion, since the references' own values may be
    // recalculated by it.
    const DisplayInfo childWorld = child->unmappedInfo();
    const DisplayInfo spriteWorld = sprite->unmappedInfo();
    QCOMPARE(root->boneChildCount(), 1);

    // With the second argument true, the bone's children become roots and don't move up to the
    // grandparent, so the root ends with no bone children.
    f.key->deleteRef(f.refOf(f.bone), true, false);
    QCOMPARE(f.key->refFromId(f.bone->id(), -1), nullptr);
    QCOMPARE(root->boneChildCount(), 0);
    QCOMPARE(child->parentId(), -1);
    QCOMPARE(sprite->parentId(), -1);
    QCOMPARE(child->parentBoneRef(), nullptr);
    COMPARE_TRANSFORM(child->unmappedInfo(), childWorld);
    COMPARE_TRANSFORM(sprite->unmappedInfo(), spriteWorld);
    // A root's local transform is its world transform, so the sprite's timeline key has been
    // rewritten to hold it. Otherwise the sprite would jump when its parent goes.
    COMPARE_TRANSFORM(f.timelineOf(f.sprite)->key(0)->displayInfo(), spriteWorld);
    // The bone's own key stays; only the reference goes.
    QCOMPARE(f.timelineOf(f.bone)->keyCount(), 1);
}

void TestMainlineKeys::deleteRefWithoutReparenting()
{
    Hierarchy f;
    ObjectRef* child = f.refOf(f.child);
    const DisplayInfo local = f.timelineOf(f.child)->key(0)->displayInfo();
    f.key->deleteRef(f.refOf(f.bone), false, false);
    // The children keep the id of the deleted bone, but no reference in the key answers to it any
    // more, so the parent look-up gives null. The root's child list isn't updated either and still
    // counts one.
    QCOMPARE(child->parentId(), f.bone->id());
    QCOMPARE(child->parentBoneRef(), nullptr);
    COMPARE_TRANSFORM(f.timelineOf(f.child)->key(0)->displayInfo(), local);
    QCOMPARE(f.refOf(f.root)->boneChildCount(), 1);
}

void TestMainlineKeys::deleteRefOfOtherKinds()
{
    Hierarchy f;
    Object* sound = f.addObject("sound", SoundObjectType);
    // Built directly, since appendRef() makes no reference for a sound timeline.
    ZRef* soundRef = f.key->appendZRef(new ZRef(f.timelineOf(sound)), -1);
    const int count = f.key->refCount();
    // With the last argument false a sound's reference is left in place. The second call passes
    // true and removes it.
    f.key->deleteRef(soundRef, true, false);
    QCOMPARE(f.key->refCount(), count);
    f.key->deleteRef(soundRef, false, true);
    QCOMPARE(f.key->refCount(), count - 1);
    QCOMPARE(f.key->zRefFromId(sound->id()), nullptr);

    // A reference of another key is left alone.
    MainlineKey* other = f.addMainlineKey(500);
    ObjectRef* elsewhere = f.addRef(other, f.sprite);
    f.key->deleteRef(elsewhere, true, true);
    QCOMPARE(other->refFromId(f.sprite->id(), -1), elsewhere);
    f.key->deleteRef(nullptr, true, true);
    QCOMPARE(f.key->refCount(), count - 1);
}

void TestMainlineKeys::copyAndAssignment()
{
    Hierarchy f;
    MainlineKey* source = f.key;
    source->tweenInfo() = TweenInfo(0.4, 0.6);
    // Set to a value that must not carry over: the copy below starts with the flag cleared, and
    // assignment clears it on a target that had it set.
    source->setAppendFlag(true);
    source->zRef(0)->setLoadZIndex(3);
    source->boneRef(0)->setSortId(5);

    MainlineKey copy(*source);
    // A copy stands outside any animation and has no linked timeline keys, though it keeps the
    // source's id and time.
    QCOMPARE(copy.parent(), nullptr);
    QCOMPARE(copy.id(), source->id());
    QCOMPARE(copy.currentTime(), 0);
    QVERIFY(copy.tweenInfo() == source->tweenInfo());
    QVERIFY(!copy.appendFlag());
    QCOMPARE(copy.childTimeKeyCount(), 0);
    QCOMPARE(objectIdsOf(copy), objectIdsOf(*source));
    QCOMPARE(copy.zRef(0)->loadZIndex(), 3);
    // The z index used in loading is copied with the reference, but the save number goes back to
    // -1.
    QCOMPARE(copy.boneRef(0)->sortId(), -1);
    for (int i = 0; i < copy.refCount(); ++i) {
        QCOMPARE(copy.ref(i)->parentId(), source->ref(i)->parentId());
        QCOMPARE(copy.ref(i)->boneChildren(), source->ref(i)->boneChildren());
        QCOMPARE(copy.ref(i)->parentMainlineKey(), &copy);
    }
    // Parents are found within the copy itself. Pointing into the source would leave the copy
    // depending on a key that may go first.
    QCOMPARE(copy.boneRef(2)->parentBoneRef(), copy.boneRef(1));

    // Assigned over another key of the animation: same place, the source's content, no links.
    MainlineKey* target = f.addMainlineKey(500);
    TimelineKey* linked = f.addKey(f.sprite, 500);
    target->setAppendFlag(true);
    *target = *source;
    // The target takes over time 0 from the source but isn't moved in the animation, so it stays
    // at index 1.
    QCOMPARE(f.animation->mainlineKey(1), target);
    QCOMPARE(target->parentAnimation(), f.animation);
    QCOMPARE(target->id(), source->id());
    QCOMPARE(target->currentTime(), 0);
    QVERIFY(!target->appendFlag());
    QCOMPARE(target->childTimeKeyCount(), 0);
    // The link is cleared from the timeline key's side too, or it would go on reading its time
    // from a key that no longer lists it.
    QCOMPARE(linked->mainKey(), nullptr);
    QCOMPARE(objectIdsOf(*target), objectIdsOf(*source));
    QCOMPARE(target->boneRef(1)->parentBoneRef(), target->boneRef(0));
}

void TestMainlineKeys::destructionUnlinksAndLeavesTheAnimation()
{
    Hierarchy f;
    TimelineKey* spriteKey = f.timelineOf(f.sprite)->key(0);
    // The probe registers the sprite's reference by pointer, with an empty path, so alive() can
    // tell later whether the key destroyed it.
    const Address refProbe(nullptr, QVector<int>(), f.refOf(f.sprite));
    // The key takes itself out of the animation, so the fixture doesn't destroy it again. From
    // here f.key is dangling, and f.refOf() can't be used.
    delete f.key;
    QCOMPARE(f.animation->mainlineKeyCount(), 0);
    QCOMPARE(spriteKey->mainKey(), nullptr);
    // With no mainline key to ask, time(true) falls back to the key's stored time.
    QCOMPARE(spriteKey->time(true), 0);
    QVERIFY(!alive(refProbe));
}

// Provides main(). The moc include after it is needed because a Q_OBJECT class is declared in this
// source file, and it must come after the class.
QTEST_MAIN(TestMainlineKeys)
#include "tst_mainlinekeys.moc"
