/*
 * Checks how a mainline key's bone, skin and fragment references are written as XML and JSON and
 * read back. The writing tests build a key in memory, number its bones and compare the output with
 * exact text or maps. The reading tests feed hand-written references into a fresh key, let the
 * animation resolve them, and then look at each reference's parent. Every test builds its own
 * fixture, so no state passes from one test to the next. In the input, "timeline" numbers are
 * positions in the animation's timeline list, while "id" and "parent" numbers only link the
 * entries of one key with each other.
 */
#include <QtTest>

#include <QJsonObject>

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

using FileMap = QMap<QPair<int, int>, QPair<int, int> >;

// One mainline key at 0 whose objects each have a key there; each timeline's
// write index is its row and each key's save index 10 + that row.
struct Rig : ModelFixture
{
    // The base fixture is fully constructed before this initializer runs, so addMainlineKey() can
    // already be used here.
    MainlineKey* key = addMainlineKey(0);

    // The order of the add() calls decides the numbers in the expected output: the third object
    // added sits on timeline row 2 and is written with timeline 2 and key 12.
    Object* add(const QString& name, ObjectType type)
    {
        Object* object = addObject(name, type);
        TimelineKey* timelineKey = addKey(object, 0);
        Timeline* line = timelineOf(object);
        line->setWriteIndex(line->row());
        // The offset of 10 keeps key numbers apart from timeline numbers, so a writer that mixed
        // up the two would fail the comparisons.
        timelineKey->dynamicSave().init(10 + line->row());
        return object;
    }

    ObjectRef* bone(Object* object, Object* parent = nullptr) { return addRef(key, object, parent); }

    // Without a parent the reference is left as appended, which makes the skin a root.
    BoneRef* skin(Object* object, Object* parent = nullptr)
    {
        BoneRef* ref = key->appendBoneRef(new BoneRef(timelineOf(object)), -1);
        if (parent)
            ref->setParentId(parent->id(), DisplayInfo(), DisplayInfo(), false, false, nullptr);
        return ref;
    }

    // The parent is dereferenced without a check, so it must not be null. The segment is not
    // compared with the skin's mesh, which lets a test add a fragment for a segment that the mesh
    // does not have.
    ZRef* fragment(Object* skinObject, int segment, Object* parent)
    {
        ZRef* ref = key->appendZRef(new ZRef(timelineOf(skinObject), segment), -1);
        ref->setParentId(parent->id(), DisplayInfo(), DisplayInfo(), false, false, nullptr);
        return ref;
    }

    QString xmlBones()
    {
        // Numbering has to come first, because the writers take "id" and "parent" from the sort
        // ids that this call assigns. Without it, stale or unset ids would end up in the text.
        key->applyBoneSaveSortIds();
        QString xml;
        QXmlStreamWriter writer(&xml);
        key->writeBones(&writer);
        return xml;
    }

    // Numbers the bones again before writing, so it can be called before or after xmlBones() and
    // after changes to the key. The list holds one map per written bone or skin.
    QVariantList jsonBones()
    {
        key->applyBoneSaveSortIds();
        QVariantList list;
        key->writeBones(&list);
        return list;
    }
};

// A fixture whose timelines 0, 1, 2 belong to bones b0, b1, b2 and 3 to skin s,
// for reading mainline keys into a fresh key.
struct Reading : ModelFixture
{
    // Members are initialized in the order of their declaration, so the objects are created as b0,
    // b1, b2, s.
    Object* b0 = addObject("b0", BoneObjectType);
    Object* b1 = addObject("b1", BoneObjectType);
    Object* b2 = addObject("b2", BoneObjectType);
    Object* s = addObject("s", SkinObjectType);
    FileMap fileMap;

    Reading()
    {
        // The results are ignored: the calls are made so that the four timelines are there, in
        // this order, before any key is read. The "timeline" values 0 to 3 in the tests depend on
        // it.
        for (Object* object : {b0, b1, b2, s})
            timelineOf(object);
    }

