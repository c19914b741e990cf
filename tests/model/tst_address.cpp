/*
 * Tests Address, which names a model node by a document and a path of ids and also caches a
 * pointer to the node it last resolved. A node counts the addresses that point at it, so deleting
 * it clears their cached pointers, while the path remains and can be resolved again later. The
 * tests build a small document with Fixture and check paths, resolving, equality and this
 * registration. Resolvers may move the cached node, so in several tests the order of the calls is
 * part of what is checked.
 */
#include <QtTest>

#include "document/file.h"
#include "document/folder.h"
#include "document/kelxdata.h"
#include "model/address.h"
#include "model/animation.h"
#include "model/boneref.h"
#include "model/entity.h"
#include "model/mainlinekey.h"
#include "model/object.h"
#include "model/timeline.h"
#include "model/timelinekey.h"
#include "model/zorderref.h"

namespace {

// entity -> animation -> (mainline key with two bone refs and one z ref, timeline with three keys)
struct Fixture
{
    KelxData document;
    Entity* entity = new Entity;
    Object* object = new Object("arm", SpriteObjectType);
    Animation* animation = new Animation("walk");
    MainlineKey* mainKey = new MainlineKey;
    Timeline* timeline = nullptr;

    // Builds from the top down, so each node joins a parent that is already in the document. The
    // fixture deletes nothing itself; addressOutlivesItsDocument relies on the animation going
    // away with the document.
    Fixture()
    {
        document.appendEntity(entity, -1);
        entity->appendObject(object, -1, true);
        entity->appendAnimation(animation);
        animation->appendMainlineKey(mainKey, 0, true, true, false);
        mainKey->appendBoneRef(new BoneRef, -1);
        mainKey->appendBoneRef(new BoneRef, -1);
        mainKey->appendZRef(new ZRef, -1);
        // Created here and not in a member initializer because it needs the object's id, which is
        // read after the object has joined the entity.
        timeline = new Timeline(object->id());
        animation->appendTimeline(timeline, -1, false);
        for (int i = 0; i < 3; ++i)
            timeline->appendTimelineKey(new TimelineKey, false, false);
    }
};

}

class TestAddress : public QObject
{
    Q_OBJECT

private slots:
    void pathsOfEachNode()
    {
        Fixture f;
        const int e = f.entity->id();
        const int a = f.animation->id();
        const int o = f.object->id();
        QCOMPARE(f.entity->address().path(), (QVector<int>{e}));
        QCOMPARE(f.object->address().path(), (QVector<int>{e, o}));
        QCOMPARE(f.animation->address().path(), (QVector<int>{e, a}));
        QCOMPARE(f.mainKey->address().path(), (QVector<int>{e, a, f.mainKey->id()}));
        // A timeline is identified by its object's id, not by an id of its own.
        QCOMPARE(f.timeline->address().path(), (QVector<int>{e, a, o}));
        // The last step of a timeline key is its position in the timeline, so it can come to mean
        // another key when keys are removed.
        QCOMPARE(f.timeline->key(1)->address().path(), (QVector<int>{e, a, o, 1}));
        // A ref adds its type and its index to the key's path: type 1 is a z ref, type 0 a bone
        // ref.
        QCOMPARE(f.mainKey->refFromTypeAndIndex(1, 0)->address().path(), (QVector<int>{e, a, f.mainKey->id(), 1, 0}));

        // An animation that belongs to no entity has no path to report.
        Animation loose("loose");
        QVERIFY(loose.address().path().isEmpty());
    }

    void pathAccessorsAreBounded()
    {
        Address address(nullptr, QVector<int>{4, 5, 6}, nullptr);
        // Reading outside the path gives -1 and not an error. With {4, 5, 6} the last readable
        // position is 2.
        QCOMPARE(address.at(-1), -1);
        QCOMPARE(address.at(3), -1);
        QCOMPARE(address.at(2), 6);
        QCOMPARE(address.folderId(), 4);
        QCOMPARE(address.objectId(), 5);
        // The ref type and index are the fourth and fifth steps, which this path of three does not
        // have.
        QCOMPARE(address.refType(), -1);
        QCOMPARE(address.refIndex(), -1);
        // A path without a document is not valid, however complete its ids are.
        QVERIFY(!address.isValid());
        QCOMPARE(address.entity(), nullptr);
    }

