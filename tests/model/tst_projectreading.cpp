/*
 * Feeds small XML and JSON fragments to the readers of entities, animations and objects, then
 * checks the model they build. The tests share one fixture, which places a new entity in a
 * document before anything is read, because names, objects and timelines are resolved through
 * those owners. Fragments are mostly built as strings whose numbers double as names, times or x
 * positions, so a wrong link shows up as a wrong number. Table-driven tests take their rows from
 * the slot of the same name ending in _data. The main window is the one piece of global state: the
 * repair test sets it, and the cleanup after every test removes it.
 */
#include <QtTest>

#include <QAction>
#include <QJsonObject>

#include <algorithm>

#include "app/kelvanewindow.h"
#include "canvas/editorcontext.h"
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

namespace {

using FileMap = QMap<QPair<int, int>, QPair<int, int> >;

// An empty entity in a document, and readers that fill it or one of its animations.
struct Reading
{
    // Members are initialised in this order before the constructor body runs, so both the document
    // and the entity exist when one is appended to the other. The fixture itself does not delete
    // the entity.
    KelxData document;
    Entity* entity = new Entity;
    // Left empty by the tests and handed to every read, so file numbers in the fragments have no
    // mapping behind them.
    FileMap fileMap;

    // Without this step reads would yield little: an animation without an entity gets no
    // timelines, and an object whose entity is in no document stays empty.
    Reading() { document.appendEntity(entity, -1); }

    // Appends before loading, because the timelines find or create their objects in the owning
    // entity. The placeholder name does not survive the read: rows without a name attribute expect
    // an empty string.
    Animation* animation(const QString& xml)
    {
        Animation* read = new Animation("NewAnimation", false);
        entity->appendAnimation(read);
        QXmlStreamReader reader(xml);
        // Moves from the start of the document onto the root element, so that the loader finds its
        // attributes at the current position.
        reader.readNextStartElement();
        read->loadFromStream(&reader, fileMap, QMap<int, int>());
        return read;
    }

    // JSON counterpart of the reader above. Values keep their JSON type on the way, which lets a
    // test mix numbers, booleans and numeric strings in one map.
    Animation* animationFromJson(const QVariantMap& map)
    {
        Animation* read = new Animation("NewAnimation", false);
        entity->appendAnimation(read);
        read->loadFromJson(QJsonObject::fromVariantMap(map), fileMap, QMap<int, int>());
        return read;
    }

    // Adds a further entity beside the fixture's own, so names already taken in the document
    // affect the name the new one receives.
    Entity* readEntity(const QString& xml)
    {
        Entity* read = new Entity;
        document.appendEntity(read, -1);
        QXmlStreamReader reader(xml);
        reader.readNextStartElement();
        read->loadFromStream(&reader, fileMap, QMap<int, int>());
        return read;
    }
};

// The two-argument form of arg fills both places in one pass, so a percent marker inside the
// attributes would not be replaced by the content.
QString animationElement(const QString& content, const QString& attributes = "length=\"1000\"")
{
    return QStringLiteral("<animation %1>%2</animation>").arg(attributes, content);
}

// Lists the times in stored order without sorting, so comparing the result also checks the order
// of the keys.
QVector<int> mainlineTimes(Animation* animation)
{
    QVector<int> times;
    for (int i = 0; i < animation->mainlineKeyCount(); ++i)
        times << animation->mainlineKey(i)->currentTime();
    return times;
}

// Keeps the entity's own order, which lets the tests check the order in which objects were created
// as well as their names.
QStringList objectNames(Entity* entity)
{
    QStringList names;
    for (int i = 0; i < entity->objectCount(); ++i)
        names << entity->object(i)->name();
    return names;
}

}

// QtTest finds the private slots through the meta-object and runs them in declaration order. Slots
// ending in _data supply rows to their namesake, and cleanup runs after each test or row, even
// when a failed check has left it early.
class TestProjectReading : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void animationAttributes_data();
    void animationAttributes();
    void animationFromJson();
    void guideLines();
    void mainlineKeyAttributes();
    void zOrderFromTheFile_data();
    void zOrderFromTheFile();
    void boneParentsStayAForest_data();
    void boneParentsStayAForest();
    void mainlineKeysAreSortedAfterReading();
    void olderKeysBecomeObjectsAndTimelines();
    void timelinesFindOrMakeTheirObjects();
    void timelineKeysAreLinkedOrDropped();
    void timelineKeysAreLinkedInAnyFileOrder_data();
    void timelineKeysAreLinkedInAnyFileOrder();
    void repairModeMarksDamagedTimelines();
    void readerOutsideAnEntity();

    void entityNames();
    void entityChildren();
    void repeatedObjectDefinitionIsSkippedWhole();
    void entityFromJson();
    void objectDefinitions();
    void objectDefinitionFromJson();
};

void TestProjectReading::cleanup()
{
    // Deleting the window also deletes the repair action parented to it. Where no window was made
    // the pointer is null and the delete does nothing. Resetting it keeps later tests out of
    // repair mode and away from a dangling pointer.
    delete EditorContext::mainWindow;
    EditorContext::mainWindow = nullptr;
}