    // Reads the mainline key, then lets the animation resolve what it read.
    MainlineKey* readXml(const QString& content)
    {
        // The time follows from the number of keys, so a second read on the same fixture gets a
        // key of its own, 10 later, instead of meeting the first one.
        MainlineKey* key = addMainlineKey(animation->mainlineKeyCount() * 10);
        // The wrapper gives the sibling elements a single root, as XML requires. The reader must
        // then stand on that root element before the key loads from it.
        QXmlStreamReader reader("<key>" + content + "</key>");
        reader.readNextStartElement();
        int mainlineCount = 0;
        key->loadFromStream(&reader, mainlineCount, fileMap);
        animation->loadFromStream(nullptr, fileMap, QMap<int, int>());
        return key;
    }

    // The JSON counterpart of readXml(): the map stands for the whole key, with lists such as
    // "bone_ref" inside it. The resolving call is the same one, with a null reader, since the
    // content has already been taken in by loadFromJson().
    MainlineKey* readJson(const QVariantMap& content)
    {
        MainlineKey* key = addMainlineKey(animation->mainlineKeyCount() * 10);
        int mainlineCount = 0;
        key->loadFromJson(QJsonObject::fromVariantMap(content), mainlineCount, fileMap);
        animation->loadFromStream(nullptr, fileMap, QMap<int, int>());
        return key;
    }

    // A null reference gives "<root>" just like a reference without a parent, so a test that has
    // to tell the two apart must check the reference itself.
    QString parentName(ObjectRef* ref)
    {
        ObjectRef* parent = ref ? ref->parentBoneRef() : nullptr;
        return parent ? parent->name() : QStringLiteral("<root>");
    }
};

}

// Qt Test runs the private slots as test functions. A slot ending in _data fills the table for the
// slot of the same name, which then runs once per row, so the two names must change together.
class TestReferenceFormat : public QObject
{
    Q_OBJECT

private slots:
    void bonesAndSkinsInSaveOrder();
    void segmentParentChanges();
    void rootSkinHasNoParentList();
    void bonesOutsideTheKeysHierarchyAreNumberedAsWritten();
    void writtenBonesReadBack();
    void parentsThatWouldFormACycleAreRefused_data();
    void parentsThatWouldFormACycleAreRefused();
    void repeatedIdsNameTheFirstBone_data();
    void repeatedIdsNameTheFirstBone();
    void unresolvedReferencesAreDropped_data();
    void unresolvedReferencesAreDropped();
    void fragmentsTakeTheirSegmentParent();
    void zIndexDefaults();
};

// The references are appended as loose, root, skinA, skinB, child, grandChild, but are written as
// the three bones from parent to child, then the skins. So child gets id 1 although skinA joined
// root earlier, and loose comes last with id 5 although it was appended first.
void TestReferenceFormat::bonesAndSkinsInSaveOrder()
{
    Rig f;
    Object* root = f.add("root", BoneObjectType);
    Object* child = f.add("child", BoneObjectType);
    Object* grandChild = f.add("grandChild", BoneObjectType);
    Object* skinA = f.add("skinA", SkinObjectType);
    Object* skinB = f.add("skinB", SkinObjectType);
    Object* loose = f.add("loose", SkinObjectType);
    // Bone-list and child orders differ from the save order on purpose.
    f.skin(loose);
    f.bone(root);
    f.skin(skinA, root);
    f.skin(skinB, root);
    f.bone(child, root);
    f.bone(grandChild, child);

    // A skin under a bone carries a "parent" element in place of the "parent" attribute that bones
    // use. It is empty here because no fragments were added. The root skin has "skin_type" but no
    // such element.
    const QString expected = QStringLiteral(
        "<bone_ref id=\"0\" timeline=\"0\" key=\"10\"/>"
        "<bone_ref id=\"1\" parent=\"0\" timeline=\"1\" key=\"11\"/>"
        "<bone_ref id=\"2\" parent=\"1\" timeline=\"2\" key=\"12\"/>"
        "<bone_ref id=\"3\" skin_type=\"0\" timeline=\"3\" key=\"13\"><parent/></bone_ref>"
        "<bone_ref id=\"4\" skin_type=\"0\" timeline=\"4\" key=\"14\"><parent/></bone_ref>"
        "<bone_ref id=\"5\" skin_type=\"0\" timeline=\"5\" key=\"15\"/>");
    QCOMPARE(f.xmlBones(), expected);

    const QVariantList json = f.jsonBones();
    QCOMPARE(json.size(), 6);
    // Comparing whole maps also proves what is absent: the root bone's entry would fail if it had
    // a "parent".
    QCOMPARE(json.at(0).toMap(), (QVariantMap{{"id", 0}, {"timeline", 0}, {"key", 10}}));
    QCOMPARE(json.at(2).toMap(), (QVariantMap{{"id", 2}, {"parent", 1}, {"timeline", 2}, {"key", 12}}));
    QCOMPARE(json.at(3).toMap().value("skin_type"), QVariant(0));

    // A bone without a key in force has no "timeline" and "key".
    f.timelineOf(child)->deleteKeyByTime(0);
    QVERIFY(f.xmlBones().contains("<bone_ref id=\"1\" parent=\"0\"/>"));
}

