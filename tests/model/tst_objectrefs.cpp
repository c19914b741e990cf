/*
 * Checks how an object's references in the mainline keys work together with its timeline keys. The
 * references give the hierarchy, separately for each mainline key, while the timeline keys store
 * transforms relative to the parent bone; world transforms and in-between poses come from
 * combining the two. The tests go from lookups and the cached parent, through walks along the
 * ancestor chain, to reparenting and blending between keys whose hierarchies differ. currentInfo()
 * holds a stored result, so updateCurrentInfo() has to run before a test relies on it, whereas
 * unmappedInfo() follows later changes by itself. Tests with a canvas scene share the static
 * EditorContext::mainScene.
 */
#include <QtTest>

#include <cmath>

#include "canvas/editorcontext.h"
#include "canvas/kelvanecanvasscene.h"
#include "document/file.h"
#include "document/folder.h"
#include "model/animation.h"
#include "model/boneref.h"
#include "model/entity.h"
#include "model/kelvanesettings.h"
#include "model/mainlinekey.h"
#include "model/object.h"
#include "model/timeline.h"
#include "model/timelinekey.h"
#include "model/zorderref.h"
#include "support/modelfixture.h"

// Needed for DisplayInfo to be a column type in the data tables and to be read back with QFETCH.
Q_DECLARE_METATYPE(DisplayInfo)

namespace {

// Bones R (root), A under R and B under A, and a sprite S under B, in the
// mainline keys at 0, 500 and 1000; their timeline keys stand at 0 and 1000 only.
struct Chain : ModelFixture
{
    // These initialisers run in the order of declaration, after the ModelFixture base and before
    // the constructor body, so the objects and mainline keys exist when the body links them.
    Object* r = addObject("r", BoneObjectType);
    Object* a = addObject("a", BoneObjectType);
    Object* b = addObject("b", BoneObjectType);
    Object* s = addObject("s", SpriteObjectType);
    MainlineKey* start = addMainlineKey(0);
    MainlineKey* middle = addMainlineKey(500);
    MainlineKey* end = addMainlineKey(1000);

    Chain()
    {
        // The order fixes the positions in each key's bone list: r is 0, a is 1 and b is 2. Tests
        // that use boneRef(1) or compare address paths rely on it.
        for (MainlineKey* key : {start, middle, end}) {
            addRef(key, r);
            addRef(key, a, r);
            addRef(key, b, a);
            addRef(key, s, b);
        }
        // Over the whole span r slides 100 to the right, and b moves 20 and turns 90 degrees
        // inside a. a and s keep their local transforms, so their world movement comes from the
        // bones above them.
        addKey(r, 0, transform(0, 0, 90));
        addKey(r, 1000, transform(100, 0, 90));
        addKey(a, 0, transform(100, 0, 0, 2, 2));
        addKey(a, 1000, transform(100, 0, 0, 2, 2));
        addKey(b, 0, transform(0, 0, 0));
        addKey(b, 1000, transform(20, 0, 90));
        addKey(s, 0, transform(5, 0));
        addKey(s, 1000, transform(5, 0));
    }

    // An object has a separate reference in each mainline key, so the key matters as much as the
    // object.
    ObjectRef* ref(MainlineKey* key, Object* object) { return key->refFromId(object->id(), -1); }
};

// Two mainline keys, at 0 and 1000, with bones and a sprite whose hierarchy differs between them.
struct TwoPoses : ModelFixture
{
    // No references or timeline keys are added here; each test builds the two hierarchies it wants
    // to compare.
    Object* g = addObject("g", BoneObjectType);
    Object* p = addObject("p", BoneObjectType);
    Object* s = addObject("s", SpriteObjectType);
    MainlineKey* first = addMainlineKey(0);
    MainlineKey* second = addMainlineKey(1000);

    ObjectRef* ref(MainlineKey* key, Object* object) { return key->refFromId(object->id(), -1); }
};

}

class TestObjectRefs : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void placeInTheTree();
    void skinReferences();
    void copiesStartANewSortId();
    void chainNavigation();
    void lineageAndNextOfKin();
    void cachedParentIsRevalidated();
    void sceneOverridesTheParent();
    void parentCyclesFromAFileAreBounded();
    void reparentingRefusesCycles();

    void worldTransformsOfAChain_data();
    void worldTransformsOfAChain();
    void reparentingKeepsTheWorldTransform();
    void reparentingRules();

    void otherKeyUnderTheSameParent();
    void otherKeyUnderAParentStillThere();
    void otherKeyUnderAnAncestorOnly();
    void pivotFollowsTheEarlierKey_data();
    void pivotFollowsTheEarlierKey();
    void snapshotsForSaving();
};

void TestObjectRefs::cleanup()
{
    // The scene is a local of the test that sets it, so the pointer must not survive into the next
    // one.
    EditorContext::mainScene = nullptr;
}

