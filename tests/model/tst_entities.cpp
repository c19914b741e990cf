/*
 * Checks how entities own, name, number, look up, copy and combine their objects and animations,
 * and how single objects behave when copied, assigned or edited. Fixtures build a small entity, a
 * test changes it directly or through commands on an undo stack, and the result is compared with
 * expected values or with a plain scan of the object list. Ids come from the static counters in
 * Entity, which the tests share, so expected ids are worked out from a counter read beforehand.
 * Objects that an entity refuses or hands back have to be deleted by the test.
 */
#include <QtTest>

#include <QUndoStack>
#include <QXmlStreamReader>

#include <functional>

#include "document/commands/structure/deleteobjectcommand.h"
#include "document/commands/structure/editobjectcommand.h"
#include "document/kelxdata.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/mainlinekey.h"
#include "model/object.h"
#include "model/objectref.h"
#include "model/timeline.h"
#include "model/timelinekey.h"
#include "support/modelfixture.h"
#include "support/scriptedprompts.h"

namespace {

QVector<QString> objectNamesOf(const Entity& entity)
{
    // The argument is the index of an object to leave out; -1 matches none, so the list is
    // complete and in row order.
    return entity.objectNames(-1);
}

// Objects a, b and the target t; animation x animates a and t, y animates a,
// z animates b. Each timeline has a key at 0 shown by the mainline key there.
struct Combine : ModelFixture
{
    // The ModelFixture base is built before these initialisers run, so addObject already has an
    // entity to work on. They run in declaration order, which gives the rows a, b, t.
    Object* a = addObject("a", SpriteObjectType);
    Object* b = addObject("b", SpriteObjectType);
    Object* t = addObject("t", SpriteObjectType);
    // x is the animation the fixture already has; y and z are made in the constructor body.
    Animation* x = animation;
    Animation* y = nullptr;
    Animation* z = nullptr;

    explicit Combine(QUndoStack* stack) : ModelFixture(stack)
    {
        y = new Animation("y", false);
        z = new Animation("z", false);
        entity->appendAnimation(y);
        entity->appendAnimation(z);
        show(x, {a, t});
        show(y, {a});
        show(z, {b});
    }

    // Each object gets a mainline key of its own (at 0, 100, ...) and a key there: they share none.
    void show(Animation* target, const QVector<Object*>& objects)
    {
        // For show(x, {a, t}) this puts a's mainline key and timeline key at 0 and t's at 100. As
        // no mainline key refers to both, a and t can share an animation without sharing a
        // keyframe.
        int time = 0;
        for (Object* object : objects) {
            MainlineKey* key = new MainlineKey;
            target->appendMainlineKey(key, time, true, true, false);
            Timeline* timeline = target->appendObjectAsTimeline(object);
            // The reference and the timeline key below belong to the same time; the tests later
            // ask the timeline key for this reference through ref().
            key->appendRef(timeline, -1);
            timeline->appendTimelineKey(new TimelineKey(DisplayInfo(), time), true, true);
            time += 100;
        }
    }

    // Counts by object id, not by pointer, so a timeline that was reassigned to another object is
    // counted for its new one.
    int timelinesOf(Animation* target, Object* object)
    {
        int count = 0;
        for (int i = 0; i < target->timelineCount(); ++i)
            count += target->timeline(i)->objectId() == object->id() ? 1 : 0;
        return count;
    }
};

// Objects a, b, c, d in the fixture's entity and nothing in a second entity
// of the document; every name and id they have had is remembered.
struct Indexed : ModelFixture
{
    Object* a = addObject("a", SpriteObjectType);
    Object* b = addObject("b", SpriteObjectType);
    Object* c = addObject("c", BoneObjectType);
    Object* d = addObject("d", PointObjectType);
    Entity* other = new Entity;
    // Seeds that are looked up in addition to what the objects carry, so that misses are checked
    // as well. One row later renames an object to "zz", which turns that miss into a hit.
    QSet<QString> names{"", "zz"};
    QSet<int> ids{-1, Object::NO_ID};

    explicit Indexed(QUndoStack* stack) : ModelFixture(stack)
    {
        document.appendEntity(other, -1);
        remember();
    }

    // Keeps the given id even if another object has it, which is how the rows create duplicate
    // ids. The name has to be free: appendObject refuses a taken one, its result is not checked
    // here, and the returned object would then belong to nobody.
    Object* append(const QString& name, int id, int index)
    {
        Object* object = new Object(name, SpriteObjectType);
        object->setId(id);
        entity->appendObject(object, index, false);
        return object;
    }

    // Only adds, never removes. A name or id that an object has given up is therefore still looked
    // up after later steps, which exposes an entry left behind by a rename or a deletion.
    void remember()
    {
        for (const Entity* owner : {static_cast<const Entity*>(entity), static_cast<const Entity*>(other)}) {
            for (int i = 0; i < owner->objectCount(); ++i) {
                names.insert(owner->object(i)->name());
                ids.insert(owner->object(i)->id());
            }
        }
    }
};

// The first mismatch between the entity's look-ups and a scan of its objects in order.
QString objectLookUpMismatch(const Entity& entity, const QSet<QString>& names, const QSet<int>& ids)
{
    // With duplicates the look-up has to return the first object in row order, while the count
    // covers them all. If a, c and d are all named "a", the expected answer is the object a with a
    // count of 3.
    for (const QString& name : names) {
        Object* first = nullptr;
        int count = 0;
        for (int i = 0; i < entity.objectCount(); ++i) {
            if (entity.object(i)->name() == name) {
                first = first ? first : entity.object(i);
                ++count;
            }
        }
        if (entity.objectFromName(name) != first || entity.objectCountWithName(name) != count)
            return QStringLiteral("name \"%1\"").arg(name);
    }
    // Ids can be duplicated too, and again the first in row order wins; the loop stops as soon as
    // one is found.
    for (int id : ids) {
        Object* first = nullptr;
        for (int i = 0; i < entity.objectCount() && !first; ++i)
            first = entity.object(i)->id() == id ? entity.object(i) : nullptr;
        if (entity.objectFromId(id) != first)
            return QStringLiteral("id %1").arg(id);
    }
    // An insertion, removal or move shifts the objects behind it, so each stored row has to agree
    // with the position in the list.
    for (int i = 0; i < entity.objectCount(); ++i) {
        if (entity.object(i)->row() != i)
            return QStringLiteral("row %1").arg(i);
    }
    // An empty string stands for agreement; the caller tests it with isEmpty().
    return QString();
}

using IndexedSteps = QVector<std::function<void(Indexed&)>>;

}