// The list of segment parents is written as changes only: an entry appears where a segment's bone
// differs from that of the segment before. With a as id 1 and b as id 2, the parents a, a, b, b, a
// give entries at segments 0, 2 and 4.
void TestReferenceFormat::segmentParentChanges()
{
    Rig f;
    Object* root = f.add("root", BoneObjectType);
    Object* a = f.add("a", BoneObjectType);
    Object* b = f.add("b", BoneObjectType);
    Object* skin = f.add("skin", SkinObjectType);
    f.bone(root);
    f.bone(a, root);
    f.bone(b, root);
    f.skin(skin, root);
    // This has to be a reference: assigning through it replaces the mesh held by the timeline key,
    // which the writer consults for the number of segments.
    SkinInfo& mesh = f.timelineOf(skin)->key(0)->skinInfo();
    mesh = SkinInfo(QPolygonF({{0, 0}, {10, 0}, {10, 10}, {0, 10}}), 2, 2);
    for (int i = 0; i < 4; ++i)
        mesh.appendSegment();
    // Segments 0 to 4 under a, a, b, b, a; segment 5 of the fragments does not exist in the mesh.
    const QVector<Object*> parents{a, a, b, b, a, b};
    // The last round adds segment 5 under b. If the writer did not stop at the end of the mesh,
    // the list would gain a fourth entry with s 5 and p 2.
    for (int i = 0; i < parents.size(); ++i)
        f.fragment(skin, i, parents.at(i));

    QVERIFY(f.xmlBones().endsWith(
        "<bone_ref id=\"3\" skin_type=\"0\" timeline=\"3\" key=\"13\">"
        "<parent><i s=\"0\" p=\"1\"/><i s=\"2\" p=\"2\"/><i s=\"4\" p=\"1\"/></parent></bone_ref>"));
    const QVariantList parentList = f.jsonBones().last().toMap().value("parent").toList();
    QCOMPARE(parentList, (QVariantList{QVariantMap{{"s", 0}, {"p", 1}}, QVariantMap{{"s", 2}, {"p", 2}},
                                       QVariantMap{{"s", 4}, {"p", 1}}}));
}