// First a reference that stands in no key, where each lookup has to fall back to null, -1, NO_TIME
// or an identity transform, then one inside a complete tree.
void TestObjectRefs::placeInTheTree()
{
    BoneRef loose;
    QCOMPARE(loose.parentMainlineKey(), nullptr);
    QCOMPARE(loose.parentAnimation(), nullptr);
    QCOMPARE(loose.timeline(), nullptr);
    QCOMPARE(loose.object(), nullptr);
    QCOMPARE(loose.name(), QString());
    QCOMPARE(loose.objectType(), int(NoObjectType));
    QVERIFY(!loose.isBone());
    QVERIFY(!loose.includeInPaste());
    QCOMPARE(loose.time(), TimelineKey::NO_TIME);
    QCOMPARE(loose.timelineKey(false, false, true), nullptr);
    QCOMPARE(loose.boneChild(0), nullptr);
    QCOMPARE(loose.segmentParentBoneId(0), -1);
    QVERIFY(loose.address().path().isEmpty());
    // The path is empty because there are no ancestors to collect ids from, yet the address still
    // knows its node.
    QCOMPARE(loose.address().cachedNode(), &loose);
    TimelineKey untouched(transform(1, 2), 3);
    // Without a timeline there is nothing to blend, so the key passed in must come back with its
    // time and transform unchanged.
    loose.tweenedKey(&untouched);
    QCOMPARE(untouched.storedTime(), 3);
    COMPARE_TRANSFORM(loose.displayInfo(), DisplayInfo());
    COMPARE_TRANSFORM(loose.unmappedInfo(), DisplayInfo());

    Chain f;
    ObjectRef* s = f.ref(f.middle, f.s);
    QCOMPARE(s->parentAnimation(), f.animation);
    QCOMPARE(s->parentEntity(), f.entity);
    QCOMPARE(s->timeline(), f.timelineOf(f.s));
    QCOMPARE(s->object(), f.s);
    QCOMPARE(s->name(), QString("s"));
    QVERIFY(s->isSprite());
    QVERIFY(!s->isBone());
    QCOMPARE(s->refType(), 1);
    QCOMPARE(s->time(), 500);
    QCOMPARE(s->parentBoneObj(), f.b);
    QCOMPARE(s->parentBoneTimeline(false), f.timelineOf(f.b));
    // After the ids of entity, animation and mainline key come the kind of reference and its
    // position in that list: 1, 0 is the first sprite reference, and 0, 1 below is the second bone
    // reference.
    QCOMPARE(s->address().path(), (QVector<int>{f.entity->id(), f.animation->id(), f.middle->id(), 1, 0}));
    QCOMPARE(f.ref(f.middle, f.a)->address().path(),
             (QVector<int>{f.entity->id(), f.animation->id(), f.middle->id(), 0, 1}));

    // Keys of the reference: none stands exactly at 500; the one in force is at 0.
    TimelineKey* atStart = f.timelineOf(f.s)->key(0);
    // The first flag asks for a key exactly at the reference's time. With false the search falls
    // back to the latest key before it, here the one at 0.
    QCOMPARE(s->timelineKey(true, false, false), nullptr);
    QCOMPARE(s->timelineKey(false, false, false), atStart);
    QCOMPARE(s->timelineKey(false, true, false), atStart);
    QCOMPARE(f.ref(f.end, f.s)->timelineKey(true, false, false), f.timelineOf(f.s)->key(1));
    TimelineKey tweened;
    f.ref(f.middle, f.b)->tweenedKey(&tweened);
    // 500 is halfway between b's keys at 0 and 1000, so (0, 0, 0) and (20, 0, 90) give (10, 0,
    // 45).
    COMPARE_TRANSFORM(tweened.displayInfo(), transform(10, 0, 45));
    QCOMPARE(tweened.storedTime(), 500);
}

// One skin timeline appears in the key several times: as a bone reference for the skin itself and
// as one z reference for each fragment.
void TestObjectRefs::skinReferences()
{
    ModelFixture f;
    Object* bone = f.addObject("bone", BoneObjectType);
    Object* skin = f.addObject("skin", SkinObjectType);
    MainlineKey* key = f.addMainlineKey(0);
    f.addRef(key, bone);
    Timeline* skins = f.timelineOf(skin);
    BoneRef* skinRef = key->appendBoneRef(new BoneRef(skins), -1);
    ZRef* fragment0 = key->appendZRef(new ZRef(skins, 0), -1);
    ZRef* fragment1 = key->appendZRef(new ZRef(skins, 1), -1);
    // Only fragment 1 gets a parent; fragment 0 stays a root, which is why its segment answers -1
    // below.
    fragment1->setParentId(bone->id(), DisplayInfo(), DisplayInfo(), false, false, nullptr);

    QVERIFY(skinRef->isSkin());
    QVERIFY(skinRef->isSkinFragment());
    QVERIFY(!fragment0->isSkin());
    QVERIFY(fragment0->isSkinFragment());
    QCOMPARE(skinRef->fragSegRef(1), fragment1);
    // There is no fragment 2, and a fragment cannot be asked for its siblings: both give null.
    QCOMPARE(skinRef->fragSegRef(2), nullptr);
    QCOMPARE(fragment0->fragSegRef(1), nullptr);
    QCOMPARE(skinRef->segmentParentBoneId(1), bone->id());
    QCOMPARE(skinRef->segmentParentBoneId(0), -1);
    QCOMPARE(fragment1->parentBoneRef(), key->boneRef(0));
    // setParentId() also enters the fragment in the bone's child list, so both directions agree.
    QCOMPARE(key->boneRef(0)->boneChild(0), fragment1);
}