// Lets a list of steps travel through QVariant, which addColumn and QFETCH need. The macro
// specialises a Qt template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(IndexedSteps)

class TestEntities : public QObject
{
    Q_OBJECT

private slots:
    void idsFromTheCounters();
    void appendingObjects();
    void objectLookUps();
    // Slots ending in _data are not run as tests of their own: Qt Test calls them first to fill
    // the table for the slot with the same name, which then runs once for each row.
    void objectLookUpsFollowEveryChange_data();
    void objectLookUpsFollowEveryChange();
    void uniqueObjectNames_data();
    void uniqueObjectNames();
    void animationsGetUniqueNames();
    void legacyPrefixesAreStripped();
    void deepCopy();
    void teardownLeavesTheDocument();

    void combineDoesNothingWithoutAUsableTarget();
    void combineRefusesSharedKeyframes();
    void combineReassignsTimelinesAndDropsUnusedObjects();
    void combineWithoutUndoStackChangesNothing();

    void typeNames_data();
    void typeNames();
    void newObjects_data();
    void newObjects();
    void copiesAndAssignment();
    void anchor();
    void defaultStateWithoutUndo();
    void defaultStateWithUndo();
    void deleteObjectCommand();
};

void TestEntities::idsFromTheCounters()
{
    // Expected ids are relative to the counter, since other entities may have been made before.
    // With next = 10, plain gets 10, withAnimation 11, copy 12 and another 13; same keeps 11 and
    // the counter ends at 14.
    const int next = Entity::currentEntityId;
    Entity plain;
    Entity withAnimation(true);
    QCOMPARE(plain.id(), next);
    QCOMPARE(withAnimation.id(), next + 1);
    QCOMPARE(plain.animationCount(), 0);
    QCOMPARE(withAnimation.animationCount(), 1);
    Animation* first = withAnimation.animation(0);
    QCOMPARE(first->name(), QString("NewAnimation"));
    QCOMPARE(first->parentEntity(), &withAnimation);
    QCOMPARE(first->mainlineKeyCount(), 1);
    QCOMPARE(first->mainlineKey(0)->currentTime(), 0);

    // The flag tells whether the copy keeps the source's id. Only the copies made with false draw
    // from the counter.
    Entity copy(withAnimation, false);
    Entity another(withAnimation, false);
    Entity same(withAnimation, true);
    QCOMPARE(copy.id(), next + 2);
    QCOMPARE(another.id(), next + 3);
    QCOMPARE(same.id(), withAnimation.id());
    QCOMPARE(Entity::currentEntityId, next + 4);
    // Outside a document the path starts at the entity itself.
    QCOMPARE(plain.address().path(), QVector<int>{plain.id()});
}

void TestEntities::appendingObjects()
{
    Entity entity;
    // A null object is refused with -1, the same result as for a taken name.
    QCOMPARE(entity.appendObject(nullptr, -1, true), -1);

    // appendObject with true as its last argument hands out the counter's value, returns it, and
    // leaves the counter one higher.
    const int next = Entity::currentObjectId;
    Object* arm = new Object("arm", SpriteObjectType);
    QCOMPARE(entity.appendObject(arm, -1, true), next);
    QCOMPARE(arm->id(), next);
    QCOMPARE(arm->parentEntity(), &entity);
    QCOMPARE(arm->address().path(), (QVector<int>{entity.id(), next}));

    // A taken name is refused, with or without a new id, and takes no id.
    Object* twin = new Object("arm", BoneObjectType);
    QCOMPARE(entity.appendObject(twin, -1, true), -1);
    QCOMPARE(twin->id(), int(Object::NO_ID));
    QCOMPARE(twin->parent(), nullptr);
    QCOMPARE(Entity::currentObjectId, next + 1);
    QCOMPARE(entity.objectCount(), 1);
    // A refused object gets no parent, so it still belongs to the test.
    delete twin;

    // Kept ids and positions.
    Object* leg = new Object("leg", BoneObjectType);
    leg->setId(500);
    // With false the object keeps the id it came with, and that id is returned.
    QCOMPARE(entity.appendObject(leg, 0, false), 500);
    Object* head = new Object("head", PointObjectType);
    entity.appendObject(head, 1, true);
    // Index 7 is past the end of a list of three, so tail goes last. The order develops as arm;
    // leg, arm; leg, head, arm; leg, head, arm, tail.
    entity.appendObject(new Object("tail", BoxObjectType), 7, true);
    QCOMPARE(objectNamesOf(entity), (QVector<QString>{"leg", "head", "arm", "tail"}));
    QCOMPARE(entity.objectNames(1), (QVector<QString>{"leg", "arm", "tail"}));
    // -1 means the last object. Other indexes outside the list, such as 4 with four objects or -2,
    // give null.
    QCOMPARE(entity.object(-1)->name(), QString("tail"));
    QCOMPARE(entity.object(4), nullptr);
    QCOMPARE(entity.object(-2), nullptr);
    QCOMPARE(entity.indexOfChild(head), 1);
    QCOMPARE(head->row(), 1);

    // removeObject only detaches: the object survives without a parent and the caller has to
    // delete it. deleteObject below destroys it as well and does nothing for an unknown name.
    entity.removeObject(head);
    QCOMPARE(head->parent(), nullptr);
    QCOMPARE(entity.objectCount(), 3);
    delete head;
    entity.deleteObject("nobody");
    entity.deleteObject("arm");
    QCOMPARE(objectNamesOf(entity), (QVector<QString>{"leg", "tail"}));
    // Deleting an object directly also takes it out of its entity's list, so no stale pointer
    // stays behind.
    delete entity.object(0);
    QCOMPARE(objectNamesOf(entity), (QVector<QString>{"tail"}));
    entity.clearObjects();
    QCOMPARE(entity.objectCount(), 0);
}