// The fragment hangs on a bone while the skin itself is a root. The skin's own lack of a parent
// decides, so the fragment's bone is not written.
void TestReferenceFormat::rootSkinHasNoParentList()
{
    Rig f;
    Object* bone = f.add("bone", BoneObjectType);
    Object* skin = f.add("skin", SkinObjectType);
    f.bone(bone);
    f.skin(skin);
    f.timelineOf(skin)->key(0)->skinInfo() = SkinInfo(QPolygonF({{0, 0}, {10, 0}, {10, 10}, {0, 10}}), 2, 2);
    f.fragment(skin, 0, bone);

    QVERIFY(f.xmlBones().endsWith("<bone_ref id=\"1\" skin_type=\"0\" timeline=\"1\" key=\"11\"/>"));
    // In JSON "skin_type" only goes with a "parent" list, so a root skin has neither.
    const QVariantMap entry = f.jsonBones().last().toMap();
    QCOMPARE(entry, (QVariantMap{{"id", 1}, {"timeline", 1}, {"key", 11}}));

    // Read back, the skin stays a root in both forms.
    Reading r;
    // The entry has "skin_type" but no "parent", which must not be taken as a sign that the skin
    // hangs on something. Timeline 3 is the fixture's skin s.
    const QVariantList bones{QVariantMap{{"id", 0}, {"timeline", 0}},
                             QVariantMap{{"id", 1}, {"timeline", 3}, {"skin_type", 0}}};
    MainlineKey* key = r.readJson(QVariantMap{{"bone_ref", bones}});
    // A segment of -1 asks for the reference of the skin itself; 0 and above ask for one of its
    // fragments.
    QCOMPARE(r.parentName(key->refFromId(r.s->id(), -1)), QStringLiteral("<root>"));
}

void TestReferenceFormat::bonesOutsideTheKeysHierarchyAreNumberedAsWritten()
{
    // "orphan" names a parent whose object has a timeline but no reference in
    // this key: it is written as a root, so it must be numbered as one.
    Rig f;
    Object* root = f.add("root", BoneObjectType);
    // This object takes timeline 1 but gets no reference in the key, which is why the expected
    // timelines jump from 0 to 2 while the ids stay consecutive.
    Object* away = f.add("away", BoneObjectType);
    Object* orphan = f.add("orphan", BoneObjectType);
    Object* leaf = f.add("leaf", BoneObjectType);
    f.bone(root);
    ObjectRef* orphanRef = f.bone(orphan);
    orphanRef->setParentIdValue(away->id());
    f.bone(leaf, orphan);
    // A leftover number that the numbering must replace. If it survived, leaf would be written
    // with parent 7, an id that belongs to nothing in the output.
    orphanRef->setSortId(7);

    QCOMPARE(f.xmlBones(), QStringLiteral("<bone_ref id=\"0\" timeline=\"0\" key=\"10\"/>"
                                          "<bone_ref id=\"1\" timeline=\"2\" key=\"12\"/>"
                                          "<bone_ref id=\"2\" parent=\"1\" timeline=\"3\" key=\"13\"/>"));
    QCOMPARE(f.jsonBones().size(), 3);
    // Checked after two rounds of numbering, one for XML and one for JSON, so repeating it must
    // give the same result.
    QCOMPARE(orphanRef->sortId(), 1);
}