void TestProjectReading::animationAttributes_data()
{
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("looping");
    QTest::addColumn<int>("loopTo");
    QTest::addColumn<QRect>("box");
    QTest::addColumn<int>("interval");

    // The fallback is taken from the settings at run time, so the rows stay right whatever
    // interval is stored there.
    const int last = int(KelvaneSettings::lastSnappingInterval);
    // With no attributes at all the looping type is 1, the same value that looping="true" gives.
    QTest::newRow("none") << "" << "" << 0 << 1 << 0 << QRect() << last;
    QTest::newRow("looping true") << "name=\"walk\" length=\"600\" looping=\"true\"" << "walk" << 600 << 1 << 0
                                  << QRect() << last;
    QTest::newRow("ping pong") << "looping=\"ping_pong\" loop_to=\"200\"" << "" << 0 << 2 << 200 << QRect() << last;
    // A length that is not a number reads as 0 and does not stop the other attributes from being
    // read.
    QTest::newRow("once") << "looping=\"false\" length=\"x\"" << "" << 0 << 0 << 0 << QRect() << last;
    // The missing corners count as 0, so the box runs from x 5 to x 0. Its width is 0 - 5 + 1 =
    // -4, which makes the rectangle invalid but still comparable by its corners.
    QTest::newRow("box with left only") << "l=\"5\"" << "" << 0 << 1 << 0 << QRect(QPoint(5, 0), QPoint(0, 0))
                                        << last;
    // The left edge decides whether there is a box: without it the other three values are ignored
    // and the default rectangle remains.
    QTest::newRow("box without left") << "t=\"1\" r=\"2\" b=\"3\"" << "" << 0 << 1 << 0 << QRect() << last;
    // Built from corner points, which QRect counts as inclusive: -10 to 30 is 41 wide and -20 to
    // 40 is 61 high.
    QTest::newRow("box") << "l=\"-10\" t=\"-20\" r=\"30\" b=\"40\"" << "" << 0 << 1 << 0
                         << QRect(QPoint(-10, -20), QPoint(30, 40)) << last;
    // Exponent notation has to be accepted here; a plain integer conversion of this text would
    // fail.
    QTest::newRow("interval in general form") << "interval=\"1e+06\"" << "" << 0 << 1 << 0 << QRect() << 1000000;
    // Zero is raised to 1, since stepping by zero would stay on the same time.
    QTest::newRow("interval that never advances") << "interval=\"0\"" << "" << 0 << 1 << 0 << QRect() << 1;
}

void TestProjectReading::animationAttributes()
{
    QFETCH(QString, attributes);
    QFETCH(QString, name);
    QFETCH(int, length);
    QFETCH(int, looping);
    QFETCH(int, loopTo);
    QFETCH(QRect, box);
    QFETCH(int, interval);

    Reading r;
    // Every row also carries an unfamiliar child element, so the attributes are checked with
    // foreign content inside the animation.
    Animation* animation = r.animation(animationElement("<unknown><mainline/></unknown>", attributes));
    QCOMPARE(animation->name(), name);
    QCOMPARE(animation->length(), length);
    QCOMPARE(animation->loopingType(), looping);
    QCOMPARE(animation->loopTo(), loopTo);
    QCOMPARE(animation->exportBox(), box);
    QCOMPARE(animation->snappingInterval(), interval);
    QCOMPARE(animation->mainlineKeyCount(), 0);
}

void TestProjectReading::animationFromJson()
{
    Reading r;
    // Numbers and numeric strings are mixed on purpose, and both must be read alike. The key at
    // 400 is listed before the one at "0", so the expected times 0, 400 show that JSON keys are
    // sorted too.
    const QVariantMap map{{"name", "run"},
                          {"length", 800},
                          {"looping", false},
                          {"loop_to", "100"},
                          {"l", 1},
                          {"t", "2"},
                          {"r", 3},
                          {"b", 4},
                          {"interval", 50},
                          {"mainline", QVariantMap{{"key", QVariantList{QVariantMap{{"time", 400}},
                                                                         QVariantMap{{"time", "0"}}}}}}};
    Animation* animation = r.animationFromJson(map);
    QCOMPARE(animation->name(), QStringLiteral("run"));
    QCOMPARE(animation->length(), 800);
    QCOMPARE(animation->loopingType(), int(Animation::NotLooping));
    QCOMPARE(animation->loopTo(), 100);
    QCOMPARE(animation->exportBox(), QRect(QPoint(1, 2), QPoint(3, 4)));
    QCOMPARE(animation->snappingInterval(), 50);
    QCOMPARE(mainlineTimes(animation), (QVector<int>{0, 400}));
}

void TestProjectReading::guideLines()
{
    Reading r;
    // The second line holds a nested element that must not end it early, and the third has no
    // attributes but still counts. In XML v="1" means vertical, while v="2" does not.
    Animation* animation = r.animation(animationElement(
        "<gline pos=\"10\" v=\"1\"/><gline pos=\"-4\" v=\"2\"><nested/></gline><gline/><mainline/>"));
    QCOMPARE(animation->guidelineCount(), 3);
    QCOMPARE(animation->guideline(0)->position(), 10);
    QVERIFY(animation->guideline(0)->vertical());
    QCOMPARE(animation->guideline(1)->position(), -4);
    QVERIFY(!animation->guideline(1)->vertical());
    // Index -1 reaches the third line: its position defaults to 0, while the first two are at 10
    // and -4. An index past the end gives null instead.
    QCOMPARE(animation->guideline(-1)->position(), 0);
    QCOMPARE(animation->guideline(3), nullptr);

    // In JSON any non-zero "v" is vertical.
    animation = r.animationFromJson(QVariantMap{{"gline", QVariantList{QVariantMap{{"pos", 7}, {"v", 2}}}}});
    // The count is 1 and not 4, because each read fills a new animation.
    QCOMPARE(animation->guidelineCount(), 1);
    QVERIFY(animation->guideline(0)->vertical());

    // Guide lines are part of an animation's copy.
    Animation copy("copy", false);
    copy.setTo(*animation, true, true);
    QCOMPARE(copy.guideline(0)->position(), 7);
}