void TestObjectRefs::copiesStartANewSortId()
{
    Chain f;
    ObjectRef* a = f.ref(f.start, f.a);
    a->setSortId(4);
    a->setLoadZIndex(2);
    a->setCurrentInfo(transform(7, 8));
    // Asking for the parent fills the cache, so the copy below is made from a reference that has
    // an answer stored.
    QCOMPARE(a->parentBoneRef(), f.ref(f.start, f.r));

    BoneRef copy(*static_cast<BoneRef*>(a));
    // The sort id starts again at -1, while the load z index, the ids, the child list and the
    // current transform are carried over.
    QCOMPARE(copy.sortId(), -1);
    QCOMPARE(copy.loadZIndex(), 2);
    QCOMPARE(copy.objectId(), f.a->id());
    QCOMPARE(copy.parentId(), f.r->id());
    QCOMPARE(copy.boneChildren(), a->boneChildren());
    QVERIFY(copy.includeInPaste());
    COMPARE_TRANSFORM(copy.currentInfo(), transform(7, 8));
    // The copy keeps r's id as its parent id but stands in no mainline key, so there is no list to
    // find r in.
    QCOMPARE(copy.parentBoneRef(), nullptr);

    // clone() keeps the kind of the reference even when called through the base class. The result
    // has no parent item, so the caller has to delete it.
    ObjectRef* clone = f.ref(f.start, f.s)->clone();
    QCOMPARE(clone->refType(), 1);
    QCOMPARE(clone->parent(), nullptr);
    QCOMPARE(clone->parentId(), f.b->id());
    delete clone;

    // Assigned into a reference of another key, the cached parent is revalidated there.
    ObjectRef* target = f.ref(f.end, f.b);
    // Fills the target's cache with a, so the assignment has a stale answer to get rid of.
    QCOMPARE(target->parentBoneRef(), f.ref(f.end, f.a));
    target->setTo(*a);
    QCOMPARE(target->sortId(), -1);
    QCOMPARE(target->objectId(), f.a->id());
    QCOMPARE(target->parentBoneRef(), f.ref(f.end, f.r));
    // The key now holds two references with a's id, at positions 1 and 2, and the lookup answers
    // with the first.
    QCOMPARE(f.end->refFromId(f.a->id(), -1), f.end->boneRef(1));
}

// The chain from s upwards is b, a, r, so these are 1, 2 and 3 steps away.
void TestObjectRefs::chainNavigation()
{
    Chain f;
    ObjectRef* r = f.ref(f.start, f.r);
    ObjectRef* a = f.ref(f.start, f.a);
    ObjectRef* b = f.ref(f.start, f.b);
    ObjectRef* s = f.ref(f.start, f.s);
    ObjectRef* elsewhere = f.ref(f.end, f.r);

    QCOMPARE(s->stepsToAnscestor(r), 3);
    QCOMPARE(s->stepsToAnscestor(b), 1);
    // A null ancestor counts the steps to the top of the chain.
    QCOMPARE(s->stepsToAnscestor(nullptr), 3);
    // The comparison is by reference, not by object: r's reference in another key is no ancestor
    // here, and neither is s of itself.
    QCOMPARE(s->stepsToAnscestor(elsewhere), -1);
    QCOMPARE(s->stepsToAnscestor(s), -1);
    QCOMPARE(s->anscestor(2), a);
    QCOMPARE(s->anscestor(3), r);
    // Three ancestors exist, so step 4 runs off the top; step 0 gives null rather than the
    // reference itself.
    QCOMPARE(s->anscestor(4), nullptr);
    QCOMPARE(s->anscestor(0), nullptr);
    QVERIFY(r->isBoneAncestorOf(s));
    QVERIFY(b->isBoneAncestorOf(s));
    QVERIFY(!s->isBoneAncestorOf(r));
    QVERIFY(!elsewhere->isBoneAncestorOf(s));
    QVERIFY(!r->isBoneAncestorOf(nullptr));

    QCOMPARE(r->parentBoneRef(), nullptr);
    QCOMPARE(r->stepsToAnscestor(nullptr), 0);
    // A root answers 0 even for a reference outside its chain, so 0 does not mean that the
    // ancestor was found.
    QCOMPARE(r->stepsToAnscestor(elsewhere), 0);
    QCOMPARE(r->anscestor(1), nullptr);

    QCOMPARE(a->boneChildCount(), 1);
    QCOMPARE(a->boneChild(0), b);
    QCOMPARE(a->boneChild(1), nullptr);
    QCOMPARE(a->boneChild(-1), nullptr);
    // s is a grandchild of a, not a child, so the list stays as it is.
    a->removeBoneChild(f.s->id(), -1);
    QCOMPARE(a->boneChildCount(), 1);
    a->removeBoneChild(f.b->id(), -1);
    QCOMPARE(a->boneChildCount(), 0);
}