// Builds hip, spine under it, and head and arm under spine, then sends the key through both
// formats and compares the parents by name.
void TestReferenceFormat::writtenBonesReadBack()
{
    Rig f;
    Object* hip = f.add("hip", BoneObjectType);
    Object* spine = f.add("spine", BoneObjectType);
    Object* head = f.add("head", BoneObjectType);
    Object* arm = f.add("arm", BoneObjectType);
    // The arm goes in first, as a root, and is moved under spine further down. The bone list thus
    // holds a child ahead of its parent, and the writer has to put the parent first, because a
    // parent that has not been read yet is refused on loading.
    f.bone(arm, nullptr);
    f.bone(hip);
    f.bone(spine, hip);
    f.bone(head, spine);
    f.key->boneRefFromId(arm->id())->setParentId(spine->id(), DisplayInfo(), DisplayInfo(), false, false, nullptr);

    // The whole animation as the writers lay it out, read into a second entity.
    QString timelines;
    // The timelines are laid out in row order, since the references name them by the write index,
    // which Rig sets to the row.
    for (int i = 0; i < f.animation->timelineCount(); ++i)
        timelines += QStringLiteral("<timeline id=\"%1\" name=\"%2\" object_type=\"bone\">"
                                    "<key id=\"0\"><bone/></key></timeline>")
                         .arg(i)
                         .arg(f.animation->timeline(i)->name());
    const QString xml = "<animation name=\"copy\" length=\"1000\"><mainline><key id=\"0\">" + f.xmlBones()
        + "</key></mainline>" + timelines + "</animation>";
    QVariantMap json{{"name", "copy"}, {"length", 1000}};
    // Mirrors the XML nesting: a mainline with a list of keys, whose single key holds the list of
    // bones.
    json.insert("mainline", QVariantMap{{"key", QVariantList{QVariantMap{{"bone_ref", f.jsonBones()}}}}});
    QVariantList timelineList;
    for (int i = 0; i < f.animation->timelineCount(); ++i)
        timelineList << QVariantMap{{"name", f.animation->timeline(i)->name()}, {"object_type", "bone"},
                                    {"key", QVariantList{QVariantMap{{"bone", QVariantMap{{"x", 1}}}}}}};
    json.insert("timeline", timelineList);

    for (bool fromJson : {false, true}) {
        Entity* copy = new Entity;
        f.document.appendEntity(copy, -1);
        Animation* animation = new Animation("NewAnimation", false);
        copy->appendAnimation(animation);
        FileMap fileMap;
        if (fromJson) {
            animation->loadFromJson(QJsonObject::fromVariantMap(json), fileMap, QMap<int, int>());
        } else {
            QXmlStreamReader reader(xml);
            // Moves the reader onto the animation element, where the loading starts.
            reader.readNextStartElement();
            animation->loadFromStream(&reader, fileMap, QMap<int, int>());
        }
        MainlineKey* key = animation->mainlineKey(0);
        QVERIFY(key);
        QCOMPARE(key->boneRefCount(), 4);
        for (int i = 0; i < f.key->boneRefCount(); ++i) {
            ObjectRef* original = f.key->boneRef(i);
            // Looked up by name because the positions differ: the source list starts with arm, the
            // copy follows the written order.
            ObjectRef* read = key->refFromObjectName(original->name());
            QVERIFY2(read, qPrintable(original->name()));
            ObjectRef* parent = read->parentBoneRef();
            QCOMPARE(parent ? parent->name() : QString(),
                     original->parentBoneRef() ? original->parentBoneRef()->name() : QString());
            Timeline* line = animation->timelineFromObjectName(original->name());
            // The references were written with key numbers 10 to 13, while each timeline here
            // holds a single key that does not use those numbers. The reference must still arrive
            // at that key.
            QCOMPARE(read->timelineKey(true, false, false), line->key(0));
        }
    }
}

// Each row gives the references of one key and the parent name expected for each entry, in file
// order. Timelines 0 to 2 are b0 to b2 and 3 is the skin s.
void TestReferenceFormat::parentsThatWouldFormACycleAreRefused_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<QStringList>("parents");

    QTest::newRow("its own id as parent")
        << "<bone_ref id=\"0\" parent=\"0\" timeline=\"0\"/><bone_ref id=\"1\" parent=\"1\" timeline=\"1\"/>"
        << QStringList{"<root>", "<root>"};
    // Entry 2 is b0 again, placed under b1, which is itself under b0. Accepting it would close the
    // loop b0, b1, b0, so it becomes a root. Entry 3 names id 2, which still stands for b0, and
    // keeps that parent.
    QTest::newRow("a second entry of an ancestor's object")
        << "<bone_ref id=\"0\" timeline=\"0\"/><bone_ref id=\"1\" parent=\"0\" timeline=\"1\"/>"
           "<bone_ref id=\"2\" parent=\"1\" timeline=\"0\"/><bone_ref id=\"3\" parent=\"2\" timeline=\"2\"/>"
        << QStringList{"<root>", "b0", "<root>", "b0"};
    // The skin has id 1 and its only segment entry also names 1, so the parent taken from the
    // segment list would be the skin itself.
    QTest::newRow("a skin whose segment parent is itself")
        << "<bone_ref id=\"0\" timeline=\"0\"/>"
           "<bone_ref id=\"1\" skin_type=\"0\" timeline=\"3\"><parent><i s=\"0\" p=\"1\"/></parent></bone_ref>"
        << QStringList{"<root>", "<root>"};
    // There is no loop here: bone 0 names an id that comes later in the file. Parents are looked
    // up among the entries already read, so it stays a root.
    QTest::newRow("parent not read yet")
        << "<bone_ref id=\"0\" parent=\"1\" timeline=\"0\"/><bone_ref id=\"1\" timeline=\"1\"/>"
        << QStringList{"<root>", "<root>"};
}