void TestProjectReading::mainlineKeyAttributes()
{
    Reading r;
    // The first key has no time and lands at 0. The key nested inside foo must be skipped with its
    // parent, or a fifth time would appear in the list.
    Animation* animation = r.animation(animationElement(
        "<mainline><key id=\"0\"/><key id=\"1\" time=\"100\" curve_type=\"bezier\" c2=\"0.75\"/>"
        "<key id=\"2\" time=\"200\" c1=\"0.5\"/>"
        "<key id=\"3\" time=\"300\" curve_type=\"instant\"><foo><key/></foo></key>"
        "</mainline>"));
    QCOMPARE(mainlineTimes(animation), (QVector<int>{0, 100, 200, 300}));
    QVERIFY(animation->mainlineKey(0)->isLinear());
    // The whole tween is compared, so the control values the file does not mention must keep the
    // defaults of a new TweenInfo.
    TweenInfo bezier;
    bezier.setCurveType(QStringLiteral("bezier"));
    // The index counts from zero, so 1 stands for the file's c2.
    bezier.setC(1, 0.75);
    QCOMPARE(animation->mainlineKey(1)->tweenInfo(), bezier);
    // A control value without a curve type leaves the key linear.
    QVERIFY(animation->mainlineKey(2)->isLinear());
    QVERIFY(animation->mainlineKey(3)->isInstant());
    // Ids come from the running counter, not from the file.
    QCOMPARE(animation->mainlineKey(1)->id(), animation->mainlineKey(0)->id() + 1);
}

void TestProjectReading::zOrderFromTheFile_data()
{
    QTest::addColumn<QStringList>("zIndexes");
    QTest::addColumn<QStringList>("order");

    // order: the file positions of the references, front to back of the z list.
    QTest::newRow("shuffled") << QStringList{"2", "0", "1"} << QStringList{"1", "2", "0"};
    // References with an index come first in ascending order, and those without follow. Here
    // reference 2 has index 0, reference 0 has index 2 and reference 1 has none, giving 2, 0, 1.
    QTest::newRow("one without") << QStringList{"2", "", "0"} << QStringList{"2", "0", "1"};
    // Reference 2 has index 0, then 0 and 3 share index 1, then 1 and 4 have none. Both groups
    // keep their file order, so the sort has to be stable.
    QTest::newRow("ties keep their order") << QStringList{"1", "", "0", "1", ""}
                                           << QStringList{"2", "0", "3", "1", "4"};
}

void TestProjectReading::zOrderFromTheFile()
{
    QFETCH(QStringList, zIndexes);
    QFETCH(QStringList, order);

    // Reference i reads timeline i, whose object is named i.
    QString refs;
    QString timelines;
    for (int i = 0; i < zIndexes.size(); ++i) {
        // An empty entry leaves the attribute out altogether, which is a different case from an
        // index of 0.
        const QString z = zIndexes.at(i).isEmpty() ? QString() : QStringLiteral(" z_index=\"%1\"").arg(zIndexes.at(i));
        refs += QStringLiteral("<object_ref id=\"%1\" timeline=\"%1\"%2/>").arg(i).arg(z);
        timelines += QStringLiteral("<timeline name=\"%1\"/>").arg(i);
    }
    Reading r;
    // The mainline stands before the timelines, so the references name timelines by number before
    // those have been read.
    Animation* animation = r.animation(animationElement("<mainline><key>" + refs + "</key></mainline>" + timelines));
    MainlineKey* key = animation->mainlineKey(0);
    // Object names equal file positions here, so the collected names can be compared directly with
    // the expected order.
    QStringList got;
    for (int i = 0; i < key->zRefCount(); ++i)
        got << key->zRef(i)->name();
    QCOMPARE(got, order);
}

void TestProjectReading::boneParentsStayAForest_data()
{
    // refs: one bone reference per entry, "timeline" or "timeline<parent's entry"; a timeline
    // named twice gives a second reference to the same bone. kept: each bone's parent.
    QTest::addColumn<QStringList>("refs");
    // Written as bone:parent, sorted by bone, with a dash for a bone that has no parent.
    QTest::addColumn<QString>("kept");
    QTest::newRow("chain") << QStringList{"0", "1<0", "2<1"} << "0:- 1:0 2:1";
    QTest::newRow("siblings") << QStringList{"0", "1<0", "2<0"} << "0:- 1:0 2:0";
    // The third entry refers to bone 0 again and puts it under entry 1, which is bone 1. Bone 1
    // already hangs from bone 0, so accepting this would close a loop; bone 0 stays a root.
    QTest::newRow("under its own child") << QStringList{"0", "1<0", "0<1"} << "0:- 1:0";
    QTest::newRow("under its grandchild") << QStringList{"0", "1<0", "2<1", "0<2"} << "0:- 1:0 2:1";
    // Parent numbers are entry positions, not bones. Entry 1 is bone 0, so "1<1" puts bone 1 under
    // bone 0. "0<2" would then put bone 0 under bone 1 and is refused, while "2<1" still attaches
    // bone 2 to bone 0.
    QTest::newRow("beside a tree") << QStringList{"3", "0", "1<1", "0<2", "2<1"} << "0:- 1:0 2:0 3:-";
}