// lineageEqual() compares the ancestors of two references by object, step by step up to the root;
// the two references themselves may belong to different objects.
void TestObjectRefs::lineageAndNextOfKin()
{
    Chain f;
    Object* c = f.addObject("c", BoneObjectType);
    Object* t = f.addObject("t", SpriteObjectType);
    // In the last key: t under a (one level less than s) and s under c, a second root.
    f.addRef(f.end, c);
    f.addRef(f.end, t, f.a);
    ObjectRef* sStart = f.ref(f.start, f.s);
    ObjectRef* sEnd = f.ref(f.end, f.s);
    ObjectRef* bStart = f.ref(f.start, f.b);
    ObjectRef* tEnd = f.ref(f.end, t);

    QVERIFY(sStart->lineageEqual(sEnd, nullptr, false));
    // Two roots have equal, empty lineages although r and c are different bones.
    QVERIFY(f.ref(f.start, f.r)->lineageEqual(f.ref(f.end, c), nullptr, false));
    // s has b, a, r above it and t only a, r, so they differ whichever side asks. b has a, r as
    // well and matches t.
    QVERIFY(!sStart->lineageEqual(tEnd, nullptr, false));
    QVERIFY(!tEnd->lineageEqual(sStart, nullptr, false));
    QVERIFY(bStart->lineageEqual(tEnd, nullptr, false));
    // When the reference itself is excluded there is no lineage left to match.
    QVERIFY(!sStart->lineageEqual(sEnd, sStart, false));

    // An excluded ancestor ends its chain there.
    ObjectRef* aStart = f.ref(f.start, f.a);
    QVERIFY(!sStart->lineageEqual(sEnd, aStart, false));
    // Without r the chain of s is b, a. That is as long as t's a, r, but the bones differ at each
    // step.
    QVERIFY(!sStart->lineageEqual(tEnd, f.ref(f.start, f.r), false));
    QVERIFY(!bStart->lineageEqual(tEnd, aStart, false));

    // s now has only c above it in the last key, against b, a, r in the first.
    f.ref(f.end, f.s)->setParentId(c->id(), DisplayInfo(), DisplayInfo(), false, false, nullptr);
    QVERIFY(!sStart->lineageEqual(sEnd, nullptr, false));

    // The nearest ancestor that the other key has too.
    f.end->deleteRef(f.ref(f.end, f.b), false, false);
    QCOMPARE(sStart->nextOfKin(f.end), f.ref(f.end, f.a));
    // The reference's own key gives null, even though its parent stands there.
    QCOMPARE(sStart->nextOfKin(f.start), nullptr);
    // r has no ancestors, so there is none to look for in the other key.
    QCOMPARE(f.ref(f.start, f.r)->nextOfKin(f.end), nullptr);
    QCOMPARE(bStart->nextOfKin(f.end), f.ref(f.end, f.a));
    f.end->deleteRef(f.ref(f.end, f.a), false, false);
    f.end->deleteRef(f.ref(f.end, f.r), false, false);
    // c is still in the last key, but it never was an ancestor of s in the first.
    QCOMPARE(sStart->nextOfKin(f.end), nullptr);
}

void TestObjectRefs::cachedParentIsRevalidated()
{
    Chain f;
    ObjectRef* s = f.ref(f.start, f.s);
    ObjectRef* b = f.ref(f.start, f.b);
    // Stores b as the cached parent, which the following changes then invalidate one after
    // another.
    QCOMPARE(s->parentBoneRef(), b);

    // Deleted and re-created: the new reference of the parent bone is found.
    delete b;
    // The parent id still names b, but no reference with that id is left in the key, and the
    // deleted one must not be returned.
    QCOMPARE(s->parentBoneRef(), nullptr);
    BoneRef* again = f.start->appendBoneRef(new BoneRef(f.timelineOf(f.b)), 0);
    QCOMPARE(s->parentBoneRef(), again);

    // Moved to another key: not answered from the cache.
    MainlineKey* other = f.addMainlineKey(700);
    other->appendBoneRef(again, -1);
    QCOMPARE(s->parentBoneRef(), nullptr);

    // Another reference that took the cached one's place in the list is not answered either.
    ObjectRef* bEnd = f.ref(f.end, f.b);
    ObjectRef* sEnd = f.ref(f.end, f.s);
    QCOMPARE(sEnd->parentBoneRef(), bEnd);
    // Pointer, key and position stay the same and only the object id changes, so the cache check
    // has to compare the id too.
    bEnd->setObjectId(f.addObject("x", BoneObjectType)->id());
    QCOMPARE(sEnd->parentBoneRef(), nullptr);
    bEnd->setObjectId(f.b->id());
    QCOMPARE(sEnd->parentBoneRef(), bEnd);
}

void TestObjectRefs::sceneOverridesTheParent()
{
    Chain f;
    KelvaneCanvasScene scene;
    EditorContext::mainScene = &scene;
    ObjectRef* s = f.ref(f.start, f.s);
    ObjectRef* r = f.ref(f.start, f.r);
    ObjectRef* b = f.ref(f.start, f.b);
    // While the override names s, the chosen bone r stands in for the parent b that its parent id
    // gives.
    scene.parentOverrideRef = s;
    scene.parentOverrideBone = r;
    QCOMPARE(s->parentBoneRef(), r);
    // The answer was cached, but it names another bone than the parent id.
    scene.parentOverrideRef = nullptr;
    QCOMPARE(s->parentBoneRef(), b);

    // A valid cache is answered first, and a root never looks at the override.
    scene.parentOverrideRef = s;
    QCOMPARE(s->parentBoneRef(), b);
    // This reference has no parent cached yet, so the override is consulted, and a null bone makes
    // it a root for as long as the override lasts.
    ObjectRef* sEnd = f.ref(f.end, f.s);
    scene.parentOverrideRef = sEnd;
    scene.parentOverrideBone = nullptr;
    QCOMPARE(sEnd->parentBoneRef(), nullptr);
    scene.parentOverrideRef = r;
    scene.parentOverrideBone = b;
    QCOMPARE(r->parentBoneRef(), nullptr);
    scene.parentOverrideRef = nullptr;
    // The null answer was not kept: once the override is gone, the parent id leads to b again.
    QCOMPARE(sEnd->parentBoneRef(), f.ref(f.end, f.b));
}