void TestEntities::objectLookUps()
{
    ModelFixture f;
    Object* arm = f.addObject("arm", SpriteObjectType);
    Object* sound = f.addObject("sound", SoundObjectType);
    Object* bone = f.addObject("bone", BoneObjectType);
    // Both objects get a sound file, but the look-up by file considers the type: the sound is
    // found and the bone is not.
    sound->setSoundFile("/tmp/a.wav");
    bone->setSoundFile("/tmp/b.wav");

    QCOMPARE(f.entity->objectFromName("arm"), arm);
    QCOMPARE(f.entity->objectFromName("Arm"), nullptr);
    QCOMPARE(f.entity->objectFromLastSoundFile("/tmp/a.wav"), sound);
    QCOMPARE(f.entity->objectFromLastSoundFile("/tmp/b.wav"), nullptr);
    QCOMPARE(f.entity->objectFromId(bone->id()), bone);
    QCOMPARE(f.entity->objectFromId(-26), nullptr);

    // Objects put in front of a cached one do not make the look-up miss it.
    for (int i = 0; i < 3; ++i) {
        // The bone was just found at row 2. Three insertions at the front push it to rows 3, 4 and
        // 5, and deleting arm moves it back to 4, so a remembered position alone would give a
        // wrong answer.
        Object* extra = new Object(QString("extra%1").arg(i), PointObjectType);
        f.entity->appendObject(extra, 0, true);
        QCOMPARE(f.entity->objectFromId(bone->id()), bone);
        QCOMPARE(f.entity->objectFromId(extra->id()), extra);
    }
    f.entity->deleteObject("arm");
    QCOMPARE(f.entity->objectFromId(bone->id()), bone);

    QVERIFY(!f.entity->objectInUse(bone->id()));
    // Giving the bone a timeline is what puts it in use; being listed in the entity is not enough.
    f.timelineOf(bone);
    QVERIFY(f.entity->objectInUse(bone->id()));
}