void TestProjectReading::boneParentsStayAForest()
{
    QFETCH(QStringList, refs);
    QFETCH(QString, kept);

    QString xml;
    QStringList names;
    for (int i = 0; i < refs.size(); ++i) {
        // For example "1<0" splits into timeline 1 and parent entry 0, and a lone "3" gives no
        // parent attribute.
        const QStringList parts = refs.at(i).split('<');
        const QString parent = parts.size() > 1 ? QStringLiteral(" parent=\"%1\"").arg(parts.at(1)) : QString();
        xml += QStringLiteral("<bone_ref id=\"%1\" timeline=\"%2\"%3/>").arg(i).arg(parts.at(0), parent);
        if (!names.contains(parts.at(0)))
            names << parts.at(0);
    }
    // Sorting makes position and name agree, because the loop below names timeline t simply t. The
    // rows must therefore use single digits from 0 without gaps.
    std::sort(names.begin(), names.end());
    QString timelines;
    for (int t = 0; t < names.size(); ++t)
        timelines += QStringLiteral("<timeline name=\"%1\" object_type=\"bone\"/>").arg(t);
    Reading r;
    Animation* animation = r.animation(animationElement("<mainline><key>" + xml + "</key></mainline>" + timelines));
    MainlineKey* key = animation->mainlineKey(0);
    QStringList got;
    QMap<int, int> children;
    for (const QString& name : qAsConst(names)) {
        ObjectRef* bone = key->refFromId(r.entity->objectFromName(name)->id(), -1);
        // A root bone finds no parent reference; the null is printed as a dash.
        ObjectRef* parent = key->boneRefFromId(bone->parentId());
        got << name + ':' + (parent ? parent->timeline()->name() : QStringLiteral("-"));
        // Counts children from the parent links alone, to be compared below with the count each
        // bone keeps itself. Both directions of the link have to agree.
        if (parent)
            ++children[parent->objectId()];
    }
    QCOMPARE(got.join(' '), kept);
    // Each bone referenced once lists exactly the bones under it.
    for (const QString& name : qAsConst(names)) {
        ObjectRef* bone = key->refFromId(r.entity->objectFromName(name)->id(), -1);
        // The pattern is anchored at the start, so "0" and "0<1" count for bone 0 but "1<0" does
        // not. Bones with two references are left out. In the row "under its own child" this
        // checks that bone 1 lists no child after the refused link.
        if (refs.filter(QRegularExpression('^' + name + "(<|$)")).size() == 1)
            QCOMPARE(bone->boneChildCount(), children.value(bone->objectId()));
    }
}

void TestProjectReading::mainlineKeysAreSortedAfterReading()
{
    // The time 300 occurs twice, at positions 3 and 5, to test how equal times are ordered.
    const QVector<int> fileOrder{600, 0, 300, 100, 500, 300, 200, 400};
    QString keys;
    for (int i = 0; i < fileOrder.size(); ++i) {
        // The key number follows file order and does not fit the timeline. The first mainline key,
        // at 600, names key 0, yet the timeline's key 0 is at time 0. The checks below expect x to
        // be 600, so linking must go by time.
        keys += QStringLiteral("<key id=\"%1\" time=\"%2\"><object_ref id=\"0\" timeline=\"0\" key=\"%1\"/></key>")
                    .arg(i)
                    .arg(fileOrder.at(i));
    }
    QString timelineKeys;
    // Each x equals its time, so the x shown by a linked key tells which timeline key it is.
    for (int time : {0, 100, 200, 300, 400, 500, 600})
        timelineKeys += QStringLiteral("<key time=\"%1\"><object x=\"%1\"/></key>").arg(time);

    Reading r;
    Animation* animation = r.animation(
        animationElement("<mainline>" + keys + "</mainline><timeline name=\"s\">" + timelineKeys + "</timeline>"));
    QCOMPARE(mainlineTimes(animation), (QVector<int>{0, 100, 200, 300, 300, 400, 500, 600}));
    // Stable: of the two keys at 300 the one read first comes first.
    QVERIFY(animation->mainlineKey(3)->id() < animation->mainlineKey(4)->id());
    // 300 is left out, since two mainline keys share it and a lookup by time could mean either.
    for (int time : {0, 100, 200, 400, 500, 600}) {
        MainlineKey* found = animation->mainlineKeyFromTime(time, true);
        // Also guards against null: a failed check returns from the test before the pointer is
        // used on the next line.
        QVERIFY2(found && found->currentTime() == time, qPrintable(QString::number(time)));
        QCOMPARE(found->childTimeKey(0)->displayInfo().x(), double(time));
    }
}

void TestProjectReading::olderKeysBecomeObjectsAndTimelines()
{
    Reading r;
    // Older mainline keys hold their objects inline. The first three entries carry no name and
    // need an object and a timeline made for them. The key at 0 follows the one at 250, so sorting
    // has to move it forward.
    Animation* animation = r.animation(animationElement(
        "<mainline><key time=\"250\"><object x=\"1\"/><object object_type=\"bone\" x=\"2\"/><bone x=\"3\"/>"
        "<object name=\"named\" timeline=\"0\"/></key><key time=\"0\"/></mainline>"
        "<timeline name=\"later\"><key time=\"0\"><object x=\"4\"/></key></timeline>"));
    QCOMPARE(objectNames(r.entity), (QStringList{"__object_000", "__object_001", "__object_002", "later"}));
    QCOMPARE(r.entity->object(0)->objectType(), SpriteObjectType);
    QCOMPARE(r.entity->object(1)->objectType(), BoneObjectType);
    QCOMPARE(r.entity->object(2)->objectType(), BoneObjectType);
    // Three timelines made from inline entries and one read from its own element.
    QCOMPARE(animation->timelineCount(), 4);

    // Index 1, because the key at 0 has been sorted in front.
    MainlineKey* key = animation->mainlineKey(1);
    QCOMPARE(key->currentTime(), 250);
    QCOMPARE(key->zRefCount(), 4);
    // The inline entries have x 1, 2 and 3, so line i must show i + 1, held in a single instant
    // key at the mainline key's time.
    for (int i = 0; i < 3; ++i) {
        Timeline* line = animation->timeline(i);
        QCOMPARE(line->keyCount(), 1);
        QVERIFY(line->key(0)->isInstant());
        QCOMPARE(line->key(0)->time(true), 250);
        QCOMPARE(line->key(0)->displayInfo().x(), double(i + 1));
        QCOMPARE(key->zRef(i)->objectId(), line->objectId());
    }
    // The named entry is a reference; its timeline number is offset by the
    // three timelines made before it, as is the first timeline element.
    QCOMPARE(animation->timeline(3)->name(), QStringLiteral("later"));
    QCOMPARE(key->zRef(3)->objectId(), animation->timeline(3)->objectId());

    // The entity reader drops the legacy prefix.
    Entity* entity = r.readEntity("<entity name=\"old\"><obj_info name=\"object_000\" type=\"box\"/>" +
                                  animationElement("<mainline><key><object/></key></mainline>") + "</entity>");
    // The box keeps object_000, and the object made for the inline entry ends up as object_001
    // once its prefix is gone.
    QCOMPARE(objectNames(entity), (QStringList{"object_000", "object_001"}));

    // JSON groups the inline entries by kind, so their mutual order is lost and the reader has to
    // fix one. In the sorted map "bone" precedes "object", which shows that the order does not
    // come from the keys.
    const QVariantMap json{{"mainline", QVariantMap{{"key", QVariantList{QVariantMap{
                                            {"time", 10},
                                            {"bone", QVariantList{QVariantMap{{"x", 5}}}},
                                            {"object", QVariantList{QVariantMap{{"x", 6}}}}}}}}}};
    animation = r.animationFromJson(json);
    // Older "object" entries come before "bone" entries.
    QCOMPARE(animation->timeline(0)->key(0)->displayInfo().x(), 6.0);
    QCOMPARE(animation->timeline(1)->key(0)->displayInfo().x(), 5.0);
    QVERIFY(animation->timeline(1)->isBone());
}