// Chain walks over a cycle have to end. Some calls are made without checking their result, since
// returning at all is what counts.
void TestObjectRefs::parentCyclesFromAFileAreBounded()
{
    Chain f;
    // In the middle key, r and a are made each other's parent, as a corrupt file could.
    ObjectRef* r = f.ref(f.middle, f.r);
    ObjectRef* a = f.ref(f.middle, f.a);
    ObjectRef* s = f.ref(f.middle, f.s);
    // setParentIdValue() writes just the id, without the cycle check and child list upkeep of
    // setParentId(), so the matching child entry is added by hand.
    r->setParentIdValue(f.a->id());
    a->appendBoneChild(f.r->id(), -1);

    QCOMPARE(r->parentBoneRef(), a);
    QCOMPARE(a->parentBoneRef(), r);
    QVERIFY(a->isBoneAncestorOf(r));
    QVERIFY(r->isBoneAncestorOf(a));
    // How far a walk gets inside the cycle is left open; it only has to end with a count that is
    // not negative.
    QVERIFY(s->stepsToAnscestor(nullptr) >= 0);
    QCOMPARE(s->stepsToAnscestor(f.ref(f.end, f.r)), -1);
    s->anscestor(100);
    QVERIFY(!s->lineageEqual(f.ref(f.start, f.s), nullptr, false));
    // b, the first step up, already exists in the last key, so this answer comes before the cycle
    // is reached.
    QCOMPARE(s->nextOfKin(f.end), f.ref(f.end, f.b));
    s->unmappedInfo();
    // This goes down the child lists instead of up the parents, and they form a loop as well: r
    // lists a, and a lists r.
    r->updateCurrentInfo(nullptr, false, true, false);
    f.animation->updateRefCurrentInfo(false);

    // Blending towards and away from a key whose reference hangs in the cycle.
    f.addKey(f.s, 500, transform(5, 0));
    // s now hangs directly in the cycle at 500. Of the two times below, 250 blends towards that
    // key and 750 away from it.
    s->setParentIdValue(f.r->id());
    TimelineKey shown;
    f.timelineOf(f.s)->keyFromTime(&shown, 250, false, nullptr);
    f.timelineOf(f.s)->keyFromTime(&shown, 750, false, nullptr);
    s->dynamicBInfo(f.ref(f.end, f.s), true, nullptr, false);

    // A reference naming itself as parent is a root.
    ObjectRef* b = f.ref(f.middle, f.b);
    b->setParentIdValue(f.b->id());
    QCOMPARE(b->parentBoneRef(), nullptr);
    QCOMPARE(b->stepsToAnscestor(nullptr), 0);
    QVERIFY(!b->isBoneAncestorOf(b));
    f.middle->updateCurrentInfo(false);

    // Deleting a reference of the cycle ends.
    f.middle->deleteRef(r, true, false);
    // r's deletion frees a from its parent and removes r from a's child list, where b remains as
    // the one entry.
    QCOMPARE(a->parentId(), -1);
    QCOMPARE(a->boneChildCount(), 1);
    QCOMPARE(s->parentBoneRef(), nullptr);
}

// A parent that is the reference itself or lies below it must be refused as a whole: ids, child
// lists and the stored transform all stay as they were.
void TestObjectRefs::reparentingRefusesCycles()
{
    Chain f;
    ObjectRef* r = f.ref(f.start, f.r);
    ObjectRef* a = f.ref(f.start, f.a);
    ObjectRef* b = f.ref(f.start, f.b);
    const QVector<ObjectRef::ChildId> childrenOfB = b->boneChildren();

    r->setParentId(f.b->id(), DisplayInfo(), DisplayInfo(), false, true, nullptr);
    a->setParentId(f.a->id(), DisplayInfo(), DisplayInfo(), false, true, nullptr);
    a->setParentId(f.b->id(), DisplayInfo(), DisplayInfo(), false, true, nullptr);
    QCOMPARE(r->parentId(), -1);
    QCOMPARE(a->parentId(), f.r->id());
    QCOMPARE(b->boneChildren(), childrenOfB);
    QCOMPARE(a->boneChildCount(), 1);
    // The fifth argument was true, with which an accepted move may rewrite the key, so this shows
    // that the refusal comes before any writing.
    COMPARE_TRANSFORM(f.timelineOf(f.r)->key(0)->displayInfo(), transform(0, 0, 90));
}

// At time 0, a's offset (100, 0) is turned by r's 90 degrees to (0, 100). b adds nothing, and s's
// 5 units are doubled by a's scale and turned as well, which gives (0, 110).
void TestObjectRefs::worldTransformsOfAChain_data()
{
    QTest::addColumn<int>("time");
    QTest::addColumn<DisplayInfo>("rWorld");
    QTest::addColumn<DisplayInfo>("aWorld");
    QTest::addColumn<DisplayInfo>("bWorld");
    QTest::addColumn<DisplayInfo>("sWorld");

    // r turns everything below it a quarter turn clockwise; a doubles the scale.
    QTest::newRow("on the keys") << 0 << transform(0, 0, 90) << transform(0, 100, 90, 2, 2)
                                 << transform(0, 100, 90, 2, 2) << transform(0, 110, 90, 2, 2);
    // At 500, r is at (50, 0) and a at (50, 100). b's blended (10, 0, 45) becomes 20 units down,
    // so (50, 120) at 135 degrees. s lies 10 units from there along 135 degrees, which is the same
    // distance to the left as down.
    QTest::newRow("between the keys") << 500 << transform(50, 0, 90) << transform(50, 100, 90, 2, 2)
                                      << transform(50, 120, 135, 2, 2)
                                      << transform(50 - 10 * std::sqrt(0.5), 120 + 10 * std::sqrt(0.5), 135, 2, 2);
}

