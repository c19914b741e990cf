#include <QtTest>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "document/jsonkeyarrays.h"
#include "document/jsonkeyreader.h"
#include "document/jsonkeyrecord.h"
#include "document/kelxdata.h"
#include "support/projectfolderfixture.h"
#include "support/projectiohelpers.h"
#include "support/scriptedprompts.h"
#include "support/testsupport.h"

// A timeline's key array is read straight from the project's text where it can
// be; what it reads must be what Qt's parser and the general reader make of the
// same text, and text it does not take is left to them.
namespace {

// The hero fixture with the key array of one list element replaced by raw text.
// Spelled with an escape, the "key" member is the same to Qt's parser but
// sends the whole animation through the general reader. animationText, when
// given, gets the text of that animation alone.
QByteArray heroWithKeys(const QString& list, int element, const QByteArray& keys, bool general,
                        QByteArray* animationText = nullptr)
{
    QFile file(TestSupport::fixturePath("project/hero.kelj"));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    QJsonArray entities = root.value("entity").toArray();
    QJsonObject entity = entities.at(0).toObject();
    QJsonArray animations = entity.value("animation").toArray();
    QJsonObject animation = animations.at(0).toObject();
    QJsonArray lines = animation.value(list).toArray();
    QJsonObject line = lines.at(element).toObject();
    line.remove("key");
    line.insert("@keys", QString());
    lines.replace(element, line);
    animation.insert(list, lines);
    const QByteArray member = general ? "\"k\\u0065y\": " : "\"key\": ";
    if (animationText)
        *animationText = QJsonDocument(animation).toJson().replace("\"@keys\": \"\"", member + keys);
    animations.replace(0, animation);
    entity.insert("animation", animations);
    entities.replace(0, entity);
    root.insert("entity", entities);
    QByteArray text = QJsonDocument(root).toJson(QJsonDocument::Indented);
    return text.replace("\"@keys\": \"\"", member + keys);
}

struct Opened
{
    bool ok = false;
    QByteArray xml;
    QByteArray json;
};

// Opens text as a project of folder (which ends in a slash) and saves it in both forms.
Opened openAndSave(KelxData& document, const QString& folder, const QByteArray& text, const QString& name)
{
    Opened opened;
    QFile file(folder + name + ".kelj");
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        return opened;
    file.close();
    document.clear();
    opened.ok = document.openFile(folder + name + ".kelj");
    if (!opened.ok)
        return opened;
    if (document.saveFile(document.filePath(), folder + name + "_saved.kelx", false, false))
        opened.xml = fileBytes(folder + name + "_saved.kelx");
    if (document.saveFile(document.filePath(), folder + name + "_saved.kelj", false, false))
        opened.json = fileBytes(folder + name + "_saved.kelj");
    return opened;
}

QByteArray nested(int depth)
{
    return QByteArray(depth, '[') + QByteArray(depth, ']');
}

}