void TestProjectReading::timelinesFindOrMakeTheirObjects()
{
    Reading r;
    Object* defined = new Object("arm", SpriteObjectType);
    r.entity->appendObject(defined, -1, true);
    // Nine elements with several ways to name or type an object: an existing name used twice,
    // unknown names, a wrongly cased type, sound and event lines, and two without a usable name.
    // The key inside the extra element must not be added to "arm".
    Animation* animation = r.animation(animationElement(
        "<timeline name=\"arm\" object_type=\"box\"><key time=\"0\"><object/></key></timeline>"
        "<timeline name=\"crate\" object_type=\"box\"/>"
        "<timeline name=\"dot\" object_type=\"point\"/>"
        "<timeline name=\"odd\" object_type=\"Bone\"/>"
        "<timeline name=\"arm\"><key time=\"100\"><bone/></key><meta/><extra><key/></extra></timeline>"
        "<soundline name=\"beep\"/><eventline name=\"hit\" object_type=\"box\"/>"
        "<timeline object_type=\"point\"/><timeline name=\"\" object_type=\"box\"/>"));
    // An empty name is no name: a later save could not name that object again.
    QCOMPARE(objectNames(r.entity),
             (QStringList{"arm", "crate", "dot", "odd", "beep", "hit", "object_000", "object_001"}));
    // Nine elements give eight timelines, as the two "arm" elements share one.
    QCOMPARE(animation->timelineCount(), 8);
    // Both "arm" elements fill one timeline; its last key held a bone, so the object becomes one.
    QCOMPARE(animation->timelineFromObjectName("arm")->keyCount(), 2);
    QCOMPARE(defined->objectType(), BoneObjectType);
    QCOMPARE(r.entity->object(1)->objectType(), BoxObjectType);
    QCOMPARE(r.entity->object(2)->objectType(), PointObjectType);
    // Type names are case-sensitive: "Bone" is not recognised and the object stays a sprite.
    QCOMPARE(r.entity->object(3)->objectType(), SpriteObjectType);
    QCOMPARE(r.entity->object(4)->objectType(), SoundObjectType);
    // An event line decides the type itself, so its object_type="box" has no effect.
    QCOMPARE(r.entity->object(5)->objectType(), EventObjectType);
    QCOMPARE(r.entity->object(6)->objectType(), PointObjectType);
    QCOMPARE(r.entity->object(7)->objectType(), BoxObjectType);

    // Of two keys at one time the later one stays.
    animation = r.animation(animationElement(
        "<timeline name=\"crate\"><key time=\"0\"><object x=\"1\"/></key><key time=\"0\"><object x=\"2\"/></key>"
        "<key time=\"50\"><object x=\"3\"/></key></timeline>"));
    Timeline* crate = animation->timelineFromObjectName("crate");
    // Three keys are read, but the two at time 0 collapse into one.
    QCOMPARE(crate->keyCount(), 2);
    QCOMPARE(crate->key(0)->displayInfo().x(), 2.0);
}

void TestProjectReading::timelineKeysAreLinkedOrDropped()
{
    Reading r;
    // Both a and b are referenced at 0, but only a is referenced at 500. The sound and event lines
    // have keys at these times without any reference.
    Animation* animation = r.animation(animationElement(
        "<mainline><key time=\"0\"><object_ref timeline=\"0\"/><object_ref timeline=\"1\"/></key>"
        "<key time=\"500\"><object_ref timeline=\"0\"/></key></mainline>"
        "<timeline name=\"a\"><key time=\"0\"><object/></key><key time=\"250\"><object/></key>"
        "<key time=\"500\"><object/></key></timeline>"
        "<timeline name=\"b\"><key time=\"0\"><object/></key><key time=\"500\"><object/></key></timeline>"
        "<soundline name=\"s\"><key time=\"0\"><object/></key></soundline>"
        "<eventline name=\"e\"><key time=\"500\"><object/></key></eventline>"));
    Timeline* a = animation->timelineFromObjectName("a");
    Timeline* b = animation->timelineFromObjectName("b");
    QCOMPARE(a->keyCount(), 3);
    QCOMPARE(a->key(0)->mainKey(), animation->mainlineKey(0));
    // There is no mainline key at 250, so this key stays and simply has no owner. Being unowned is
    // not a reason to drop it.
    QCOMPARE(a->key(1)->mainKey(), nullptr);
    QCOMPARE(a->key(2)->mainKey(), animation->mainlineKey(1));
    // b has no reference at 500, so its key there is dropped.
    QCOMPARE(b->keyCount(), 1);
    QCOMPARE(b->key(0)->mainKey(), animation->mainlineKey(0));
    // Sound and event keys stay unlinked although mainline keys exist at their times, and the
    // missing reference does not remove them either.
    QCOMPARE(animation->timelineFromObjectName("s")->key(0)->mainKey(), nullptr);
    QCOMPARE(animation->timelineFromObjectName("e")->key(0)->mainKey(), nullptr);
    // Counts the keys of a and b; the sound key at the same time is not a child.
    QCOMPARE(animation->mainlineKey(0)->childTimeKeyCount(), 2);
}