    // Node paths are short; a longer one, however built, keeps every id.
    void longPathsKeepEveryId()
    {
        const QVector<int> ids{1, 2, 3, 4, 5, 6, 7};
        Address built(nullptr, ids, nullptr);
        Address grown;
        for (int id : ids)
            grown.push_back(id);
        // Takes the same path built at once, grown one id at a time, and copied, as each way has
        // to keep all seven ids.
        for (const Address& address : {built, grown, Address(grown)}) {
            QCOMPARE(address.path(), ids);
            QCOMPARE(address.at(6), 7);
            QCOMPARE(address.at(7), -1);
            QCOMPARE(address.refIndex(), 5);
        }
        QVERIFY(built == grown);
        // Differs from the built address only in its last id, and the next check only in length,
        // so equality must look at the whole path.
        Address other(nullptr, QVector<int>{1, 2, 3, 4, 5, 6, 8}, nullptr);
        QVERIFY(other != built);
        QVERIFY(Address(nullptr, QVector<int>{1, 2, 3, 4, 5}, nullptr) != built);
        grown.invalidate();
        QVERIFY(grown.path().isEmpty());
        QCOMPARE(grown.at(0), -1);
    }

    void resolvesAgainByPathAfterDeletion()
    {
        Fixture f;
        Address toEntity = f.entity->address();
        // The copy is made while the original still exists. The test relies on it keeping the
        // entity's id, since the address finds it by path later.
        Entity* copy = new Entity(*f.entity, true);
        delete f.entity;
        // The deleted entity is no longer found, yet the address stays valid because its document
        // and path remain.
        QCOMPARE(toEntity.entity(), nullptr);
        QVERIFY(toEntity.isValid());

        f.document.appendEntity(copy, -1);
        QCOMPARE(toEntity.entity(), copy);
        QCOMPARE(toEntity.cachedNode(), copy);
    }

    void keyAddressFollowsPosition()
    {
        Fixture f;
        Address toLast = f.timeline->key(2)->address();
        Address toMiddle = f.timeline->key(1)->address();
        TimelineKey* third = f.timeline->key(2);
        // The third key moves from position 2 to 1. An address that resolves position 1 now finds
        // it, while the address taken from the third key itself still has it cached.
        delete f.timeline->key(1);

        QCOMPARE(toMiddle.key(), third);
        QCOMPARE(toLast.cachedNode(), third);
        // Only key 0 is left, so the last key cannot be found again, but the timeline part of the
        // same path still resolves.
        delete third;
        QCOMPARE(toLast.key(), nullptr);
        QVERIFY(toLast.isValid());
        QCOMPARE(toLast.timeline(), f.timeline);
    }

    void mainlineKeyAndRefShareOneAddress()
    {
        Fixture f;
        ObjectRef* second = f.mainKey->refFromTypeAndIndex(0, 1);
        Address address = second->address();
        QCOMPARE(address.refType(), 0);
        QCOMPARE(address.refIndex(), 1);

        // Asking for the key moves the cache from the ref to the key and takes the registration
        // along, which is why the ref's count drops to 0. Calling ref() afterwards moves it back.
        QCOMPARE(address.mainlineKey(), f.mainKey);
        QCOMPARE(address.cachedNode(), f.mainKey);
        QCOMPARE(second->addressesPointingHereCount(), 0);
        QCOMPARE(address.ref(), second);
        QCOMPARE(address.cachedNode(), second);
        // With a ref cached, the const lookup returns null instead of resolving the key.
        QCOMPARE(address.mainlineKeyConst(), nullptr);
    }