void TestObjectRefs::worldTransformsOfAChain()
{
    QFETCH(int, time);
    QFETCH(DisplayInfo, rWorld);
    QFETCH(DisplayInfo, aWorld);
    QFETCH(DisplayInfo, bWorld);
    QFETCH(DisplayInfo, sWorld);
    Chain f;
    MainlineKey* key = f.animation->mainlineKeyFromTime(time, true);
    // Writes the world transforms into the references; the comparisons with currentInfo() below
    // read what this call stored.
    key->updateCurrentInfo(false);

    const QVector<QPair<Object*, DisplayInfo>> expected = {{f.r, rWorld}, {f.a, aWorld}, {f.b, bWorld}, {f.s, sWorld}};
    for (const auto& entry : expected) {
        ObjectRef* ref = f.ref(key, entry.first);
        COMPARE_TRANSFORM(ref->currentInfo(), entry.second);
        // unmappedInfo() works its way through the parents and has to arrive at the same transform
        // as the stored one.
        COMPARE_TRANSFORM(ref->unmappedInfo(), entry.second);
    }
    COMPARE_TRANSFORM(f.ref(key, f.s)->parentBoneCurrentInfo(false), bWorld);
    // A root has no parent bone, so an identity transform takes its place.
    COMPARE_TRANSFORM(f.ref(key, f.r)->parentBoneCurrentInfo(false), DisplayInfo());

    // The parent's key exactly at the mainline key's time, when there is one.
    ObjectRef* a = f.ref(key, f.a);
    if (time == 0) {
        QCOMPARE(a->parentBoneTimelineKey(), f.timelineOf(f.r)->key(0));
        // The pointers are compared, not the values: the result refers to the transform inside the
        // parent's key.
        QCOMPARE(a->parentBoneDisplayInfo(), &f.timelineOf(f.r)->key(0)->displayInfo());
    } else {
        QCOMPARE(a->parentBoneTimelineKey(), nullptr);
        QCOMPARE(a->parentBoneDisplayInfo(), nullptr);
    }
}

// setParentId() takes the world transforms of the old and the new parent. The key's transform is
// taken out of the first space and into the second, so the sprite stays where it is. An identity
// transform stands for having no parent.
void TestObjectRefs::reparentingKeepsTheWorldTransform()
{
    Chain f;
    Object* c = f.addObject("c", BoneObjectType);
    f.addRef(f.start, c, f.r);
    // Turn, offset and scale all differ from b's, so a conversion that leaves one of them out
    // shows up in the world transform.
    f.addKey(c, 0, transform(-30, 40, 200, 0.5, 0.5));
    // The parents' currentInfo() is handed to setParentId() below, so it has to be up to date
    // first. The bones do not move afterwards, so it stays valid for all three moves.
    f.start->updateCurrentInfo(false);
    ObjectRef* s = f.ref(f.start, f.s);
    ObjectRef* b = f.ref(f.start, f.b);
    ObjectRef* cRef = f.ref(f.start, c);
    TimelineKey* key = f.timelineOf(f.s)->key(0);
    const DisplayInfo local = key->displayInfo();
    const DisplayInfo world = s->unmappedInfo();

    s->setParentId(-1, b->currentInfo(), DisplayInfo(), false, true, nullptr);
    QCOMPARE(s->parentBoneRef(), nullptr);
    QCOMPARE(b->boneChildCount(), 0);
    // With no parent, local and world transform are the same thing.
    COMPARE_TRANSFORM(key->displayInfo(), world);

    s->setParentId(c->id(), DisplayInfo(), cRef->currentInfo(), false, true, nullptr);
    QCOMPARE(s->parentBoneRef(), cRef);
    QCOMPARE(cRef->boneChild(0), s);
    COMPARE_TRANSFORM(s->unmappedInfo(), world);

    s->setParentId(f.b->id(), cRef->currentInfo(), b->currentInfo(), false, true, nullptr);
    QCOMPARE(cRef->boneChildCount(), 0);
    QCOMPARE(b->boneChild(0), s);
    COMPARE_TRANSFORM(s->unmappedInfo(), world);
    // Back under b, the key has to hold its original local transform again, so the three
    // conversions cancel out.
    COMPARE_TRANSFORM(key->displayInfo(), local);
}

