/*
 * Opens and saves projects in the JSON and XML forms and compares the results byte for byte with
 * golden files, with each other or with an encoded tree. Most tests build their own project
 * folder, clear its document, open a file, save it under a new name and report the first
 * difference. The others check what reading does to values, file entries and the program-wide
 * pixel-art mode, also when the text is faulty. Settings are static and outlive a test, so those
 * changed here have to be put back.
 */
#include <QtTest>

#include <QAction>

#include "document/file.h"
#include "document/folder.h"
#include "document/json.h"
#include "document/kelxdata.h"
#include "document/projectwriter.h"
#include "fuzz/projectsanity.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/mainlinekey.h"
#include "model/object.h"
#include "model/objectref.h"
#include "model/timeline.h"
#include "model/timelinekey.h"
#include "support/projectfolderfixture.h"
#include "support/projectiohelpers.h"
#include "support/scriptedprompts.h"
#include "support/testsupport.h"

// The JSON project file: conversions to and from the XML form, and what
// reading must leave alone. Its goldens are checked with the XML ones.
namespace {

// Compact JSON with every object's members in descending key order.
QString reversedJson(const QVariant& value)
{
    // Works recursively on the parsed tree. QVariantMap keeps its keys in ascending order, so
    // walking it backwards gives the descending order; the keys pass through the string branch and
    // are quoted like any other text.
    if (value.type() == QVariant::Map) {
        const QVariantMap map = value.toMap();
        QStringList members;
        // constEnd() lies one past the last member, so the step back comes before the read. An
        // empty map skips the loop and gives "{}".
        for (auto it = map.constEnd(); it != map.constBegin();) {
            --it;
            members << reversedJson(it.key()) + ":" + reversedJson(it.value());
        }
        return "{" + members.join(",") + "}";
    }
    if (value.type() == QVariant::List) {
        QStringList items;
        for (const QVariant& item : value.toList())
            items << reversedJson(item);
        return "[" + items.join(",") + "]";
    }
    if (value.type() == QVariant::String) {
        // QJsonDocument accepts only an array or object at the top, so the string is wrapped in an
        // array to have Qt escape it, and the two brackets are cut off again: ["a"] becomes "a".
        const QByteArray quoted = QJsonDocument(QJsonArray{value.toString()}).toJson(QJsonDocument::Compact);
        return QString::fromUtf8(quoted.mid(1, quoted.size() - 2));
    }
    // What is left is taken to be a number. Seventeen significant digits are enough for any double
    // to be read back unchanged.
    return QString::number(value.toDouble(), 'g', 17);
}

QStringList documentFileNames(KelxData& document)
{
    // Builds one "folder|file" entry per file in document order, so comparing two lists checks
    // names, order and duplicates at once. A null folder is passed over by the loop condition.
    QStringList names;
    for (int f = 0; f < document.folderCount(); ++f) {
        Folder* folder = document.folder(f);
        for (int i = 0; folder && i < folder->fileCount(); ++i)
            names << folder->name(false) + "|" + folder->file(i)->fileName(false);
    }
    return names;
}

// A project far larger than the fixtures: one entity of bones keyed
// throughout several animations, so each animation's text runs to many kB.
void addKeyedBones(KelxData& document)
{
    // Yields 40 bones in 3 animations with 30 mainline keys each, so 3600 timeline keys and as
    // many references. The entity joins the document first and the bones join the entity before
    // any animation, since timelines are later found by bone id.
    Entity* entity = new Entity(false);
    entity->setName(QStringLiteral("crowd"));
    document.appendEntity(entity, -1);
    QVector<Object*> bones;
    for (int b = 0; b < 40; ++b) {
        bones.append(new Object(QStringLiteral("bone_%1").arg(b), BoneObjectType));
        entity->appendObject(bones.last(), -1, true);
    }
    for (int a = 0; a < 3; ++a) {
        Animation* animation = new Animation(QStringLiteral("anim_%1").arg(a), false);
        // The last key lies at 29 * 40 = 1160, inside this length.
        animation->setLength(1200);
        entity->appendAnimation(animation);
        for (Object* bone : bones)
            animation->appendObjectAsTimeline(bone);
        for (int m = 0; m < 30; ++m) {
            MainlineKey* key = new MainlineKey;
            animation->appendMainlineKey(key, m * 40, true, true, false);
            for (int b = 0; b < bones.size(); ++b) {
                DisplayInfo info;
                // The fractions are sums of powers of two and so exact as doubles. The angle stays
                // from 0.5 to 359.5; bone 10 at key 29 gives (370 + 319) % 360 + 0.5 = 329.5.
                info.setX(b * 3.25 + m);
                info.setY(b * -1.5 + a * 0.125);
                info.setAngle((b * 37 + m * 11) % 360 + 0.5);
                Timeline* timeline = animation->timelineFromObjectId(bones.at(b)->id());
                timeline->appendTimelineKey(new TimelineKey(info, m * 40), true, true);
                ObjectRef* ref = key->appendRef(timeline, -1);
                // Bones form a binary tree: 1 and 2 hang from 0, 3 and 4 from 1. A parent's index
                // is always lower than its child's, so its reference is already in this key; bone
                // 0 stays without a parent.
                if (b > 0)
                    ref->setParentId(bones.at((b - 1) / 2)->id(), DisplayInfo(), DisplayInfo(), false, false, nullptr);
            }
        }
    }
}

}