void TestEntities::objectLookUpsFollowEveryChange_data()
{
    // Each row is a list of steps applied in order to one fixture. The steps reach the objects
    // through f because the fixture does not exist yet when the table is filled.
    QTest::addColumn<IndexedSteps>("steps");
    QTest::newRow("append and insert") << IndexedSteps{
        [](Indexed& f) { f.addObject("e", SpriteObjectType); },
        [](Indexed& f) { f.entity->appendObject(new Object("f", SpriteObjectType), 0, true); },
        [](Indexed& f) { f.entity->appendObject(new Object("g", SpriteObjectType), 2, true); },
    };
    // The rows become x a b c d, then x a b c d y, then x w a b c d y. x and w stand in front and
    // take over the ids of b and c, while y stands behind c and must not. Deleting x and w has to
    // bring b and c back as the answers.
    QTest::newRow("taken id kept, in front and behind") << IndexedSteps{
        [](Indexed& f) { f.append("x", f.b->id(), 0); },
        [](Indexed& f) { f.append("y", f.c->id(), -1); },
        [](Indexed& f) { f.append("w", f.c->id(), 1); },
        [](Indexed& f) { delete f.entity->objectFromName("x"); },
        [](Indexed& f) { delete f.entity->objectFromName("w"); },
    };
    // "a" is held by two, then three objects. When the first holder becomes "zz", c has to take
    // its place with a count of 2. Later d joins b under "b", and the last step sets a name the
    // object already has.
    QTest::newRow("renamed onto a taken name") << IndexedSteps{
        [](Indexed& f) { f.d->setName("a"); },
        [](Indexed& f) { f.c->setName("a"); },
        [](Indexed& f) { f.a->setName("zz"); },
        [](Indexed& f) { f.d->setName("d"); },
        [](Indexed& f) { f.d->setName("b"); },
        [](Indexed& f) { f.b->setName("b"); },
    };
    // c joins a under one id, then a leaves it for d's id, so c becomes the answer for the old id
    // and a, being in front, for d's. The last step assigns an id to its own holder, which must
    // not lose the entry.
    QTest::newRow("ids reassigned") << IndexedSteps{
        [](Indexed& f) { f.c->setId(f.a->id()); },
        [](Indexed& f) { f.a->setId(f.d->id()); },
        [](Indexed& f) { f.d->setId(Entity::currentObjectId++); },
        [](Indexed& f) { f.c->setId(f.c->id()); },
    };
    // Assignment changes the name of a listed object without a call to setName. After two steps a,
    // b and d are all named "b"; deleting b leaves a as the first and a count of 2.
    QTest::newRow("whole object assigned") << IndexedSteps{
        [](Indexed& f) { *f.d = *f.b; },
        [](Indexed& f) { *f.a = *f.d; },
        [](Indexed& f) { delete f.b; },
    };
    // c is renamed to "a" first, so that removing the original a leaves another match instead of a
    // miss. The list then shrinks to c, d, to c and to nothing, and the last step fills the
    // emptied entity again.
    QTest::newRow("removed and deleted") << IndexedSteps{
        [](Indexed& f) { f.c->setName("a"); },
        [](Indexed& f) {
            f.entity->removeObject(f.a);
            // f.a dangles from here on. That does no harm to the later steps, as they and the
            // checks go through the entity's list.
            delete f.a;
        },
        [](Indexed& f) { f.entity->deleteObject("b"); },
        [](Indexed& f) { delete f.entity->object(-1); },
        [](Indexed& f) { f.entity->clearObjects(); },
        [](Indexed& f) { f.addObject("a", SpriteObjectType); },
    };
    // d shares b's id, so deleting b must make the id find d instead of nothing. The later steps
    // leave f.b alone, because the object it pointed to is gone once the command has run.
    QTest::newRow("deletion undone and redone") << IndexedSteps{
        [](Indexed& f) { f.d->setId(f.b->id()); },
        [](Indexed& f) { f.document.undoStack()->push(new DeleteObjectCommand(f.b)); },
        [](Indexed& f) { f.document.undoStack()->undo(); },
        [](Indexed& f) { f.document.undoStack()->redo(); },
        [](Indexed& f) { f.document.undoStack()->undo(); },
    };
    // The objects are moved without calling removeObject, so one appendObject call has to update
    // the look-ups of both entities. The lists become a c d and b, then a d and c b, then b a d
    // and c.
    QTest::newRow("moved to another entity") << IndexedSteps{
        [](Indexed& f) { f.other->appendObject(f.b, 0, false); },
        [](Indexed& f) { f.other->appendObject(f.c, 0, false); },
        [](Indexed& f) { f.entity->appendObject(f.b, 0, false); },
    };
    QTest::newRow("definition read over a listed object") << IndexedSteps{
        [](Indexed& f) {
            QXmlStreamReader reader(QStringLiteral("<obj_info name=\"q\" realname=\"a\" type=\"bone\"/>"));
            // Moves the reader onto the obj_info element; before that there are no attributes to
            // read. c is already listed, so its entries have to follow whatever is read into it.
            reader.readNextStartElement();
            f.c->loadFromStream(&reader, f.entity);
        },
    };
    // Without its prefix "__a" runs into the existing "a", while "__e" meets no such name; both
    // cases are renamed in a single call.
    QTest::newRow("legacy prefixes stripped") << IndexedSteps{
        [](Indexed& f) { f.addObject("__a", SpriteObjectType); },
        [](Indexed& f) { f.addObject("__e", SpriteObjectType); },
        [](Indexed& f) { f.entity->renameDoubleUnderscoredObjects(); },
    };
}

void TestEntities::objectLookUpsFollowEveryChange()
{
    QFETCH(IndexedSteps, steps);
    // Declared before the fixture so that it is destroyed after it; the fixture's document holds a
    // pointer to the stack.
    QUndoStack stack;
    Indexed f(&stack);
    for (int step = 0; step < steps.size(); ++step) {
        steps.at(step)(f);
        // Has to run before the comparison, so that names and ids brought in by this step are
        // looked up too.
        f.remember();
        // Both entities are asked for the same names and ids, so what one of them holds is also
        // checked as a miss in the other.
        for (const Entity* owner : {static_cast<const Entity*>(f.entity), static_cast<const Entity*>(f.other)}) {
            const QString mismatch = objectLookUpMismatch(*owner, f.names, f.ids);
            // QVERIFY2 leaves the test at the first mismatch. The step in the message counts from
            // 0.
            QVERIFY2(mismatch.isEmpty(), qPrintable(QStringLiteral("after step %1: %2").arg(step).arg(mismatch)));
        }
    }
}

void TestEntities::uniqueObjectNames_data()
{
    QTest::addColumn<QStringList>("taken");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");

    // A free name is returned as it is. A taken one gets _000, or has its three-digit number
    // counted up until the name is free: with walk_004 and walk_005 taken, walk_004 leads to
    // walk_006. A single digit is not seen as a counter, so walk_7 becomes walk_7_000.
    QTest::newRow("free") << QStringList() << "walk" << "walk";
    QTest::newRow("taken") << QStringList{"walk"} << "walk" << "walk_000";
    QTest::newRow("counted on") << QStringList{"walk", "walk_000"} << "walk" << "walk_001";
    QTest::newRow("numbered and taken") << QStringList{"walk_004"} << "walk_004" << "walk_005";
    QTest::newRow("next number taken too") << QStringList{"walk_004", "walk_005"} << "walk_004" << "walk_006";
    QTest::newRow("numbered and free") << QStringList{"walk"} << "walk_004" << "walk_004";
    QTest::newRow("one digit is no counter") << QStringList{"walk_7"} << "walk_7" << "walk_7_000";
    QTest::newRow("case matters") << QStringList{"Walk"} << "walk" << "walk";
}

void TestEntities::uniqueObjectNames()
{
    QFETCH(QStringList, taken);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    Entity entity;
    // The taken names within a row have to differ, because appendObject refuses duplicates and
    // nothing here would report it.
    for (const QString& existing : taken)
        entity.appendObject(new Object(existing, SpriteObjectType), -1, true);
    QCOMPARE(entity.uniqueObjectName(name), expected);
}