void TestProjectReading::timelineKeysAreLinkedInAnyFileOrder_data()
{
    // The timeline's keys as the file has them, the mainline's keys at 500 (r references the
    // timeline, n does not), and what stays: each key's x and the mainline key it belongs to
    // (-1 for none).
    QTest::addColumn<QVector<int> >("fileOrder");
    QTest::addColumn<QString>("atFiveHundred");
    QTest::addColumn<QVector<int> >("keptX");
    QTest::addColumn<QVector<int> >("owners");
    QTest::newRow("in order, one referencing") << QVector<int>{0, 250, 500} << "r" << QVector<int>{0, 250, 500}
                                               << QVector<int>{0, -1, 1};
    // Timeline keys keep their file order and are not sorted, so the x values come out as 500,
    // 250, 0.
    QTest::newRow("reversed, one referencing") << QVector<int>{500, 250, 0} << "r" << QVector<int>{500, 250, 0}
                                               << QVector<int>{1, -1, 0};
    // The mainline keys are 0 at time 0, then 1 and 2 at 500. When both reference the timeline the
    // last one becomes the owner, hence 2.
    QTest::newRow("reversed, two referencing") << QVector<int>{500, 250, 0} << "rr" << QVector<int>{500, 250, 0}
                                               << QVector<int>{2, -1, 0};
    // One mainline key at 500 without the reference is enough to drop the timeline's key there,
    // even though another one references it. The next row shows the same with the two swapped.
    QTest::newRow("reversed, referencing then not") << QVector<int>{500, 250, 0} << "rn" << QVector<int>{250, 0}
                                                    << QVector<int>{-1, 0};
    QTest::newRow("shuffled, not then referencing") << QVector<int>{250, 500, 0} << "nr" << QVector<int>{250, 0}
                                                    << QVector<int>{-1, 0};
    QTest::newRow("shuffled, none referencing") << QVector<int>{250, 500, 0} << "n" << QVector<int>{250, 0}
                                                << QVector<int>{-1, 0};
}

void TestProjectReading::timelineKeysAreLinkedInAnyFileOrder()
{
    QFETCH(QVector<int>, fileOrder);
    QFETCH(QString, atFiveHundred);
    QFETCH(QVector<int>, keptX);
    QFETCH(QVector<int>, owners);
    // The key at 0 references the timeline in every row, so it is mainline key 0 and the owner of
    // the timeline key at 0.
    QString mainline = "<key time=\"0\"><object_ref timeline=\"0\"/></key>";
    for (const QChar kind : atFiveHundred) {
        mainline += kind == QLatin1Char('r') ? "<key time=\"500\"><object_ref timeline=\"0\"/></key>"
                                            : "<key time=\"500\"/>";
    }
    QString keys;
    for (int time : fileOrder)
        keys += QStringLiteral("<key time=\"%1\"><object x=\"%1\"/></key>").arg(time);
    Reading r;
    Animation* animation = r.animation(
        animationElement("<mainline>" + mainline + "</mainline><timeline name=\"a\">" + keys + "</timeline>"));
    Timeline* a = animation->timelineFromObjectName("a");
    QVERIFY(a);
    QVector<int> xs;
    QVector<int> linked;
    for (int i = 0; i < a->keyCount(); ++i) {
        xs << int(a->key(i)->displayInfo().x());
        // Stays -1 when the key has no owner; a null owner matches none of the mainline keys.
        int owner = -1;
        for (int m = 0; m < animation->mainlineKeyCount(); ++m) {
            if (a->key(i)->mainKey() == animation->mainlineKey(m))
                owner = m;
        }
        linked << owner;
    }
    QCOMPARE(xs, keptX);
    QCOMPARE(linked, owners);
}

void TestProjectReading::repairModeMarksDamagedTimelines()
{
    // One timeline has no name, one has a sprite key with a file but no folder, one is complete,
    // and one is a bone with the same gap as the damaged sprite.
    const QString xml = animationElement(
        "<timeline><key time=\"0\"><object x=\"1\"/></key></timeline>"
        "<timeline name=\"broken\"><key time=\"0\"><object file=\"0\"/></key>"
        "<key time=\"10\"><object/></key></timeline>"
        "<timeline name=\"fine\"><key time=\"0\"><object folder=\"0\" file=\"0\"/></key></timeline>"
        "<timeline name=\"bone\" object_type=\"bone\"><key time=\"0\"><bone file=\"0\"/></key></timeline>");

    // Without the repair action nothing is marked.
    Reading plain;
    Animation* animation = plain.animation(xml);
    for (int i = 0; i < animation->timelineCount(); ++i)
        QVERIFY(!animation->timeline(i)->isCorrupt());

    EditorContext::mainWindow = new KelvaneWindow;
    // Repair mode is found through the main window: the action must be its child, carry exactly
    // this object name and be checked. Renaming the action in the window would leave the reader in
    // normal mode.
    QAction* repair = new QAction(EditorContext::mainWindow);
    repair->setObjectName("actionLoad_and_Fix_Corrupt_File");
    repair->setCheckable(true);
    repair->setChecked(true);

    // A new document starts the numbering again, so the nameless timeline's object is object_000
    // once more.
    Reading r;
    animation = r.animation(xml);
    Timeline* nameless = animation->timelineFromObjectName("object_000");
    QVERIFY(nameless->isCorrupt());
    // Its key names neither folder nor file and is removed, but the timeline itself stays, marked
    // as corrupt.
    QCOMPARE(nameless->keyCount(), 0);
    Timeline* broken = animation->timelineFromObjectName("broken");
    QVERIFY(broken->isCorrupt());
    // One of the two keys is removed and the other kept, so a damaged timeline is not emptied as a
    // matter of course.
    QCOMPARE(broken->keyCount(), 1);
    QVERIFY(!animation->timelineFromObjectName("fine")->isCorrupt());
    // Only sprite timelines are checked for missing image numbers.
    QVERIFY(!animation->timelineFromObjectName("bone")->isCorrupt());
}