void TestObjectRefs::reparentingRules()
{
    Chain f;
    Object* t = f.addObject("t", SpriteObjectType);
    f.addRef(f.start, t);
    f.start->updateCurrentInfo(false);
    ObjectRef* r = f.ref(f.start, f.r);
    ObjectRef* s = f.ref(f.start, f.s);
    ObjectRef* b = f.ref(f.start, f.b);
    TimelineKey* rootKey = f.timelineOf(f.r)->key(0);
    TimelineKey* spriteKey = f.timelineOf(f.s)->key(0);

    // A root stays a root; nothing hangs under a sprite.
    r->setParentId(-1, DisplayInfo(), transform(9, 9), false, true, nullptr);
    QCOMPARE(r->parentId(), -1);
    COMPARE_TRANSFORM(rootKey->displayInfo(), transform(0, 0, 90));
    s->setParentId(t->id(), b->currentInfo(), DisplayInfo(), false, true, nullptr);
    QCOMPARE(s->parentId(), f.b->id());
    COMPARE_TRANSFORM(spriteKey->displayInfo(), transform(5, 0));

    // Without a key exactly at the mainline key's time only the hierarchy changes.
    ObjectRef* sMiddle = f.ref(f.middle, f.s);
    // s has keys at 0 and 1000 but none at 500. The two transforms passed in are therefore not
    // used, and neither neighbouring key may change.
    sMiddle->setParentId(f.a->id(), transform(1, 1), transform(2, 2), false, true, nullptr);
    QCOMPARE(sMiddle->parentBoneRef(), f.ref(f.middle, f.a));
    QCOMPARE(f.ref(f.middle, f.b)->boneChildCount(), 0);
    COMPARE_TRANSFORM(spriteKey->displayInfo(), transform(5, 0));
    COMPARE_TRANSFORM(f.timelineOf(f.s)->key(1)->displayInfo(), transform(5, 0));

    // A parent id that names no reference of the key: a root that keeps the id.
    s->setParentId(12345, b->currentInfo(), transform(500, 500), false, true, nullptr);
    QCOMPARE(s->parentId(), 12345);
    QCOMPARE(s->parentBoneRef(), nullptr);
    QCOMPARE(b->boneChildCount(), 0);
    // The (500, 500) passed for the unknown parent is ignored, and the key receives the world
    // transform: b at (0, 100), turned by 90 degrees with scale 2, takes (5, 0) to (0, 110).
    COMPARE_TRANSFORM(spriteKey->displayInfo(), transform(0, 110, 90, 2, 2));
}

// dynamicBInfo() gives the other key's transform in the parent space of the reference it is called
// on. With the same parent on both sides no conversion is needed, and the stored transform comes
// back.
void TestObjectRefs::otherKeyUnderTheSameParent()
{
    Chain f;
    ObjectRef* b = f.ref(f.start, f.b);
    COMPARE_TRANSFORM(b->dynamicBInfo(f.ref(f.end, f.b), false, nullptr, false), transform(20, 0, 90));
    // Without another reference the result is b's own transform at 0, not the one at 1000.
    COMPARE_TRANSFORM(b->dynamicBInfo(nullptr, false, nullptr, false), transform(0, 0, 0));

    // The in-between key blends the stored transforms.
    TimelineKey shown;
    f.timelineOf(f.b)->keyFromTime(&shown, 250, false, nullptr);
    // 250 is a quarter of the way, so 20 becomes 5 and 90 degrees become 22.5.
    COMPARE_TRANSFORM(shown.displayInfo(), transform(5, 0, 22.5));
}

void TestObjectRefs::otherKeyUnderAParentStillThere()
{
    // s hangs under p at first and is a root in the second key, where p still exists.
    TwoPoses f;
    f.addRef(f.first, f.p);
    f.addRef(f.first, f.s, f.p);
    f.addRef(f.second, f.p);
    f.addRef(f.second, f.s);
    f.addKey(f.p, 0, transform(100, 0));
    f.addKey(f.p, 1000, transform(200, 0));
    f.addKey(f.s, 0, transform(10, 0));
    f.addKey(f.s, 1000, transform(300, 50));

    // In the second key s stands at (300, 50) in the world and p at (200, 0), so seen from p it is
    // at (100, 50).
    COMPARE_TRANSFORM(f.ref(f.first, f.s)->dynamicBInfo(f.ref(f.second, f.s), false, nullptr, false),
                      transform(100, 50));
    TimelineKey shown;
    f.timelineOf(f.s)->keyFromTime(&shown, 500, false, nullptr);
    // Halfway between the stored (10, 0) and the converted (100, 50).
    COMPARE_TRANSFORM(shown.displayInfo(), transform(55, 25));
    // displayInfoFromTime() does not convert between parents: it blends the stored 10 and 300 to
    // 155.
    QCOMPARE(f.timelineOf(f.s)->displayInfoFromTime(500).x(), 155.0);
}

void TestObjectRefs::otherKeyUnderAnAncestorOnly()
{
    // s hangs under p under g at first; in the second key p is gone and s hangs under g, which moved.
    TwoPoses f;
    f.addRef(f.first, f.g);
    f.addRef(f.first, f.p, f.g);
    f.addRef(f.first, f.s, f.p);
    f.addRef(f.second, f.g);
    f.addRef(f.second, f.s, f.g);
    f.addKey(f.g, 0, transform(0, 0));
    f.addKey(f.g, 1000, transform(100, 0));
    // p has this one key only, so its offset of 50 also holds at 1000, where it would stand at 150
    // under the moved g. s stands at 110 there, 40 to the left of it.
    f.addKey(f.p, 0, transform(50, 0));
    f.addKey(f.s, 0, transform(10, 0));
    f.addKey(f.s, 1000, transform(10, 0));

    // s's place in the second key, relative to where p would be under g there.
    COMPARE_TRANSFORM(f.ref(f.first, f.s)->dynamicBInfo(f.ref(f.second, f.s), false, nullptr, false),
                      transform(-40, 0));
}