void TestEntities::animationsGetUniqueNames()
{
    Entity entity(true);
    Animation* second = new Animation("NewAnimation", false);
    // Unlike an object, an animation with a taken name is not refused but renamed. The second
    // becomes NewAnimation_000, and the one inserted next finds that taken too and becomes
    // NewAnimation_001.
    entity.appendAnimation(second);
    QCOMPARE(second->name(), QString("NewAnimation_000"));
    QCOMPARE(second->parentEntity(), &entity);
    Animation* inserted = new Animation("NewAnimation", false);
    entity.insertAnimation(0, inserted);
    QCOMPARE(inserted->name(), QString("NewAnimation_001"));
    QCOMPARE(inserted->parentEntity(), &entity);
    QCOMPARE(entity.animation(0), inserted);
    QCOMPARE(entity.animationNameList(),
             (QList<QString>{"NewAnimation_001", "NewAnimation", "NewAnimation_000"}));
    // The argument names the animation to leave out, by index here and by pointer below; -1 leaves
    // out none.
    QCOMPARE(entity.animationNames(1), (QVector<QString>{"NewAnimation_001", "NewAnimation_000"}));
    QCOMPARE(entity.animationNames(-1).size(), 3);
    QCOMPARE(entity.animationNames(second), (QVector<QString>{"NewAnimation_001", "NewAnimation"}));
    QCOMPARE(entity.animation(QString("NewAnimation_000")), second);
    QCOMPARE(entity.animation(QString("nothing")), nullptr);
    QCOMPARE(entity.animationFromId(second->id()), second);
    QCOMPARE(entity.animationFromId(-5), nullptr);
    QCOMPARE(entity.animation(3), nullptr);
    QCOMPARE(entity.animation(-1), second);
    QCOMPARE(entity.indexOfChild(second), 2);

    // An index past the end gives null. A valid one detaches the animation and returns it, and the
    // test then has to delete it.
    QCOMPARE(entity.removeAnimation(3), nullptr);
    QCOMPARE(entity.removeAnimation(0), inserted);
    QCOMPARE(inserted->parent(), nullptr);
    QCOMPARE(entity.animationCount(), 2);
    delete inserted;
    // With two animations the valid indexes are 0 and 1, so index 2 must delete nothing.
    entity.deleteAnimation(entity.animationCount());
    QCOMPARE(entity.animationCount(), 2);
    entity.deleteAnimation(0);
    QCOMPARE(entity.animation(0), second);
}

void TestEntities::legacyPrefixesAreStripped()
{
    Entity entity;
    for (const char* name : {"__object_000", "__hand", "plain", "_single"})
        entity.appendObject(new Object(name, SpriteObjectType), -1, true);
    entity.renameDoubleUnderscoredObjects();
    // Removing the prefix also counts up once, as if the bare name were taken: object_000 becomes
    // object_001, and hand becomes hand_000 although no other object is called hand. Names without
    // the double underscore stay as they are.
    QCOMPARE(objectNamesOf(entity), (QVector<QString>{"object_001", "hand_000", "plain", "_single"}));
}

void TestEntities::deepCopy()
{
    ModelFixture f;
    f.entity->setName("hero");
    Object* bone = f.addObject("bone", BoneObjectType);
    Object* arm = f.addObject("arm", SpriteObjectType);
    MainlineKey* key = f.addMainlineKey(0);
    f.addRef(key, bone);
    // The arm hangs from the bone, so the copy has a parent link that must be redirected to its
    // own bone.
    f.addRef(key, arm, bone);
    f.addKey(bone, 0, transform(1, 2));
    f.addKey(arm, 0, transform(3, 4));
    Animation* second = new Animation("second", true);
    f.entity->appendAnimation(second);

    // With false the entity itself gets a new id, but its objects and animations keep theirs. That
    // is why ids taken from the source can be used below to find their counterparts in the copy.
    Entity copy(*f.entity, false);
    QCOMPARE(copy.name(), QString("hero"));
    QCOMPARE(copy.objectCount(), 2);
    QVERIFY(copy.object(0) != bone);
    QCOMPARE(copy.object(0)->id(), bone->id());
    QCOMPARE(copy.object(1)->name(), QString("arm"));
    QCOMPARE(copy.object(1)->parentEntity(), &copy);
    QCOMPARE(copy.animationNameList(), (QList<QString>{"anim", "second"}));
    Animation* anim = copy.animation(0);
    QCOMPARE(anim->id(), f.animation->id());
    QCOMPARE(anim->parentEntity(), &copy);
    QCOMPARE(anim->timelineCount(), 2);
    Timeline* arms = anim->timelineFromObjectId(arm->id());
    QCOMPARE(arms->object(), copy.object(1));
    // Pointers inside the copy have to lead to the copy's own mainline keys and objects. If they
    // still led to the source, deleting one entity would leave the other with dangling pointers.
    QCOMPARE(arms->key(0)->mainKey(), anim->mainlineKey(0));
    QCOMPARE(arms->key(0)->parentRef()->object(), copy.object(0));
    COMPARE_TRANSFORM(arms->key(0)->displayInfo(), transform(3, 4));
    QCOMPARE(copy.animation(1)->mainlineKeyCount(), 1);

    // The source is untouched.
    QCOMPARE(f.timelineOf(arm)->key(0)->mainKey(), key);
    // Still just the keys of bone and arm: the copied timeline keys have not attached themselves
    // to the source's mainline key.
    QCOMPARE(key->childTimeKeyCount(), 2);
}

void TestEntities::teardownLeavesTheDocument()
{
    KelxData document;
    Entity* first = new Entity(true);
    Entity* second = new Entity;
    document.appendEntity(first, -1);
    document.appendEntity(second, -1);
    // Gives the entity an object and a timeline that uses it, so the deletion below takes down
    // linked parts and not an empty shell.
    first->appendObject(new Object("arm", SpriteObjectType), -1, true);
    first->animation(0)->appendObjectAsTimeline(first->object(0));
    // The destructor has to take the entity out of the document, which moves second from row 1 to
    // row 0.
    delete first;
    QCOMPARE(document.entityCount(), 1);
    QCOMPARE(document.entity(0), second);
    QCOMPARE(second->row(), 0);
}