    void resolversDoNotConfuseClasses()
    {
        Fixture f;
        Address toTimeline = f.timeline->address();
        // Looking up a parent leaves the timeline cached, unlike the switch between mainline key
        // and ref above.
        QCOMPARE(toTimeline.animation(), f.animation);
        QCOMPARE(toTimeline.cachedNode(), f.timeline);
        // The path has an entity, an animation and an object id, which must not be taken for the
        // path of the object itself.
        QCOMPARE(toTimeline.object(), nullptr);
        QCOMPARE(toTimeline.entity(), f.entity);
        QCOMPARE(toTimeline.cachedNode(), f.timeline);
        QCOMPARE(toTimeline.cachedNode()->kelvaneItemType(), int(KelvaneModelItem::TimelineItem));

        Address toKey = f.timeline->key(0)->address();
        QCOMPARE(toKey.timeline(), f.timeline);
        QCOMPARE(toKey.key(), f.timeline->key(0));

        // Unresolved addresses of the same layout find the right class by path.
        Address objectPath(&f.document, f.object->address().path(), nullptr);
        QCOMPARE(objectPath.object(), f.object);
        Address keyPath(&f.document, toKey.path(), nullptr);
        QCOMPARE(keyPath.key(), f.timeline->key(0));
        Address refPath(&f.document, f.mainKey->refFromTypeAndIndex(1, 0)->address().path(), nullptr);
        QCOMPARE(refPath.ref(), f.mainKey->refFromTypeAndIndex(1, 0));
        // The entity resolves but has no animation with this id, so the result is null.
        QCOMPARE(Address(&f.document, {f.entity->id(), 999}, nullptr).animation(), nullptr);
    }

    void equalityComparesPathAndDocumentOnly()
    {
        Fixture f;
        Address cached = f.object->address();
        Address uncached(&f.document, cached.path(), nullptr);
        QVERIFY(cached == uncached);
        // The same object with a variable line attached: the kind differs, but equality ignores
        // the line.
        Address asLine(f.object, LineId(VAR_INT, 3));
        QCOMPARE(asLine.kind(), int(Address::ObjectVariableKind));
        QVERIFY(asLine == cached);

        KelxData other;
        // The same ids in another document are a different address.
        QVERIFY(!(Address(&other, cached.path(), nullptr) == cached));
        QVERIFY(Address(static_cast<Object*>(nullptr), LineId()) == Address());
    }

    void assignmentMovesRegistration()
    {
        Fixture f;
        // Counts are compared with these starting values, so addresses that the model itself may
        // hold do not disturb the test.
        const int entityBase = f.entity->addressesPointingHereCount();
        const int objectBase = f.object->addressesPointingHereCount();
        Address holder = f.entity->address();
        QCOMPARE(f.entity->addressesPointingHereCount(), entityBase + 1);
        holder = f.object->address();
        QCOMPARE(f.entity->addressesPointingHereCount(), entityBase);
        QCOMPARE(f.object->addressesPointingHereCount(), objectBase + 1);
        // Self-assignment must neither drop the registration nor add a second one.
        holder = holder;
        QCOMPARE(f.object->addressesPointingHereCount(), objectBase + 1);
        holder.invalidate();
        QCOMPARE(f.object->addressesPointingHereCount(), objectBase);
        QVERIFY(!holder.isValid());
        QVERIFY(holder.path().isEmpty());
    }

    // Repointing in place ends as the constructed address would, registered with the new node only.
    void setNodePathActsAsAFreshAddress()
    {
        Fixture f;
        ObjectRef* first = f.mainKey->boneRef(0);
        ObjectRef* second = f.mainKey->boneRef(1);
        const int timelineBase = f.timeline->addressesPointingHereCount();
        const int firstBase = first->addressesPointingHereCount();
        const int secondBase = second->addressesPointingHereCount();
        // Starts as a line address with a time, so that the checks below can show that kind, line
        // time and registration are all replaced.
        Address holder(f.timeline, LineTimeId(VAR_STRING, 3, 40));
        QCOMPARE(holder.kind(), int(Address::TimelineLineKind));
        QCOMPARE(f.timeline->addressesPointingHereCount(), timelineBase + 1);

        const Address expected = second->address();
        holder.setNodePath(&f.document, {f.entity->id(), f.animation->id(), f.mainKey->id(), 0, 1}, second);
        QVERIFY(holder == expected);
        QCOMPARE(holder.kind(), int(Address::NodeKind));
        QCOMPARE(holder.lineAndTime().time, -1);
        QCOMPARE(holder.ref(), second);
        QCOMPARE(f.timeline->addressesPointingHereCount(), timelineBase);
        // Two more than at the start: expected and holder both point at the second ref.
        QCOMPARE(second->addressesPointingHereCount(), secondBase + 2);

        holder.setNodePath(&f.document, {f.entity->id(), f.animation->id(), f.mainKey->id(), 0, 0}, first);
        // The temporary address is gone at the end of this statement, so it does not add to the
        // count of the first ref checked below.
        QVERIFY(holder == first->address());
        QCOMPARE(second->addressesPointingHereCount(), secondBase + 1);
        QCOMPARE(first->addressesPointingHereCount(), firstBase + 1);

        // Once the node goes, the address keeps its path and forgets the node.
        delete f.mainKey->removeBoneRef(0);
        QCOMPARE(holder.cachedNode(), nullptr);
        QCOMPARE(holder.pathLength(), 5);
    }