// Holds no state of its own between tests; the document, window and folder come from a fixture
// local to each test, and only the static settings carry over.
class TestProjectJson : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        TestSupport::isolateSettings();
        KelvaneSettings::showMessageAboutMissingImages = false;
        KelvaneSettings::pixelArtMode = false;
    }

    void cleanup()
    {
        // Tests set these two and may leave early on a failure, so they are reset here, where
        // QtTest comes after each row whatever its outcome.
        KelvaneSettings::prettifyJson = true;
        KelvaneSettings::pixelArtMode = false;
    }

    // Opening one golden and saving it under another name gives that golden:
    // kelj -> kelj, kelj -> kelx and kelx -> kelj, each through a fresh open.
    void conversionsAreStable_data()
    {
        // from is the golden opened first; via names both the form saved in between and the golden
        // that this save must equal.
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("via");
        QTest::newRow("kelj to kelj") << "hero.kelj" << "hero.kelj";
        QTest::newRow("kelj to kelx to kelj") << "hero.kelj" << "hero.kelx";
        QTest::newRow("kelx to kelj to kelx") << "hero.kelx" << "hero.kelj";
        QTest::newRow("compact kelj to kelx") << "hero_compact.kelj" << "hero.kelx";
    }
    void conversionsAreStable()
    {
        QFETCH(QString, from);
        QFETCH(QString, via);
        ProjectFolderFixture project;
        // The tests work on a copy, so saving never touches the fixtures themselves.
        copyTree(TestSupport::fixturePath("project"), project.document.filePath());
        KelxData& document = project.document;
        ScriptedPrompts prompts;
        const QString extension = via.right(4);

        // The document is emptied before each open, so nothing left from an earlier read can reach
        // the saved text.
        document.clear();
        QVERIFY(document.openFile(project.path(from)));
        const QString middle = project.path("middle." + extension);
        QVERIFY(document.saveFile(document.filePath(), middle, false, false));
        const QByteArray expectedMiddle = fileBytes(TestSupport::fixturePath("project/" + via));
        QVERIFY2(fileBytes(middle) == expectedMiddle, qPrintable(firstDifference(fileBytes(middle), expectedMiddle)));

        // The second half starts from the file just written, so anything the middle form fails to
        // carry is missing from the final text.
        document.clear();
        QVERIFY(document.openFile(middle));
        const QString back = project.path("back." + from.right(4));
        QVERIFY(document.saveFile(document.filePath(), back, false, false));
        // The compact file is only a source: saving uses the indented layout, the default that
        // cleanup restores, so the result is compared with hero.kelj.
        const QString original = from.startsWith("hero_compact") ? QStringLiteral("hero.kelj") : from;
        const QByteArray expected = fileBytes(TestSupport::fixturePath("project/" + original));
        QVERIFY2(fileBytes(back) == expected, qPrintable(firstDifference(fileBytes(back), expected)));
    }

    // A small project once saved converts to the other form and back to the
    // same bytes, both ways: kelx -> kelj -> kelx -> kelj.
    void smallProjectsConvertBack_data()
    {
        QTest::addColumn<QByteArray>("animation");
        // The first key's record is empty: a whole turn, with spins against the second key.
        QTest::newRow("whole turn read from a missing angle")
            << QByteArray("<mainline><key id=\"0\"><bone_ref id=\"0\" timeline=\"0\" key=\"0\"/></key>"
                          "<key id=\"1\" time=\"500\"><bone_ref id=\"0\" timeline=\"0\" key=\"1\"/></key></mainline>"
                          "<timeline id=\"0\" name=\"root\" object_type=\"bone\">"
                          "<key id=\"0\"><bone/></key><key id=\"1\" time=\"500\"><bone x=\"5\"/></key></timeline>");
    }
    void smallProjectsConvertBack()
    {
        QFETCH(QByteArray, animation);
        ProjectFolderFixture project;
        // This hand-written text is not compared with anything, since its layout need not be the
        // writer's. The first saves set the reference.
        project.writeBytes("small.kelx", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><kelvane_data kelx_version=\"1.0\">"
                                         "<entity id=\"0\" name=\"hero\"><obj_info name=\"root\" type=\"bone\"/>"
                                         "<animation id=\"0\" name=\"idle\" length=\"1000\">"
                               + animation + "</animation></entity></kelvane_data>");
        KelxData& document = project.document;
        ScriptedPrompts prompts;
        QString from = QStringLiteral("small.kelx");
        // Each save is the next file opened: small.kelx gives first.kelx, that gives first.kelj,
        // then second.kelx and second.kelj. Every second file has thus been through the other form
        // once more than the first of its kind.
        for (const QString to : {"first.kelx", "first.kelj", "second.kelx", "second.kelj"}) {
            document.clear();
            QVERIFY(document.openFile(project.path(from)));
            QVERIFY(document.saveFile(document.filePath(), project.path(to), false, false));
            from = to;
        }
        for (const QString form : {"kelx", "kelj"}) {
            const QByteArray first = fileBytes(project.path("first." + form));
            const QByteArray second = fileBytes(project.path("second." + form));
            // Two empty results would compare as equal, so the first one must have content.
            QVERIFY(!first.isEmpty());
            QVERIFY2(second == first, qPrintable(form + ": " + firstDifference(second, first)));
        }
    }

    // The save writes its text straight from the document; it must be the
    // text of the encoded tree, byte for byte, in both layouts and with every
    // optional part written.
    void savedTextIsTheEncodedTree_data()
    {
        // extras turns on three save settings together, oddNames puts difficult characters into
        // the names, and large adds the generated bones. The rows mix these with both layouts, so
        // escaping and optional parts are tried indented and compact.
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("pretty");
        QTest::addColumn<bool>("extras");
        QTest::addColumn<bool>("oddNames");
        QTest::addColumn<bool>("large");
        QTest::newRow("kelj pretty") << "hero.kelj" << true << false << false << false;
        QTest::newRow("kelj compact") << "hero.kelj" << false << false << false << false;
        QTest::newRow("kelx compact, every optional part") << "hero.kelx" << false << true << false << false;
        QTest::newRow("kelj pretty, every optional part") << "hero.kelj" << true << true << false << false;
        QTest::newRow("escaped and non-ASCII names, pretty") << "hero.kelj" << true << false << true << false;
        QTest::newRow("escaped and non-ASCII names, compact") << "hero.kelj" << false << true << true << false;
        QTest::newRow("large, compact") << "hero.kelj" << false << false << false << true;
        QTest::newRow("large, pretty") << "hero.kelj" << true << true << false << true;
    }

    void savedTextIsTheEncodedTree()
    {
        QFETCH(QString, source);
        QFETCH(bool, pretty);
        QFETCH(bool, extras);
        QFETCH(bool, oddNames);
        QFETCH(bool, large);
        // The old values are kept because cleanup does not reset these three settings.
        const bool frames = KelvaneSettings::saveSpriteFrameData;
        const bool absolute = KelvaneSettings::saveAbsoluteAnimationPoseData;
        const bool unique = KelvaneSettings::saveObjInfoNamesUniqueToFile;
        KelvaneSettings::saveSpriteFrameData = extras;
        KelvaneSettings::saveAbsoluteAnimationPoseData = extras;
        KelvaneSettings::saveObjInfoNamesUniqueToFile = extras;
        // All four settings stay the same through the save and the tree encoding below; a change
        // between them would make the texts differ for no fault of the writer.
        KelvaneSettings::prettifyJson = pretty;

        ProjectFolderFixture project;
        copyTree(TestSupport::fixturePath("project"), project.document.filePath());
        KelxData& document = project.document;
        document.clear();
        QVERIFY(document.openFile(project.path(source)));
        if (oddNames) {
            Entity* entity = document.entity(0);
            // Covers a two-byte character, quotes, a backslash, a tab, a newline and a control
            // character that has no short escape in JSON.
            entity->setName(QString::fromUtf8("h\xC3\xA9ros \"quoted\" back\\slash\ttab\nline\x01"));
            // A three-byte and a four-byte character are followed by half of a surrogate pair. The
            // other half comes after " end", so the two never form a valid pair and each has to be
            // written alone.
            entity->animation(0)->setName(QString::fromUtf8("\xE2\x82\xAC \xF0\x9F\x98\x80 ") + QChar(0xD800)
                                          + QStringLiteral(" end") + QChar(0xDC00));
            // These are the edges of the UTF-8 lengths: U+007F is the last one-byte character,
            // U+0080 and U+07FF the first and last of two bytes, U+0800 and U+FFFF the first and
            // last of three.
            entity->object(0)->setName(QString::fromUtf8("\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF"));
        }
        if (large)
            addKeyedBones(document);
        QVERIFY(document.saveFile(document.filePath(), project.path("saved.kelj"), false, false));
        // The reference is made from the same, still open document: the writer builds the whole
        // tree and the encoder turns it into text, whereas the save does without that tree.
        const QByteArray expected = Json::encodeUtf8(ProjectWriter(&document, nullptr, nullptr, nullptr).buildJson());
        const QByteArray saved = fileBytes(project.path("saved.kelj"));

        // Restored before the final comparisons, because a failing QVERIFY returns at once.
        KelvaneSettings::saveSpriteFrameData = frames;
        KelvaneSettings::saveAbsoluteAnimationPoseData = absolute;
        KelvaneSettings::saveObjInfoNamesUniqueToFile = unique;
        // Guards against a comparison that proves nothing: two empty texts would match, and a
        // large row has to be really large.
        QVERIFY(expected.size() > (large ? 200000 : 1000));
        QVERIFY2(saved == expected, qPrintable(firstDifference(saved, expected)));
    }

    // Sheet frames read from JSON carry their sheet's name, as from XML, so
    // look-ups by full name find them and nothing is read twice.
    void bothFormsReadTheSameFiles()
    {
        ProjectFolderFixture project;
        copyTree(TestSupport::fixturePath("project"), project.document.filePath());
        KelxData& document = project.document;
        document.clear();
        QVERIFY(document.openFile(project.path("hero.kelx")));
        // The names are kept as strings, because the document is cleared before the JSON form is
        // opened.
        const QStringList fromXml = documentFileNames(document);
        document.clear();
        QVERIFY(document.openFile(project.path("hero.kelj")));
        QCOMPARE(documentFileNames(document), fromXml);
        QVERIFY(fromXml.join("\n").contains("|<sheets/hero.json>/arm.png"));
        File* frame = document.file(QStringLiteral("<sheets/hero.json>/arm.png"), false);
        QVERIFY(frame);
        // The size is that of the single frame, which shows that the entry found is the part of
        // the sheet and not the sheet picture.
        QCOMPARE(frame->size(), QSize(4, 2));
    }

    // Whole numbers of a million and more read as themselves (Qt's own text
    // for them, "1e+06", is no integer).
    void wholeNumbersKeepTheirValue()
    {
        ProjectFolderFixture project;
        // Large whole numbers stand in each kind of place: animation length, loop end, mainline
        // time, timeline key time and coordinates. Members such as ids and names are partly left
        // out, which the reader has to accept.
        project.writeBytes("big.kelj", R"({"entity": [{"name": "e", "animation": [{"name": "a", "length": 3000000,
            "loop_to": 1000000, "mainline": {"key": [
                {"time": 0, "bone_ref": [{"id": 0, "timeline": 0, "key": 0}]},
                {"time": 1000000, "bone_ref": [{"id": 0, "timeline": 0, "key": 1}]}]},
            "timeline": [{"name": "b", "object_type": "bone", "key": [{"time": 0, "bone": {}},
                {"time": 1000000, "bone": {"x": 2000000, "y": -1200000}}]}]}]}]})");
        KelxData& document = project.document;
        document.clear();
        QVERIFY(document.openFile(project.path("big.kelj")));
        Animation* animation = document.entity(0)->animation(0);
        QCOMPARE(animation->length(), 3000000);
        QCOMPARE(animation->loopTo(), 1000000);
        QCOMPARE(animation->mainlineKey(1)->currentTime(), 1000000);
        TimelineKey* key = animation->timeline(0)->key(1);
        QCOMPARE(key->time(true), 1000000);
        QCOMPARE(key->displayInfo().x(), 2000000.0);
        // The sign is turned on reading, so -1200000 in the file becomes 1200000 here.
        QCOMPARE(key->displayInfo().y(), 1200000.0);
    }

    // The same members in any order read the same project.
    void memberOrderDoesNotMatter()
    {
        ProjectFolderFixture project;
        copyTree(TestSupport::fixturePath("project"), project.document.filePath());
        const QVariantMap root = Json::fromFile(TestSupport::fixturePath("project/hero.kelj"));
        QVERIFY(Json::lastError().isEmpty());
        const QString reversed = reversedJson(root);
        // Makes sure the order really was reversed: the alphabetically last member now comes
        // first. Without this the test could pass on unchanged text.
        QVERIFY(reversed.startsWith("{\"tag_list\":"));
        project.writeBytes("reversed.kelj", reversed.toUtf8());

        KelxData& document = project.document;
        document.clear();
        QVERIFY(document.openFile(project.path("reversed.kelj")));
        // The writer uses its own fixed order, so the saved text can be compared with the golden
        // whatever order was read.
        QVERIFY(document.saveFile(document.filePath(), project.path("again.kelj"), false, false));
        const QByteArray expected = fileBytes(TestSupport::fixturePath("project/hero.kelj"));
        QVERIFY2(fileBytes(project.path("again.kelj")) == expected,
                 qPrintable(firstDifference(fileBytes(project.path("again.kelj")), expected)));
    }

    // A document with a window sets the program's pixel-art mode from the
    // file; one without (a conversion) only records it.
    void pixelModeIsTheWindowsOnly_data()
    {
        // pixels is the mode the file stands for: 1 means on, while an absent member or a text
        // value means off.
        QTest::addColumn<bool>("withWindow");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("pixels");
        const QByteArray on = "{\"pixel_mode\": 1, \"folder\": [], \"entity\": []}";
        const QByteArray off = "{\"entity\": []}";
        const QByteArray text = "{\"pixel_mode\": \"one\"}";
        QTest::newRow("window, on") << true << on << true;
        QTest::newRow("window, absent") << true << off << false;
        QTest::newRow("window, text") << true << text << false;
        QTest::newRow("no window, on") << false << on << true;
        QTest::newRow("no window, absent") << false << off << false;
    }
    void pixelModeIsTheWindowsOnly()
    {
        QFETCH(bool, withWindow);
        QFETCH(QByteArray, content);
        QFETCH(bool, pixels);
        ProjectFolderFixture project;
        QAction* action = new QAction(&project.window);
        action->setObjectName(QStringLiteral("actionPixel_Art_Mode"));
        action->setCheckable(true);
        project.writeBytes("p.kelj", content);
        // Starts from the opposite of the expected mode, so a value that was set differs from one
        // left alone. For "no window, on" the setting starts off and must stay off, while
        // readPixelArtMode becomes true.
        const bool before = !pixels;
        KelvaneSettings::pixelArtMode = before;
        action->setChecked(before);

        // Declared before the document that uses it, so it is destroyed after it.
        QUndoStack stack;
        KelxData bare(&stack, QStringLiteral("r10"), nullptr);
        KelxData& document = withWindow ? project.document : bare;
        document.clear();
        QVERIFY(document.openFile(project.path("p.kelj")));
        QCOMPARE(document.readPixelArtMode, pixels);
        QCOMPARE(KelvaneSettings::pixelArtMode, withWindow ? pixels : before);
        QCOMPARE(action->isChecked(), withWindow ? pixels : before);
        bare.clear();
    }

    // Animations are parsed one at a time: a fault in a later one still
    // fails the whole open, and leaves no part of the file read.
    void aFaultInALaterAnimationFailsTheOpen()
    {
        ProjectFolderFixture project;
        QAction* action = new QAction(&project.window);
        action->setObjectName(QStringLiteral("actionPixel_Art_Mode"));
        action->setCheckable(true);
        // The first animation is valid and the second has the broken word "tru" as its length.
        // pixel_mode follows the entities, so the fault comes before it in the text.
        project.writeBytes("p.kelj", "{\"entity\":[{\"animation\":[{\"id\":0,\"length\":100,\"name\":\"a\"},"
                                     "{\"id\":1,\"length\":tru,\"name\":\"b\"}],\"id\":0,\"name\":\"e\"}],"
                                     "\"pixel_mode\":1}");
        KelxData& document = project.document;
        document.clear();
        QVERIFY(!document.openFile(project.path("p.kelj")));
        // The entity's name and first animation were readable, yet nothing of them may stay in the
        // document.
        QCOMPARE(document.entityCount(), 0);
        // The recorded mode, the program setting and the menu action must all still be off,
        // although the file asks for pixel mode.
        QVERIFY(!document.readPixelArtMode);
        QVERIFY(!KelvaneSettings::pixelArtMode);
        QVERIFY(!action->isChecked());
    }
};

QTEST_MAIN(TestProjectJson)
#include "tst_projectjson.moc"