void TestReferenceFormat::parentsThatWouldFormACycleAreRefused()
{
    QFETCH(QString, content);
    QFETCH(QStringList, parents);

    Reading r;
    MainlineKey* key = r.readXml(content);
    QStringList got;
    for (int i = 0; i < key->boneRefCount(); ++i) {
        got << r.parentName(key->boneRef(i));
        // A refused parent leaves no id behind (a look-up may hide one naming the bone itself).
        if (parents.value(i) == QLatin1String("<root>"))
            QCOMPARE(key->boneRef(i)->parentId(), -1);
    }
    // Also catches a wrong number of references: past the end, parents.value(i) is just an empty
    // string, so the loop above would not complain about an extra one.
    QCOMPARE(got, parents);

    // Numbering, writing and posing all finish.
    key->applyBoneSaveSortIds();
    QVariantList list;
    key->writeBones(&list);
    // Only an upper limit is checked, since the count is not the point. A loop among the parents
    // could keep these calls from ever returning.
    QVERIFY(list.size() <= key->boneRefCount());
    key->updateCurrentInfo(true);
}

// A file may give two bones one id: a parent of that id is the first of them.
void TestReferenceFormat::repeatedIdsNameTheFirstBone_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<QStringList>("parents");

    // Both b0 and b1 have id 0, and b2 under parent 0 must go to b0, not to the later b1.
    QTest::newRow("two bones of one id")
        << "<bone_ref id=\"0\" timeline=\"0\"/><bone_ref id=\"0\" timeline=\"1\"/>"
           "<bone_ref id=\"1\" parent=\"0\" timeline=\"2\"/>"
        << QStringList{"<root>", "<root>", "b0"};
    // The second bone's parent equals its own id, but that id already belongs to b0. It is
    // therefore a valid parent and not a reference to itself, unlike the same pattern without an
    // earlier holder of the id.
    QTest::newRow("a bone under the id it repeats")
        << "<bone_ref id=\"0\" timeline=\"0\"/><bone_ref id=\"0\" parent=\"0\" timeline=\"1\"/>"
        << QStringList{"<root>", "b0"};
    // The third bone must also go to b0 and not to b1, the nearest earlier holder of id 3.
    QTest::newRow("three bones of one id, under it")
        << "<bone_ref id=\"3\" timeline=\"0\"/><bone_ref id=\"3\" parent=\"3\" timeline=\"1\"/>"
           "<bone_ref id=\"3\" parent=\"3\" timeline=\"2\"/>"
        << QStringList{"<root>", "b0", "b0"};
    // The same rule for ids in a segment list: p 1 means b0, so the skin ends up under b0.
    QTest::newRow("a skin's segment parent")
        << "<bone_ref id=\"1\" timeline=\"0\"/><bone_ref id=\"1\" timeline=\"1\"/>"
           "<bone_ref id=\"2\" skin_type=\"0\" timeline=\"3\"><parent><i s=\"0\" p=\"1\"/></parent></bone_ref>"
        << QStringList{"<root>", "<root>", "b0"};
}

void TestReferenceFormat::repeatedIdsNameTheFirstBone()
{
    QFETCH(QString, content);
    QFETCH(QStringList, parents);

    Reading r;
    MainlineKey* key = r.readXml(content);
    QStringList got;
    for (int i = 0; i < key->boneRefCount(); ++i)
        got << r.parentName(key->boneRef(i));
    QCOMPARE(got, parents);
}