    void wrapperCopiesStayRegistered()
    {
        Fixture f;
        AddressWrapper* original = new AddressWrapper(f.entity->address());
        AddressWrapper copy(*original);
        // The vector reallocates as it grows, so wrappers change their place in memory and their
        // registrations have to follow.
        QVector<AddressWrapper> grown;
        for (int i = 0; i < 50; ++i)
            grown.append(copy);
        // The original, the copy and 50 in the vector make 52; after the original and the vector
        // are gone, only the copy is left.
        QCOMPARE(f.entity->addressesPointingHereCount(), 52);
        delete original;
        grown.clear();
        QCOMPARE(f.entity->addressesPointingHereCount(), 1);
        QCOMPARE(copy->entity(), f.entity);
    }

    void addressOutlivesItsDocument()
    {
        // Declared outside the block so that it is still there when the fixture and its document
        // are destroyed. Unlike after the deletion of a single node, the address is then invalid.
        Address address;
        {
            Fixture f;
            address = f.animation->address();
        }
        QVERIFY(!address.isValid());
        QCOMPARE(address.cachedNode(), nullptr);
        QCOMPARE(address.animation(), nullptr);
    }

    void filesResolveThroughTheirFolder()
    {
        KelxData document;
        Folder* folder = new Folder("images");
        document.appendFolder(folder);
        File* file = new File("images/a.png");
        folder->appendFile(file);

        Address byPath(&document, {folder->id(), file->id()}, nullptr);
        QCOMPARE(byPath.file(), file);
        QCOMPARE(byPath.folder(), folder);
        // A path that stops at the folder still resolves the folder but must not produce a file.
        Address folderOnly(&document, {folder->id()}, nullptr);
        QCOMPARE(folderOnly.file(), nullptr);
        QCOMPARE(folderOnly.folder(), folder);

        // Through the character map: the redirect names the file shown instead.
        File* replacement = new File("images/b.png");
        folder->appendFile(replacement);
        *file->charMapTarget() = replacement->address();
        // The path still names the original file; passing true makes the lookup follow the
        // redirect.
        QCOMPARE(byPath.file(true), replacement);
    }

    void valueLineAddresses()
    {
        Fixture f;
        Address tags(f.timeline, LineTimeId(VAR_TAG, LineId::NO_ID, 250));
        QCOMPARE(tags.kind(), int(Address::TimelineLineKind));
        QCOMPARE(tags.line(), LineId(VAR_TAG, LineId::NO_ID));
        QCOMPARE(tags.lineAndTime().time, 250);
        QCOMPARE(tags.lineHolder(), f.timeline->valueLines());
        QCOMPARE(tags.valLineName(), QString("tags"));

        Address variable(f.animation, LineId(VAR_INT, 7));
        // A LineId carries no time, and the address reports that as -1.
        QCOMPARE(variable.lineAndTime().time, -1);
        QCOMPARE(variable.lineHolder(), f.animation->valueLines());
        // The fixture defines no variable 7, so there is no name to show, although the animation's
        // line holder is found.
        QCOMPARE(variable.valLineName(), QString());

        // Here an entity address with a line has no line holder, and neither has one built from a
        // null timeline.
        QCOMPARE(Address(f.entity, LineId(VAR_INT, 7)).lineHolder(), nullptr);
        QCOMPARE(Address(static_cast<Timeline*>(nullptr), LineId()).lineHolder(), nullptr);
    }
};

QTEST_MAIN(TestAddress)
#include "tst_address.moc"