class TestJsonKeyReading : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        TestSupport::isolateSettings();
        KelvaneSettings::showMessageAboutMissingImages = false;
        KelvaneSettings::pixelArtMode = false;
    }

    // Each row's array is read once straight from the text and once by the
    // general reader; the two documents save alike, in both forms.
    void keysReadAsTheGeneralReaderReadsThem_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<int>("element");
        QTest::addColumn<QByteArray>("keys");
        QTest::addColumn<bool>("readable");

        // Timelines of the fixture: 1 a bone, 2 a sprite with two pictures, 6 a skin, 7 a sub-entity.
        QTest::newRow("numbers in every form") << "timeline" << 2
            << QByteArray(R"([{"time": 0, "object": {"folder": 0, "file": 0, "x": "12.5", "y": -0, "angle": 1e2,
                 "scale_x": 0.1, "scale_y": -1.5e-3, "pivot_x": "0", "pivot_y": 1, "a": 0.5, "r": 0.25}},
                 {"time": "40", "object": {"folder": 0, "file": 1, "x": 9007199254740993, "y": 123456789012345678,
                 "angle": -0.0, "g": 1E-2, "b": 2.5e+1}}])")
            << true;
        QTest::newRow("values of other kinds") << "timeline" << 2
            << QByteArray(R"([{"time": true, "object": {"folder": null, "file": 0, "x": false, "r": "abc", "g": null}},
                 {"time": 12.5, "bone": 5}, {"time": -3, "object": [1, 2]}, 7, null, {"time": 1e3}, {},
                 {"time": 2147483648, "object": {}}, {"time": "", "object": {"folder": "0", "file": "1"}}])")
            << true;
        QTest::newRow("curves") << "timeline" << 1
            << QByteArray(R"([{"time": 0, "curve_type": "bezier", "c1": 0.25, "c2": "0.1", "c3": null, "c4": 1,
                 "bone": {"angle": 10}}, {"time": 50, "curve_type": "quadratic", "c1": 0.5, "c9": 3,
                 "bone": {"x": 1, "y": 2, "scale_x": 2}}, {"time": 100, "curve_type": 7, "bone": {}}])")
            << true;
        QTest::newRow("members it does not take") << "timeline" << 1
            << QByteArray(R"([{"time": 0, "id": 0, "spin": -1, "extra": {"a": [1, {"b": []}], "c": "x"},
                 "bone": {"angle": 5, "other": [{"d": null}], "e": {}}}])")
            << true;
        QTest::newRow("a sub-entity") << "timeline" << 7
            << QByteArray(R"([{"time": 0, "object": {"entity": 1, "animation": 0, "t": 0.25, "x": 4}},
                 {"time": 10, "object": {"entity": "1", "animation": 0.5, "t": "0.5"}}])")
            << true;
        QTest::newRow("a sound") << "soundline" << 0
            << QByteArray(R"([{"time": 0, "object": {"folder": 1, "file": 0, "trigger": 1, "volume": 0.5,
                 "panning": -1}}, {"time": 5, "object": {"folder": 1, "file": 0, "trigger": false,
                 "volume": "0.25"}}])")
            << true;
        QTest::newRow("laid out with every space") << "timeline" << 1
            << QByteArray("[ \n\t{ \"time\" : 0 ,\r\n \"bone\" : { \"angle\" : 3 } } \n ]") << true;
        QTest::newRow("empty") << "timeline" << 1 << QByteArray("[]") << true;

        // Left to the general reader, which must then read them as before.
        QTest::newRow("a skin") << "timeline" << 6
            << QByteArray(R"([{"time": 0, "object": {"file": 3, "folder": 0, "skin": {"s": []}}}])") << false;
        QTest::newRow("an escape") << "timeline" << 1
            << QByteArray(R"([{"time": 0, "bone": {"angle": "\u0033"}}])") << false;
        QTest::newRow("text beyond ASCII") << "timeline" << 1
            << QByteArray("[{\"time\": 0, \"curve_type\": \"\xc3\xa9\", \"bone\": {}}]") << false;
        QTest::newRow("a member twice") << "timeline" << 1
            << QByteArray(R"([{"time": 0, "time": 5, "bone": {"x": 1, "x": 2}}])") << false;
        QTest::newRow("an object where a number stands") << "timeline" << 1
            << QByteArray(R"([{"time": {"a": 1}, "bone": {}}])") << false;
        QTest::newRow("a long whole number") << "timeline" << 1
            << QByteArray(R"([{"time": 0, "bone": {"x": 12345678901234567890}}])") << false;
        QTest::newRow("a number below a double's range") << "timeline" << 1
            << QByteArray(R"([{"time": 0, "bone": {"x": 1e-400}}])") << false;
        QTest::newRow("deep nesting") << "timeline" << 1
            << QByteArray("[{\"time\": 0, \"deep\": " + nested(80) + ", \"bone\": {}}]") << false;

        // Malformed: the open fails either way.
        QTest::newRow("a number beyond a double's range") << "timeline" << 1
            << QByteArray(R"([{"time": 0, "bone": {"x": 1e400}}])") << false;
        QTest::newRow("a leading zero") << "timeline" << 1 << QByteArray(R"([{"time": 01, "bone": {}}])") << false;
        QTest::newRow("a trailing comma") << "timeline" << 1 << QByteArray(R"([{"time": 0, "bone": {}},])") << false;
        QTest::newRow("a word cut short") << "timeline" << 1 << QByteArray(R"([{"time": tru, "bone": {}}])") << false;
        QTest::newRow("a string left open") << "timeline" << 1 << QByteArray("[{\"time\": \"0, \"bone\": {}}]") << false;
    }
    void keysReadAsTheGeneralReaderReadsThem()
    {
        QFETCH(QString, list);
        QFETCH(int, element);
        QFETCH(QByteArray, keys);
        QFETCH(bool, readable);
        QCOMPARE(JsonKeyReader::readable(keys.constData(), keys.constData() + keys.size()), readable);
        // The array is cut out for the key reader only where it reads it, and never
        // from the text spelled for the general reader.
        const JsonKeyArrays::List cutList = list == "soundline" ? JsonKeyArrays::Soundlines : JsonKeyArrays::Timelines;
        for (bool general : {false, true}) {
            QByteArray animation;
            heroWithKeys(list, element, keys, general, &animation);
            JsonKeyReader reader;
            QCOMPARE(JsonKeyArrays(animation).reader(cutList, element, &reader), readable && !general);
        }

        ProjectFolderFixture project;
        copyTree(TestSupport::fixturePath("project"), project.document.filePath());
        ScriptedPrompts prompts;
        const QString folder = project.path(QString());
        const Opened direct = openAndSave(project.document, folder, heroWithKeys(list, element, keys, false), "direct");
        const Opened general = openAndSave(project.document, folder, heroWithKeys(list, element, keys, true), "general");
        QCOMPARE(direct.ok, general.ok);
        if (!direct.ok)
            return;
        QVERIFY(!direct.xml.isEmpty());
        QVERIFY2(direct.xml == general.xml, qPrintable(firstDifference(direct.xml, general.xml)));
        QVERIFY2(direct.json == general.json, qPrintable(firstDifference(direct.json, general.json)));
    }

    // Only the timelines' own key arrays are cut out, each where the key reader
    // takes it; text that could name a list or an array twice keeps them all.
    void arraysCutWhereTheyAreRead()
    {
        const QByteArray text = R"({"name": "a", "timeline": [{"key": [{"time": 0}],
            "meta": {"valline": [{"key": [{"time": 1}]}]}}, {"key": [{"time": 0, "bone": {"angle": "\u0033"}}]},
            5, {"name": "none"}], "soundline": [{"key": []}], "eventline": [{"key": [{"time": 2}]}]})";
        JsonKeyArrays arrays(text);
        QCOMPARE(arrays.count(), 3);
        JsonKeyReader reader;
        QVERIFY(arrays.reader(JsonKeyArrays::Timelines, 0, &reader));
        QVERIFY(!arrays.reader(JsonKeyArrays::Timelines, 1, &reader));
        QVERIFY(!arrays.reader(JsonKeyArrays::Timelines, 3, &reader));
        QVERIFY(arrays.reader(JsonKeyArrays::Soundlines, 0, &reader));
        QVERIFY(arrays.reader(JsonKeyArrays::Eventlines, 0, &reader));
        JsonKeyRecord record;
        QVERIFY(reader.next(&record));
        QCOMPARE(record.time.toDouble(), 2.0);
        QVERIFY(!reader.next(&record));

        const QJsonObject rest = QJsonDocument::fromJson(arrays.takeRest()).object();
        QCOMPARE(rest.value("name").toString(), QStringLiteral("a"));
        QCOMPARE(rest["timeline"][0]["key"].toArray().size(), 0);
        QCOMPARE(rest["timeline"][0]["meta"]["valline"][0]["key"].toArray().size(), 1);
        QCOMPARE(rest["timeline"][1]["key"].toArray().size(), 1);
        QCOMPARE(rest["timeline"][2].toInt(), 5);
        QCOMPARE(rest["eventline"][0]["key"].toArray().size(), 0);

        QCOMPARE(JsonKeyArrays(R"({"timeline": [{"key": []}], "timeline": []})").count(), 0);
        QCOMPARE(JsonKeyArrays(R"({"timeline": [{"key": [], "key": []}]})").count(), 0);
        QCOMPARE(JsonKeyArrays(R"({"t\u0069meline": [{"key": []}]})").count(), 0);
        QCOMPARE(JsonKeyArrays(R"({"timeline": [{"k\u0065y": [], "key": []}]})").count(), 0);
    }

    // Elements are read one at a time, each into a cleared record.
    void recordsStartEmpty()
    {
        const QByteArray keys = R"([{"time": 5, "curve_type": "linear", "object": {"x": 1}, "bone": {"y": 2}},
                                    {"bone": {}}, 3])";
        JsonKeyReader reader(keys.constData(), keys.constData() + keys.size());
        JsonKeyRecord record;
        QVERIFY(reader.next(&record));
        QCOMPARE(record.time.toDouble(), 5.0);
        QCOMPARE(record.curveType.toString(), QStringLiteral("linear"));
        QVERIFY(record.object.given);
        QCOMPARE(record.object.values[JsonKeyRecord::X].toDouble(), 1.0);
        QCOMPARE(record.bone.values[JsonKeyRecord::Y].toDouble(), 2.0);
        QVERIFY(reader.next(&record));
        QVERIFY(!record.time.isValid());
        QVERIFY(!record.curveType.isValid());
        QVERIFY(!record.object.given);
        QVERIFY(!record.object.values[JsonKeyRecord::X].isValid());
        // An empty object reads as no record, as Qt's empty object does.
        QVERIFY(!record.bone.given);
        QVERIFY(reader.next(&record));
        QVERIFY(!record.bone.given);
        QVERIFY(!reader.next(&record));
        QVERIFY(!reader.next(&record));
    }
};

QTEST_MAIN(TestJsonKeyReading)
#include "tst_jsonkeyreading.moc"