// The middle entry of each list names no timeline of the animation: in the
// bone list it sits between b0 (its parent) and b1 (its child).
void TestReferenceFormat::unresolvedReferencesAreDropped_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QVariantMap>("json");

    QTest::newRow("no timeline") << QString() << QVariantMap();
    // The fixture has timelines 0 to 3, so 4 is the first number past the end.
    QTest::newRow("past the timelines") << "timeline=\"4\"" << QVariantMap{{"timeline", 4}};
    // The JSON value is a string here, so the number has to be refused in that form as well.
    QTest::newRow("far past the timelines") << "timeline=\"9999\"" << QVariantMap{{"timeline", "9999"}};
    // The largest 32-bit int: computing a list size as index plus one would overflow.
    QTest::newRow("past int") << "timeline=\"2147483647\"" << QVariantMap{{"timeline", "2147483647"}};
    QTest::newRow("negative") << "timeline=\"-1\"" << QVariantMap{{"timeline", -1}};
    QTest::newRow("fragment of an unknown skin") << "skin=\"6\" s=\"0\"" << QVariantMap{{"skin", 6}, {"s", 0}};
}

// Each row's attributes are used twice in one key: on the middle bone of a chain of three and on
// the only object reference. Both entries must vanish while the two good bones stay.
void TestReferenceFormat::unresolvedReferencesAreDropped()
{
    QFETCH(QString, xml);
    QFETCH(QVariantMap, json);

    for (bool fromJson : {false, true}) {
        Reading r;
        MainlineKey* key = nullptr;
        if (fromJson) {
            // Copied before "z_index" is added to json below, so the bone entry does not carry
            // that value.
            QVariantMap bone = json;
            bone.insert("id", 1);
            bone.insert("parent", 0);
            const QVariantList bones{QVariantMap{{"id", 0}, {"timeline", 0}}, bone,
                                     QVariantMap{{"id", 2}, {"parent", 1}, {"timeline", 1}}};
            json.insert("z_index", 0);
            key = r.readJson(QVariantMap{{"bone_ref", bones}, {"object_ref", QVariantList{json}}});
        } else {
            key = r.readXml("<bone_ref id=\"0\" timeline=\"0\"/><bone_ref id=\"1\" parent=\"0\" " + xml
                            + "/><bone_ref id=\"2\" parent=\"1\" timeline=\"1\"/><object_ref id=\"0\" " + xml
                            + " z_index=\"0\"/>");
        }
        // Nothing grows the timeline list, nothing points at the dropped entries.
        QCOMPARE(r.animation->timelineCount(), 4);
        QCOMPARE(key->zRefCount(), 0);
        QCOMPARE(key->boneRefCount(), 2);
        QCOMPARE(key->boneRef(0)->objectId(), r.b0->id());
        QCOMPARE(key->boneRef(1)->objectId(), r.b1->id());
        for (int i = 0; i < key->boneRefCount(); ++i) {
            // The last bone named the dropped entry as its parent. It becomes a root and is not
            // handed on to b0, the parent of the dropped entry, so b0 has no children either.
            QCOMPARE(key->boneRef(i)->parentId(), -1);
            QCOMPARE(key->boneRef(i)->boneChildCount(), 0);
        }
    }
}