void TestEntities::combineDoesNothingWithoutAUsableTarget()
{
    QUndoStack stack;
    ScriptedPrompts prompts;
    Combine f(&stack);
    Entity stranger;
    Object* foreign = new Object("foreign", SpriteObjectType);
    stranger.appendObject(foreign, -1, true);

    // Each call lacks something: a target, a target from this entity, any source, a source other
    // than the target, and lastly a source that is non-null and from this entity. All of them must
    // return without a command or a warning.
    f.entity->combineObjectsCommand({f.a}, nullptr);
    f.entity->combineObjectsCommand({f.a}, foreign);
    f.entity->combineObjectsCommand({}, f.t);
    f.entity->combineObjectsCommand({f.t}, f.t);
    f.entity->combineObjectsCommand({foreign, nullptr}, f.t);
    QCOMPARE(stack.count(), 0);
    QVERIFY(prompts.warnings.isEmpty());

    // An entity outside a document has no undo stack to push on.
    Entity loose;
    Object* one = new Object("one", SpriteObjectType);
    Object* two = new Object("two", SpriteObjectType);
    loose.appendObject(one, -1, true);
    loose.appendObject(two, -1, true);
    loose.combineObjectsCommand({one}, two);
    QCOMPARE(loose.objectCount(), 2);
}

void TestEntities::combineRefusesSharedKeyframes()
{
    QUndoStack stack;
    ScriptedPrompts prompts;
    Combine f(&stack);
    // In y the key at 0 now shows the target too.
    f.y->appendObjectAsTimeline(f.t);
    // One mainline key now refers to both a and t. Giving a's timeline to t would make t appear
    // twice in that key.
    f.y->mainlineKey(0)->appendRef(f.y->timelineFromObjectId(f.t->id()), -1);

    // b alone could be combined, as it shares nothing with t. It comes first in the list, yet a's
    // conflict has to stop the whole call before b is touched, so z still has its timeline for b.
    f.entity->combineObjectsCommand({f.b, f.a}, f.t);
    QCOMPARE(prompts.warnings,
             QStringList{"|Could not combine all objects because they share some keyframes.  "});
    QCOMPARE(stack.count(), 0);
    QCOMPARE(f.entity->objectCount(), 3);
    QCOMPARE(f.timelinesOf(f.z, f.b), 1);
}

void TestEntities::combineReassignsTimelinesAndDropsUnusedObjects()
{
    QUndoStack stack;
    ScriptedPrompts prompts;
    Combine f(&stack);
    // Fetched before the call, because a look-up by a's or b's id would no longer find the
    // reassigned timelines. The Timeline objects stay the same and only change the object they
    // refer to.
    Timeline* ofAInX = f.x->timelineFromObjectId(f.a->id());
    Timeline* ofAInY = f.y->timelineFromObjectId(f.a->id());
    Timeline* ofBInZ = f.z->timelineFromObjectId(f.b->id());
    // Saved because b is deleted by the call and f.b must not be used afterwards.
    const int idOfB = f.b->id();

    // The target is listed among the sources as well and is simply skipped.
    f.entity->combineObjectsCommand({f.a, f.b, f.t}, f.t);
    QVERIFY(prompts.warnings.isEmpty());
    // x keeps a's timeline: the target has one there already.
    QCOMPARE(ofAInX->objectId(), f.a->id());
    QCOMPARE(f.timelinesOf(f.x, f.t), 1);
    QCOMPARE(ofAInY->objectId(), f.t->id());
    QCOMPARE(ofBInZ->objectId(), f.t->id());
    QCOMPARE(ofAInY->object(), f.t);
    // a is still used in x; b is used nowhere and goes.
    QCOMPARE(objectNamesOf(*f.entity), (QVector<QString>{"a", "t"}));
    // One combine leaves several separate entries on the stack, so the loops below are needed to
    // undo and redo all of it.
    QCOMPARE(stack.count(), 3);

    // The moved timelines are still shown by the references of their mainline keys.
    QVERIFY(ofAInY->key(0)->ref());

    while (stack.canUndo())
        stack.undo();
    QCOMPARE(f.entity->objectCount(), 3);
    // Found through the saved id, since the old pointer to b is no longer valid. The timeline in z
    // has to resolve to the restored object as well.
    QCOMPARE(f.entity->objectFromId(idOfB)->name(), QString("b"));
    QCOMPARE(ofAInY->objectId(), f.a->id());
    QCOMPARE(ofBInZ->objectId(), idOfB);
    QCOMPARE(ofBInZ->object()->name(), QString("b"));
    QVERIFY(ofBInZ->key(0)->ref());

    while (stack.canRedo())
        stack.redo();
    QCOMPARE(objectNamesOf(*f.entity), (QVector<QString>{"a", "t"}));
    QCOMPARE(ofBInZ->objectId(), f.t->id());
}

void TestEntities::combineWithoutUndoStackChangesNothing()
{
    Combine f(nullptr);
    // With a stack this would succeed, as b is used only in z and t is not. The changes are made
    // by commands, so without a stack nothing may happen at all.
    f.entity->combineObjectsCommand({f.b}, f.t);
    QCOMPARE(f.entity->objectCount(), 3);
    QCOMPARE(f.timelinesOf(f.z, f.b), 1);
}