void TestProjectReading::readerOutsideAnEntity()
{
    Animation loose("loose", false);
    FileMap fileMap;
    QXmlStreamReader reader(animationElement("<timeline name=\"a\"><key><object/></key></timeline>"));
    reader.readNextStartElement();
    // Has to be set before the load. It also makes the test fail if the message does not appear.
    QTest::ignoreMessage(QtDebugMsg, "error on load no entity!");
    loose.loadFromStream(&reader, fileMap, QMap<int, int>());
    QCOMPARE(loose.timelineCount(), 0);
    // Even without an entity the reader has to consume the whole element, so that it is not left
    // standing in the middle of the file.
    QCOMPARE(reader.tokenType(), QXmlStreamReader::EndDocument);
}

void TestProjectReading::entityNames()
{
    Reading r;
    // Takes the first automatic name, so the unnamed entity below must move on to entity_001. The
    // order of the reads matters, since every entity stays in the document and keeps its name
    // taken.
    r.entity->setName("entity_000");
    QCOMPARE(r.readEntity("<entity/>")->name(), QStringLiteral("entity_001"));
    QCOMPARE(r.readEntity("<entity name=\"hero\"/>")->name(), QStringLiteral("hero"));
    QCOMPARE(r.readEntity("<entity name=\"hero\"/>")->name(), QStringLiteral("hero_000"));
    QCOMPARE(r.readEntity("<entity name=\"hero_007\"/>")->name(), QStringLiteral("hero_007"));
    // A name that already ends in a number is counted up, not given a second suffix; a plain
    // "hero" gets _000 instead.
    QCOMPARE(r.readEntity("<entity name=\"hero_007\"/>")->name(), QStringLiteral("hero_008"));
}

void TestProjectReading::entityChildren()
{
    Reading r;
    // The definition and the animation inside the unknown element must be skipped with it. The two
    // prefixed bones test how shortened names are made unique.
    Entity* entity = r.readEntity(
        "<entity name=\"e\"><unknown><obj_info name=\"hidden\" type=\"bone\"/><animation name=\"no\"/></unknown>"
        "<obj_info name=\"__bone_000\" type=\"bone\"/><obj_info name=\"__bone_001\" type=\"bone\"/>"
        "<var_defs><i name=\"hp\" type=\"int\" default=\"3\"/></var_defs>"
        "<animation name=\"walk\"/><animation name=\"walk\"/><character_map name=\"alt\"/>"
        "</entity>");
    // The shortened name is not used as it stands: __bone_000 becomes bone_001 and __bone_001
    // becomes bone_002. A name without a number, such as __arm further down, gets _000.
    QCOMPARE(objectNames(entity), (QStringList{"bone_001", "bone_002"}));
    QCOMPARE(entity->variableDefinitions()->count(), 1);
    // Animations may share a name: both are kept, unlike repeated object definitions.
    QCOMPARE(entity->animationCount(), 2);
    QCOMPARE(entity->animation(0)->name(), QStringLiteral("walk"));
    QCOMPARE(entity->charMaps().size(), 1);

    // A truncated file keeps what was read and still drops the legacy prefix.
    entity = r.readEntity("<entity name=\"cut\"><obj_info name=\"__arm\" type=\"sprite\"/><animation name=\"a\">");
    QCOMPARE(objectNames(entity), QStringList{"arm_000"});
    QCOMPARE(entity->animationCount(), 1);
}

void TestProjectReading::repeatedObjectDefinitionIsSkippedWhole()
{
    Reading r;
    // The real name takes precedence over the name, so "e_arm" is a second definition of "arm",
    // and the plain "arm" after it is a third. The first one wins.
    Entity* entity = r.readEntity(
        "<entity name=\"e\"><obj_info name=\"arm\" realname=\"arm\" type=\"bone\" w=\"50\"/>"
        "<obj_info name=\"e_arm\" realname=\"arm\" type=\"box\" w=\"9\">"
        "<var_defs><i name=\"stray\" type=\"int\" default=\"1\"/></var_defs><animation name=\"inner\"/></obj_info>"
        "<obj_info name=\"arm\" type=\"point\"/></entity>");
    QCOMPARE(objectNames(entity), QStringList{"arm"});
    QCOMPARE(entity->object(0)->objectType(), BoneObjectType);
    QCOMPARE(entity->object(0)->defaultState().displayInfo().width(), 50.0);
    // The skipped definition contains a variable and an animation. If only its attributes were
    // ignored, these could end up in the entity or in the first object, so all three places are
    // checked.
    QCOMPARE(entity->variableDefinitions()->count(), 0);
    QCOMPARE(entity->object(0)->variableDefinitions()->count(), 0);
    QCOMPARE(entity->animationCount(), 0);
}