// A fragment takes the bone of the last segment entry at or below its own segment. With entries at
// 0 for b0 and at 2 for b1, segment 1 gives b0, and segments 2 and 3 give b1.
void TestReferenceFormat::fragmentsTakeTheirSegmentParent()
{
    Reading r;
    // The ids 7, 9 and 5 are neither in order nor equal to the timelines, so a look-up by position
    // would fail. The last two segment entries, one with a negative segment and one with none, are
    // there to be ignored.
    const QString bones = QStringLiteral(
        "<bone_ref id=\"7\" timeline=\"0\"/><bone_ref id=\"9\" timeline=\"1\"/>"
        "<bone_ref id=\"5\" parent=\"9\" skin_type=\"0\" timeline=\"3\">"
        "<parent><i s=\"0\" p=\"7\"/><i s=\"2\" p=\"9\"/><i s=\"-1\" p=\"9\"/><i p=\"9\"/></parent></bone_ref>");
    MainlineKey* key = r.readXml(bones + "<object_ref id=\"0\" skin=\"5\" s=\"3\" z_index=\"0\"/>"
                                         "<object_ref id=\"1\" skin=\"5\" s=\"1\" z_index=\"1\"/>"
                                         "<object_ref id=\"2\" skin=\"6\" s=\"0\" z_index=\"2\"/>"
                                         "<object_ref id=\"3\" skin=\"5\" s=\"2\" z_index=\"3\"/>");
    // The skin takes its first segment's bone, whatever its "parent" said.
    QCOMPARE(r.parentName(key->refFromId(r.s->id(), -1)), QStringLiteral("b0"));
    // Only the entries for segments 0 and 2 remain out of the four.
    QCOMPARE(key->refFromId(r.s->id(), -1)->segmentParents().size(), 2);
    QCOMPARE(r.parentName(key->refFromId(r.s->id(), 3)), QStringLiteral("b1"));
    QCOMPARE(r.parentName(key->refFromId(r.s->id(), 1)), QStringLiteral("b0"));
    // Exactly at a change the segment takes the new bone.
    QCOMPARE(r.parentName(key->refFromId(r.s->id(), 2)), QStringLiteral("b1"));
    // A fragment of an unknown skin is dropped.
    QCOMPARE(key->zRefCount(), 3);

    // Some numbers are given as strings and others as plain numbers, in ids, timelines, skins and
    // segment parents. Both kinds must lead to the same bones as the XML above.
    const QVariantMap json{
        {"bone_ref", QVariantList{QVariantMap{{"id", 7}, {"timeline", 0}}, QVariantMap{{"id", "9"}, {"timeline", "1"}},
                                  QVariantMap{{"id", 5}, {"timeline", 3}, {"skin_type", 0},
                                              {"parent", QVariantList{QVariantMap{{"s", 0}, {"p", 7}},
                                                                      QVariantMap{{"s", 2}, {"p", "9"}}}}}}},
        {"object_ref", QVariantList{QVariantMap{{"skin", 5}, {"s", 3}}, QVariantMap{{"skin", "5"}, {"s", 1}},
                                    QVariantMap{{"skin", 5}, {"s", 2}}}}};
    key = r.readJson(json);
    QCOMPARE(r.parentName(key->refFromId(r.s->id(), -1)), QStringLiteral("b0"));
    QCOMPARE(r.parentName(key->refFromId(r.s->id(), 3)), QStringLiteral("b1"));
    QCOMPARE(r.parentName(key->refFromId(r.s->id(), 1)), QStringLiteral("b0"));
    QCOMPARE(r.parentName(key->refFromId(r.s->id(), 2)), QStringLiteral("b1"));
}

// The default for a missing "z_index" depends on the format: -1 from XML but 0 from JSON. The sort
// id takes over the id given in the file.
void TestReferenceFormat::zIndexDefaults()
{
    Reading r;
    BoneRef* bone = r.readXml("<bone_ref id=\"0\" timeline=\"0\"/>")->boneRef(0);
    QCOMPARE(bone->loadZIndex(), -1);
    QCOMPARE(bone->sortId(), 0);
    // Id 3 on timeline 0 keeps the two numbers apart: the sort id must become 3 while the object
    // is still b0.
    bone = r.readJson(QVariantMap{{"bone_ref", QVariantList{QVariantMap{{"id", 3}, {"timeline", 0}}}}})->boneRef(0);
    QCOMPARE(bone->loadZIndex(), 0);
    QCOMPARE(bone->sortId(), 3);
    QCOMPARE(bone->objectId(), r.b0->id());
}

// Supplies main(). The include after it is needed because a class with Q_OBJECT is defined in this
// source file and not in a header.
QTEST_MAIN(TestReferenceFormat)
#include "tst_referenceformat.moc"