void TestEntities::typeNames_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("longName");
    QTest::addColumn<QString>("shortName");
    // 0 for a bone, 1 for sprite, box and point, and -1 for types that have no kind of reference.
    QTest::addColumn<int>("refType");
    // The type the readers make of the long name.
    QTest::addColumn<int>("readBack");

    QTest::newRow("none") << int(NoObjectType) << "" << "" << -1 << int(NoObjectType);
    QTest::newRow("bone") << int(BoneObjectType) << "bone" << "bn" << 0 << int(BoneObjectType);
    QTest::newRow("sprite") << int(SpriteObjectType) << "sprite" << "spr" << 1 << int(SpriteObjectType);
    QTest::newRow("box") << int(BoxObjectType) << "box" << "bx" << 1 << int(BoxObjectType);
    QTest::newRow("point") << int(PointObjectType) << "point" << "pt" << 1 << int(PointObjectType);
    QTest::newRow("sub-entity") << int(SubEntityObjectType) << "entity" << "ent" << -1 << int(SubEntityObjectType);
    QTest::newRow("sound") << int(SoundObjectType) << "sound" << "snd" << -1 << int(SoundObjectType);
    QTest::newRow("guide sprite") << int(GuideSpriteObjectType) << "guide_sprite" << "gdspr" << -1
                                  << int(GuideSpriteObjectType);
    QTest::newRow("guide line") << int(GuideLineObjectType) << "guideline" << "gdln" << -1
                                << int(GuideLineObjectType);
    QTest::newRow("guide box") << int(GuideBoxObjectType) << "guide_box" << "gdbox" << -1 << int(GuideBoxObjectType);
    QTest::newRow("event") << int(EventObjectType) << "event" << "ev" << -1 << int(EventObjectType);
    QTest::newRow("skin") << int(SkinObjectType) << "skin" << "skn" << -1 << int(SkinObjectType);
}

void TestEntities::typeNames()
{
    QFETCH(int, type);
    QFETCH(QString, longName);
    QFETCH(QString, shortName);
    QFETCH(int, refType);
    QFETCH(int, readBack);
    // The columns hold plain ints, so the type is cast back here and the result of reading is cast
    // to int for the comparison.
    const Object object("o", ObjectType(type));
    QCOMPARE(object.objectTypeString(false), longName);
    QCOMPARE(object.objectTypeString(true), shortName);
    QCOMPARE(object.refType(), refType);
    QCOMPARE(int(Object::objectTypeFromString(longName, false)), readBack);

    // "line" is accepted when reading, although a guide line is written as "guideline". Names are
    // matched with their case, and an unknown one gives NoObjectType.
    QCOMPARE(Object::objectTypeFromString("line", false), GuideLineObjectType);
    QCOMPARE(Object::objectTypeFromString("Sprite", false), NoObjectType);
}

void TestEntities::newObjects_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<bool>("inheritsScale");
    // A bone starts long and thin and, unlike the other types listed here, does not inherit scale.
    QTest::newRow("bone") << int(BoneObjectType) << 200.0 << 10.0 << false;
    QTest::newRow("box") << int(BoxObjectType) << 100.0 << 100.0 << true;
    QTest::newRow("sprite") << int(SpriteObjectType) << 200.0 << 200.0 << true;
    QTest::newRow("point") << int(PointObjectType) << 200.0 << 200.0 << true;
}

void TestEntities::newObjects()
{
    QFETCH(int, type);
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(bool, inheritsScale);
    Object object("o", ObjectType(type));
    QCOMPARE(object.defaultState().displayInfo().width(), width);
    QCOMPARE(object.defaultState().displayInfo().height(), height);
    COMPARE_TRANSFORM(object.defaultState().displayInfo(), DisplayInfo());
    QVERIFY(!object.defaultStateSet());
    // The constructor draws no id from the counter; an id comes only with being added to an entity
    // or with setId. Until then the address has an empty path and just the cached node.
    QCOMPARE(object.id(), int(Object::NO_ID));
    QVERIFY(object.inhAngle());
    QVERIFY(object.inhPos());
    QCOMPARE(object.inhScale(), inheritsScale);
    QVERIFY(!object.anchored());
    QVERIFY(!object.isLocked());
    QVERIFY(!object.isHidden());
    QCOMPARE(object.parentEntity(), nullptr);
    QVERIFY(object.address().path().isEmpty());
    QCOMPARE(object.address().cachedNode(), &object);
}

void TestEntities::copiesAndAssignment()
{
    Entity entity;
    Object* source = new Object("arm", SkinObjectType);
    entity.appendObject(source, -1, true);
    source->defaultState().displayInfo().setWidth(64);
    source->setDefaultStateSet(true);
    source->setInheritScale(false);
    source->setAnchor(true, 3, 4, true);
    source->setLocked(true);
    source->setHidden(true);
    source->setSoundFile("/tmp/arm.wav");

    // The copy takes name, type, id, default state, inheritance flags, sound file and the anchored
    // flag. It does not take the anchor's position and direction, the locked and hidden flags or
    // the parent, so anchorX is 0 and not 3.
    Object copy(*source);
    QCOMPARE(copy.name(), QString("arm"));
    QVERIFY(copy.isSkin());
    QCOMPARE(copy.id(), source->id());
    QCOMPARE(copy.defaultState().displayInfo().width(), 64.0);
    QVERIFY(copy.defaultStateSet());
    QVERIFY(!copy.inhScale());
    QVERIFY(copy.anchored());
    QCOMPARE(copy.anchorX(), 0.0);
    QVERIFY(!copy.anchorReversed());
    QVERIFY(!copy.isLocked());
    QVERIFY(!copy.isHidden());
    QCOMPARE(copy.soundFile(), QString("/tmp/arm.wav"));
    QCOMPARE(copy.parent(), nullptr);

    Object target("leg", BoneObjectType);
    target.setAnchor(true, 7, 8, false);
    target.setLocked(true);
    // Assignment treats the anchor differently from construction: target keeps its own 7 and 8
    // instead of getting 3 and 4 or zeros. Its lock is cleared even though both objects were
    // locked before.
    target = *source;
    QCOMPARE(target.name(), QString("arm"));
    QCOMPARE(target.anchorX(), 7.0);
    QCOMPARE(target.anchorY(), 8.0);
    QVERIFY(!target.anchorReversed());
    QVERIFY(!target.isLocked());
    QVERIFY(source->isLocked());
}