// The earlier key has a centred pivot and the later one the default. The expected result tells
// whether the earlier pivot is taken over and whether the position has to make up for it.
void TestObjectRefs::pivotFollowsTheEarlierKey_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("sameImage");
    QTest::addColumn<DisplayInfo>("expected");

    DisplayInfo centred = transform(0, 0);
    centred.setPivot(0.5, 0.5, false);
    DisplayInfo moved = transform(50, 50);
    moved.setPivot(0.5, 0.5, false);
    // A sprite takes over the pivot only when both keys show the same image, and its position
    // stays. A box takes it over regardless of the image and moves by 50 on both axes. A point
    // keeps its own pivot.
    QTest::newRow("sprite, same image") << int(SpriteObjectType) << true << centred;
    QTest::newRow("sprite, other image") << int(SpriteObjectType) << false << transform(0, 0);
    QTest::newRow("box keeps its corner") << int(BoxObjectType) << false << moved;
    QTest::newRow("point") << int(PointObjectType) << true << transform(0, 0);
}

void TestObjectRefs::pivotFollowsTheEarlierKey()
{
    QFETCH(int, type);
    QFETCH(bool, sameImage);
    QFETCH(DisplayInfo, expected);
    ModelFixture f;
    Folder* folder = new Folder("images");
    f.document.appendFolder(folder);
    File* image = new File("a.png");
    File* other = new File("b.png");
    folder->appendFile(image);
    folder->appendFile(other);
    Object* object = f.addObject("object", ObjectType(type));
    MainlineKey* first = f.addMainlineKey(0);
    MainlineKey* second = f.addMainlineKey(1000);
    f.addRef(first, object);
    f.addRef(second, object);
    DisplayInfo centred;
    centred.setPivot(0.5, 0.5, false);
    f.addKey(object, 0, centred)->fileInfo().setFile(image);
    // The later key differs from the first in its pivot and, in the rows with another image, in
    // its file.
    f.addKey(object, 1000, DisplayInfo())->fileInfo().setFile(sameImage ? image : other);

    const DisplayInfo b = first->refFromId(object->id(), -1)->dynamicBInfo(second->refFromId(object->id(), -1),
                                                                           false, nullptr, false);
    COMPARE_TRANSFORM(b, expected);
    QCOMPARE(b.pivotX(false), expected.pivotX(false));
    QCOMPARE(b.pivotY(false), expected.pivotY(false));
}

// With true as the second argument, dynamicBInfo() also leaves its result as a snapshot in the
// timeline key of the reference it is called on, or removes the snapshot when none is needed.
void TestObjectRefs::snapshotsForSaving()
{
    Chain f;
    Timeline* sprites = f.timelineOf(f.s);
    TimelineKey* first = sprites->key(0);
    TimelineKey* last = sprites->key(1);
    ObjectRef* sStart = f.ref(f.start, f.s);
    ObjectRef* sEnd = f.ref(f.end, f.s);

    // The last key of a timeline that does not loop has no next key, so nothing to snapshot.
    COMPARE_TRANSFORM(sEnd->dynamicBInfo(nullptr, true, nullptr, false), transform(5, 0));
    QCOMPARE(last->dynamicSave().snapshot(), nullptr);

    // Looping, the next key is the first one again.
    f.animation->setLoopingType(Animation::Looping);
    sEnd->dynamicBInfo(nullptr, true, nullptr, false);
    QVERIFY(last->dynamicSave().snapshot());
    // The stored time tells which key was taken: from the key at 1000 the loop leads back to 0.
    QCOMPARE(last->dynamicSave().snapshot()->storedTime(), 0);
    COMPARE_TRANSFORM(last->dynamicSave().snapshot()->displayInfo(), transform(5, 0));

    sStart->dynamicBInfo(nullptr, true, nullptr, false);
    QVERIFY(first->dynamicSave().snapshot());
    // Called with null, it finds the next key by itself, here the one at 1000.
    QCOMPARE(first->dynamicSave().snapshot()->storedTime(), 1000);

    // Same parent and pivot: the snapshot is dropped.
    sStart->dynamicBInfo(sEnd, true, nullptr, false);
    // The snapshot from the call before must not stay behind, since the stored key can be used as
    // it is.
    QCOMPARE(first->dynamicSave().snapshot(), nullptr);

    // Under another parent: the snapshot holds the transform in this key's parent space.
    sEnd->setParentId(f.a->id(), DisplayInfo(), DisplayInfo(), false, false, nullptr);
    const DisplayInfo b = sStart->dynamicBInfo(sEnd, true, nullptr, false);
    QVERIFY(first->dynamicSave().snapshot());
    QCOMPARE(first->dynamicSave().snapshot()->storedTime(), 1000);
    COMPARE_TRANSFORM(first->dynamicSave().snapshot()->displayInfo(), b);
    // At 1000, b stands at (100, 140) turned by 180 degrees and s, now under a, at (100, 110)
    // turned by 90, both with scale 2. The offset (0, -30) turned back by 180 and halved gives (0,
    // 15), and 90 - 180 is 270 degrees.
    COMPARE_TRANSFORM(b, transform(0, 15, 270));
}

// The moc output is included below because the Q_OBJECT class is defined in this source file and
// not in a header.
QTEST_MAIN(TestObjectRefs)
#include "tst_objectrefs.moc"