void TestProjectReading::entityFromJson()
{
    Reading r;
    Entity* entity = new Entity;
    r.document.appendEntity(entity, -1);
    // "animation" sorts before "obj_info" in the map, so the reader cannot simply follow key
    // order. The object list also holds a repeat of "arm" under its real name and an entry that is
    // not an object at all.
    const QVariantMap map{
        {"animation",
         QVariantList{QVariantMap{
             {"name", "idle"},
             {"timeline", QVariantList{QVariantMap{{"name", "arm"}, {"key", QVariantList{QVariantMap()}}}}}}}},
        {"obj_info", QVariantList{QVariantMap{{"name", "e_arm"}, {"realname", "arm"}, {"type", "bone"}},
                                  QVariantMap{{"name", "arm"}, {"type", "box"}}, QVariant(5)}},
        {"var_defs", QVariantList{QVariantMap{{"name", "hp"}, {"type", "int"}, {"default", 3}}}}};
    entity->loadFromJson(QJsonObject::fromVariantMap(map), r.fileMap, QMap<int, int>(), nullptr, 0);
    // Without a name: "entity_000", taken by the fixture's entity.
    QCOMPARE(entity->name(), QStringLiteral("entity_001"));
    // Objects are read before the animations that use them.
    QCOMPARE(objectNames(entity), (QStringList{"arm", ""}));
    QCOMPARE(entity->object(0)->objectType(), BoneObjectType);
    // The timeline named "arm" must use the bone already defined, not make a second object.
    QCOMPARE(entity->animation(0)->timeline(0)->object(), entity->object(0));
    QCOMPARE(entity->variableDefinitions()->count(), 1);
}

void TestProjectReading::objectDefinitions()
{
    Reading r;
    // Covers empty, missing and non-numeric sizes, nested content, skins with and without data,
    // and the guide types.
    Entity* entity = r.readEntity(
        "<entity><obj_info name=\"e_a\" realname=\"a\" type=\"bone\" w=\"\" x=\"3\" y=\"10\" angle=\"30\""
        " pivot_x=\"0.5\" scale_x=\"nan\"/>"
        "<obj_info name=\"b\" type=\"box\"><frames><i/></frames>"
        "<deep><var_defs><i name=\"v\" type=\"int\"/></var_defs></deep></obj_info>"
        "<obj_info name=\"c\" type=\"skin\"/>"
        "<obj_info name=\"d\" type=\"skin\">"
        "<skin><s><x><y x=\"1\" y=\"2\" u=\"0.5\" v=\"1\"/></x></s></skin></obj_info>"
        "<obj_info name=\"g1\" type=\"guideline\"/><obj_info name=\"g2\" type=\"line\"/>"
        "<obj_info name=\"g3\" type=\"guide_sprite\"/><obj_info name=\"g4\" type=\"guide_box\"/>"
        "<obj_info name=\"n\" type=\"whatever\"/></entity>");
    QCOMPARE(objectNames(entity), (QStringList{"a", "b", "c", "d", "g1", "g2", "g3", "g4", "n"}));

    const DisplayInfo& a = entity->object(0)->defaultState().displayInfo();
    // An empty width counts as missing and falls back to the bone's default of 200, just as the
    // absent height gives 10. The box further down defaults to 100.
    QCOMPARE(a.width(), 200.0);
    QCOMPARE(a.height(), 10.0);
    QCOMPARE(a.x(), 3.0);
    QCOMPARE(a.y(), 10.0);
    QCOMPARE(a.angle(), 30.0);
    QCOMPARE(a.pivotX(false), 0.5);
    // "nan" is refused and the default scale of 1 stays.
    QCOMPARE(a.scaleX(), 1.0);
    QVERIFY(entity->object(0)->defaultStateSet());

    // Variable definitions are found even inside an unknown wrapper, while an entry with the same
    // tag inside frames is not counted.
    QCOMPARE(entity->object(1)->variableDefinitions()->count(), 1);
    QCOMPARE(entity->object(1)->defaultState().displayInfo().width(), 100.0);
    // A skin without skin data has no default state; the next one has data and therefore does.
    QVERIFY(!entity->object(2)->defaultStateSet());
    QVERIFY(entity->object(3)->defaultStateSet());
    // The nested elements are read down to a single vertex, whose u is 0.5.
    QCOMPARE(entity->object(3)->defaultState().skinInfo().vertU(0, 0, 0), 0.5);

    // Two type names lead to the same guide line type, and an unknown one gives no type. The
    // expected values match objects 4 to 8.
    const QVector<ObjectType> types{GuideLineObjectType, GuideLineObjectType, GuideSpriteObjectType,
                                    GuideBoxObjectType, NoObjectType};
    for (int i = 0; i < types.size(); ++i)
        QCOMPARE(entity->object(4 + i)->objectType(), types.at(i));
}

void TestProjectReading::objectDefinitionFromJson()
{
    Reading r;
    Object* object = new Object;
    r.entity->appendObject(object, -1, true);
    // The empty skin map and variable list must do no harm to the fields around them.
    object->loadFromInfoJson(QVariantMap{{"name", "e_a"}, {"realname", ""}, {"type", "box"}, {"w", "abc"},
                                         {"y", "12.5"}, {"skin", QVariantMap()}, {"var_defs", QVariantList()}},
                             r.entity);
    // An empty real name still wins over the name here, so the object ends up unnamed.
    QCOMPARE(object->name(), QString());
    QCOMPARE(object->objectType(), BoxObjectType);
    // Text that is not a number gives 0, whereas the missing height keeps the box default of 100.
    QCOMPARE(object->defaultState().displayInfo().width(), 0.0);
    QCOMPARE(object->defaultState().displayInfo().height(), 100.0);
    QCOMPARE(object->defaultState().displayInfo().y(), 12.5);
    QVERIFY(object->defaultStateSet());

    // Outside a document nothing is read.
    Entity loose;
    Object untouched;
    untouched.loadFromInfoJson(QVariantMap{{"name", "x"}}, &loose);
    QCOMPARE(untouched.name(), QString());
}

// Creates the application object that the window and the action in the repair test need. The moc
// file has to be included below it because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestProjectReading)
#include "tst_projectreading.moc"