void TestEntities::anchor()
{
    Object bone("bone", BoneObjectType);
    bone.setAnchor(true, 10, 20, true);
    QVERIFY(bone.anchored());
    // Switching the anchor off ignores the other arguments, so the position 10, 20 and the
    // direction are still there afterwards.
    bone.setAnchor(false, 99, 99, false);
    QVERIFY(!bone.anchored());
    QCOMPARE(bone.anchorX(), 10.0);
    QCOMPARE(bone.anchorY(), 20.0);
    QVERIFY(bone.anchorReversed());
}

void TestEntities::defaultStateWithoutUndo()
{
    Object loose("arm", SpriteObjectType);
    TimelineKey state(transform(5, 6), 0);
    // The second argument allows replacing a state that is already set, and the third asks for the
    // change to go through the undo stack. An object outside a document has no stack, so this
    // first call changes nothing.
    loose.setDefaultState(state, false, true);
    QVERIFY(!loose.defaultStateSet());
    loose.setDefaultState(state, false, false);
    QVERIFY(loose.defaultStateSet());
    COMPARE_TRANSFORM(loose.defaultState().displayInfo(), transform(5, 6));
    // A state is set by now and replacing it is not allowed, so 5, 6 stays; the next call allows
    // it and gets 7, 7.
    loose.setDefaultState(TimelineKey(transform(7, 7), 0), false, false);
    COMPARE_TRANSFORM(loose.defaultState().displayInfo(), transform(5, 6));
    loose.setDefaultState(TimelineKey(transform(7, 7), 0), true, false);
    COMPARE_TRANSFORM(loose.defaultState().displayInfo(), transform(7, 7));

    // In a document without an undo stack an undoable change is dropped.
    ModelFixture f;
    Object* arm = f.addObject("arm", SpriteObjectType);
    arm->setDefaultState(state, true, true);
    QVERIFY(!arm->defaultStateSet());
}

void TestEntities::defaultStateWithUndo()
{
    QUndoStack stack;
    ModelFixture f(&stack);
    Object* arm = f.addObject("arm", SpriteObjectType);
    arm->setAnchor(true, 1, 2, false);
    DisplayInfo info = transform(5, 6);
    // 200 by 200 is the size a new sprite has already, so the state differs from the initial one
    // only in its transform.
    info.setWidth(200);
    info.setHeight(200);
    arm->setDefaultState(TimelineKey(info, 0), false, true);
    QCOMPARE(stack.count(), 1);
    QCOMPARE(stack.text(0), QString("arm default state set"));
    QVERIFY(arm->defaultStateSet());
    COMPARE_TRANSFORM(arm->defaultState().displayInfo(), transform(5, 6));
    QCOMPARE(arm->anchorX(), 1.0);

    // Without leave to replace the state that is set, the call must not even push a command; the
    // count stays at 1.
    arm->setDefaultState(TimelineKey(transform(9, 9), 0), false, true);
    QCOMPARE(stack.count(), 1);

    stack.undo();
    // Undo has to restore the flag together with the state, or the object would count its initial
    // state as one that was set.
    QVERIFY(!arm->defaultStateSet());
    COMPARE_TRANSFORM(arm->defaultState().displayInfo(), DisplayInfo());
    stack.redo();
    COMPARE_TRANSFORM(arm->defaultState().displayInfo(), transform(5, 6));

    // An edit of an object that is gone does nothing.
    EditObjectCommand* edit = new EditObjectCommand(arm, Object("renamed", SpriteObjectType), QString());
    f.entity->deleteObject("arm");
    stack.push(edit);
    QCOMPARE(f.entity->objectCount(), 0);
    stack.undo();
}

void TestEntities::deleteObjectCommand()
{
    QUndoStack stack;
    ModelFixture f(&stack);
    Object* arm = f.addObject("arm", SpriteObjectType);
    f.addObject("leg", SpriteObjectType);
    // Moves a flag off its initial value, so that the check after the undo shows the object's
    // settings coming back and not just its name.
    arm->setInheritAngle(false);
    // Needed for the look-up after the undo, since arm must not be used once the command has run.
    const int id = arm->id();
    stack.push(new DeleteObjectCommand(arm));
    QCOMPARE(objectNamesOf(*f.entity), QVector<QString>{"leg"});
    stack.undo();
    Object* back = f.entity->objectFromId(id);
    QVERIFY(back);
    QCOMPARE(back->name(), QString("arm"));
    QVERIFY(!back->inhAngle());
    QCOMPARE(f.entity->objectCount(), 2);

    // Undo adds nothing when the name was taken in the meantime.
    stack.redo();
    // Added directly and not by a command, so the deletion is still the next thing to undo.
    // Restoring the sprite would then give two objects named "arm"; the undo has to give way,
    // leaving leg and the new bone.
    f.addObject("arm", BoneObjectType);
    stack.undo();
    QCOMPARE(f.entity->objectCount(), 2);
    QVERIFY(f.entity->objectFromName("arm")->isBone());
}

// Provides main() and runs the slots. The class with Q_OBJECT is defined in a source file, so the
// code moc generates for it has to be included below, after the class definition.
QTEST_MAIN(TestEntities)
#include "tst_entities.moc"
