/*
 * Pins down how a timeline key is written to and read from XML and JSON. Most tests build a key,
 * write it, and either look at the attributes or read the text back into a timeline and compare.
 * File and model differ in several ways: y changes sign, angles run the other way, pivot y is
 * counted from the other end, and default values are left out. Further tests cover damaged input,
 * non-finite numbers and the compact records, whose fast text writers must match the general
 * writers byte for byte.
 */
#include <QtTest>

#include <QBuffer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPolygonF>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "document/file.h"
#include "document/folder.h"
#include "document/json.h"
#include "document/jsonwriter.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/kelvanesettings.h"
#include "model/object.h"
#include "model/timeline.h"
#include "model/readnumbers.h"
#include "model/timelinekey.h"
#include "packing/folderfilereplacemer.h"
#include "support/modelfixture.h"

namespace {

using FileMap = QMap<QPair<int, int>, QPair<int, int> >;

// A document with one folder of two images, written as folder 0 with files 0 and 1.
struct Images : ModelFixture
{
    // Base class and member initialisers run before the constructor body, so the document and the
    // images exist when the body links them.
    Folder* folder = new Folder("img");
    File* arm = new File("img/arm.png");
    File* leg = new File("img/leg.png");
    // Translates the pair of folder and file numbers found in a record into the pair of ids used
    // in the document.
    FileMap fileMap;

    Images()
    {
        document.appendFolder(folder);
        // Only the first image gets a pivot of its own here, with x and y unequal so that swapped
        // axes would be noticed.
        arm->setDefaultPivotX(0.5);
        arm->setDefaultPivotY(0.25);
        folder->appendFile(arm);
        folder->appendFile(leg);
        // The images are numbered in the order in which they were appended: arm is file 0 and leg
        // is file 1 of folder 0.
        fileMap.insert(qMakePair(0, 0), qMakePair(folder->id(), arm->id()));
        fileMap.insert(qMakePair(0, 1), qMakePair(folder->id(), leg->id()));
    }

    // A fresh key of the object's timeline that has read the "key" element.
    TimelineKey* read(Object* object, const QString& xml, bool* corrupt = nullptr, bool* heldBone = nullptr)
    {
        QXmlStreamReader reader(xml);
        // The loader expects the reader to stand on the start tag of the key, so the first element
        // is entered here.
        reader.readNextStartElement();
        // The return value tells whether the key was read from a bone record; callers that do not
        // care leave heldBone null.
        const bool bone = timelineOf(object)->loadTimelineKey(&reader, fileMap, corrupt);
        if (heldBone)
            *heldBone = bone;
        // Index -1 gives the last key of the timeline, which is the one just read.
        return timelineOf(object)->key(-1);
    }

    TimelineKey* readJson(Object* object, const QVariantMap& map, bool* heldBone = nullptr)
    {
        // Takes the same path as read(), but from a JSON object and without a place to report
        // corruption.
        const bool bone =
            timelineOf(object)->loadTimelineKeyFromJson(QJsonObject::fromVariantMap(map), fileMap, nullptr);
        if (heldBone)
            *heldBone = bone;
        return timelineOf(object)->key(-1);
    }
};

// The first element of a written record, already parsed, together with the raw text for feeding
// back to the reader. The element name stays empty if nothing was written.
struct Record
{
    QString element;
    QXmlStreamAttributes attributes;
    QString xml;
};

// The key is not const because writing can change it: the angle is wrapped, and in pixel art mode
// the position is rounded. Child elements such as a mesh are found only in the raw text.
Record written(TimelineKey& key, int type, FolderFileReplacemer* replacer = nullptr)
{
    Record record;
    QXmlStreamWriter writer(&record.xml);
    key.writeInfo(&writer, type, replacer);
    QXmlStreamReader reader(record.xml);
    if (reader.readNextStartElement()) {
        record.element = reader.name().toString();
        record.attributes = reader.attributes();
    }
    return record;
}

// Gives a missing attribute a visible marker, so a test can tell "not written" from "written as
// empty text", which value() alone would not show.
QString value(const Record& record, const char* name)
{
    return record.attributes.hasAttribute(QLatin1String(name)) ? record.attributes.value(QLatin1String(name)).toString()
                                                               : QStringLiteral("<none>");
}

QString keyElement(const QString& record, const QString& attributes = QString())
{
    // The two-argument form of arg() replaces both places in one pass, so a percent sign inside
    // the record is not taken for a placeholder.
    return QStringLiteral("<key id=\"0\" %1>%2</key>").arg(attributes, record);
}

}

class TestKeyRecordFormat : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void anglesAreWrappedAndMirrored_data();
    void anglesAreWrappedAndMirrored();
    void axesAndDefaultsRoundTrip();
    void tintChannelsSurviveEverySave();
    void tintTextsOfOlderFiles_data();
    void tintTextsOfOlderFiles();
    void pixelArtModeRoundsAndKeepsTheRounding();
    void imageReferenceAndPivot();
    void missingImageNumbers();
    void unplaceableImageIsReported();
    void soundKeys();
    void groupsByType_data();
    void groupsByType();
    void keyWithoutObjectWritesNothing();
    void compactSpriteRecord();
    void jsonRecord();
    void jsonMemberMatchesTheWholeConversion_data();
    void jsonMemberMatchesTheWholeConversion();
    void jsonKeyWithObjectAndBone();
    void keyAttributesAndCurve();
    void readerSkipsAndWalksChildren();
    void nonFiniteValuesNeverReachTheKeyOrTheFile();
    void subEntityPositionsAreResolvedAfterReading();
    void meshRoundTrip();
    void compactTextMatchesTheWriter_data();
    void compactTextMatchesTheWriter();
    void compactJsonMatchesTheMap_data();
    void compactJsonMatchesTheMap();
};

// QtTest calls this after each test function and data row, also after a failed one. The mode is
// global, so without the reset one pixel art test would round the numbers of later tests.
void TestKeyRecordFormat::cleanup()
{
    KelvaneSettings::pixelArtMode = false;
}

void TestKeyRecordFormat::anglesAreWrappedAndMirrored_data()
{
    QTest::addColumn<double>("angle");
    QTest::addColumn<QString>("attribute");
    QTest::addColumn<double>("wrapped");
    // The attribute written again after reading the record back.
    QTest::addColumn<QString>("again");

    // An angle of 0 is left out of the record, and a missing angle reads as 360. Writing that key
    // again therefore gives 360 - 360 = "0".
    QTest::newRow("0") << 0.0 << "<none>" << 0.0 << "0";
    // The file holds 360 minus the wrapped angle: -90 wraps to 270, and 360 - 270 = 90.
    QTest::newRow("-90") << -90.0 << "90" << 270.0 << "90";
    QTest::newRow("450") << 450.0 << "270" << 90.0 << "270";
    // A whole turn is written, so it survives a form that skips empty records.
    QTest::newRow("360") << 360.0 << "0" << 360.0 << "0";
    // -360 wraps to 0 but is still written, as 360. Reading gives 360 - 360 = 0, and a zero angle
    // then writes nothing.
    QTest::newRow("-360") << -360.0 << "360" << 0.0 << "<none>";
    // Three turns are added: -720.25 + 1080 = 359.75, so the file gets 0.25 and the same value
    // comes out the second time.
    QTest::newRow("-720.25") << -720.25 << "0.25" << 359.75 << "0.25";
    QTest::newRow("10.5") << 10.5 << "349.5" << 10.5 << "349.5";
}

void TestKeyRecordFormat::anglesAreWrappedAndMirrored()
{
    QFETCH(double, angle);
    QFETCH(QString, attribute);
    QFETCH(double, wrapped);
    QFETCH(QString, again);

    Images f;
    Object* bone = f.addObject("bone", BoneObjectType);
    TimelineKey key(transform(0, 0, angle), 0);
    const Record record = written(key, BoneObjectType);
    QCOMPARE(value(record, "angle"), attribute);
    // Writing leaves the wrapped angle in the key, so this check has to come after written().
    QCOMPARE(key.displayInfo().angle(), wrapped);

    // Read back: 360 minus the attribute, a full turn without one.
    TimelineKey* back = f.read(bone, keyElement(record.xml));
    QCOMPARE(back->displayInfo().angle(), attribute == "<none>" ? 360.0 : 360.0 - attribute.toDouble());
    QCOMPARE(value(written(*back, BoneObjectType), "angle"), again);
}

void TestKeyRecordFormat::axesAndDefaultsRoundTrip()
{
    Images f;
    Object* box = f.addObject("box", BoxObjectType);
    // Traced into the file: y 10 becomes -10, angle 30 becomes 360 - 30 = 330, and pivot y 0.25
    // becomes 1 - 0.25 = 0.75. X, the scales and alpha keep their values.
    DisplayInfo info = transform(5.5, 10, 30, 2, 0.5);
    info.setPivot(0.1, 0.25, false);
    info.setAlpha(0.4);
    TimelineKey key(info, 0);

    const Record record = written(key, BoxObjectType);
    QCOMPARE(record.element, QStringLiteral("object"));
    QCOMPARE(value(record, "x"), QStringLiteral("5.5"));
    QCOMPARE(value(record, "y"), QStringLiteral("-10"));
    QCOMPARE(value(record, "angle"), QStringLiteral("330"));
    QCOMPARE(value(record, "pivot_x"), QStringLiteral("0.1"));
    QCOMPARE(value(record, "pivot_y"), QStringLiteral("0.75"));
    QCOMPARE(value(record, "scale_x"), QStringLiteral("2"));
    QCOMPARE(value(record, "scale_y"), QStringLiteral("0.5"));
    QCOMPARE(value(record, "a"), QStringLiteral("0.4"));
    // The tint was never changed from its default, so no colour attribute is written.
    QCOMPARE(value(record, "r"), QStringLiteral("<none>"));

    const DisplayInfo back = f.read(box, keyElement(record.xml))->displayInfo();
    COMPARE_TRANSFORM(back, info);
    QCOMPARE(back.pivotX(false), 0.1);
    QCOMPARE(back.pivotY(false), 0.25);
    QCOMPARE(back.alpha(), 0.4);
    // The record carries pivot attributes, so the key read back no longer follows a default pivot.
    QVERIFY(!back.defaultPivotFlag());

    // An empty record gives the reading defaults, whatever the type.
    const DisplayInfo empty = f.read(box, keyElement("<object/>"))->displayInfo();
    QCOMPARE(empty.x(), 0.0);
    QCOMPARE(empty.y(), 0.0);
    QCOMPARE(empty.angle(), 360.0);
    QCOMPARE(empty.scaleX(), 1.0);
    QCOMPARE(empty.alpha(), 1.0);
    QCOMPARE(empty.tint(), QColor(255, 255, 255));
    QVERIFY(empty.defaultPivotFlag());
}

void TestKeyRecordFormat::tintChannelsSurviveEverySave()
{
    Images f;
    Object* sprite = f.addObject("sprite", SpriteObjectType);
    // Red climbs through all 256 values while green falls through them. A channel is stored as a
    // fraction of 1, and its text has to be precise enough to give back the same integer, or
    // colours would drift with each save.
    for (int channel = 0; channel < 256; ++channel) {
        DisplayInfo info;
        info.setTint(QColor(channel, 255 - channel, channel / 2));
        TimelineKey key(info, 0);
        const QColor back = f.read(sprite, keyElement(written(key, SpriteObjectType).xml))->displayInfo().tint();
        QCOMPARE(back, info.tint());
    }
}

void TestKeyRecordFormat::tintTextsOfOlderFiles_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("red");

    // 2 / 255 was cut to six decimals. 0.007843 * 255 is 1.999965, so the reader has to round;
    // cutting off the fraction would turn 2 into 1.
    QTest::newRow("2 of 255 as written") << "0.007843" << 2;
    QTest::newRow("254 of 255 as written") << "0.996078" << 254;
    QTest::newRow("zero") << "0" << 0;
    // Values outside 0 to 1 are clamped to the nearest end, here 255 and in the next row 0.
    QTest::newRow("above 1") << "1.5" << 255;
    QTest::newRow("below 0") << "-0.2" << 0;
    QTest::newRow("no number") << "red" << 0;
    // Text that parses to a non-finite number gives 255, the same as a missing channel, whereas
    // text that is no number at all gives 0.
    QTest::newRow("not finite") << "nan" << 255;
}

void TestKeyRecordFormat::tintTextsOfOlderFiles()
{
    QFETCH(QString, text);
    QFETCH(int, red);

    Images f;
    Object* sprite = f.addObject("sprite", SpriteObjectType);
    // Green 0.5 gives 127.5 and rounds up to 128. Blue is not in the record and stays at 255.
    const QColor tint = f.read(sprite, keyElement("<object r=\"" + text + "\" g=\"0.5\"/>"))->displayInfo().tint();
    QCOMPARE(tint.red(), red);
    QCOMPARE(tint.green(), 128);
    QCOMPARE(tint.blue(), 255);
    QCOMPARE(tint.alpha(), 255);
}

void TestKeyRecordFormat::pixelArtModeRoundsAndKeepsTheRounding()
{
    // Set before any record is written or read, since the mode is looked up globally; cleanup()
    // turns it off again.
    KelvaneSettings::pixelArtMode = true;
    Images f;
    Object* point = f.addObject("point", PointObjectType);

    // Halves round away from zero: 2.5 becomes 3 and -2.5 becomes -3, which the file shows as y =
    // 3 because of the change of sign. The rounded values also replace the ones in the key.
    TimelineKey key(transform(2.5, -2.5), 0);
    Record record = written(key, PointObjectType);
    QCOMPARE(value(record, "x"), QStringLiteral("3"));
    QCOMPARE(value(record, "y"), QStringLiteral("3"));
    QCOMPARE(key.displayInfo().x(), 3.0);
    QCOMPARE(key.displayInfo().y(), -3.0);

    // 1e300 does not fit an int, so rounding has to stop at the largest int instead of
    // overflowing.
    TimelineKey lower(transform(2.4, 1e300), 0);
    record = written(lower, PointObjectType);
    QCOMPARE(value(record, "x"), QStringLiteral("2"));
    QCOMPARE(lower.displayInfo().y(), double(INT_MAX));

    // The XML reader rounds too, the JSON reader does not.
    QCOMPARE(f.read(point, keyElement("<object x=\"-1.5\" y=\"0.4\"/>"))->displayInfo().x(), -2.0);
    QCOMPARE(f.read(point, keyElement("<object x=\"-1.5\" y=\"0.4\"/>"))->displayInfo().y(), 0.0);
    // The same -1.5 that the XML reader turned into -2 stays as it is when it comes from JSON.
    const QVariantMap object{{"x", -1.5}};
    QCOMPARE(f.readJson(point, QVariantMap{{"object", object}})->displayInfo().x(), -1.5);
}

void TestKeyRecordFormat::imageReferenceAndPivot()
{
    Images f;
    Object* sprite = f.addObject("sprite", SpriteObjectType);

    // Following the image's default pivot: no pivot attributes, and the link comes back.
    TimelineKey following(transform(1, 2), 0);
    following.fileInfo().setFile(f.leg);
    // The pivot link points at arm although the image is leg. The record holds only the image, so
    // after reading the link names leg.
    following.displayInfo().setPivotFile(f.arm);
    Record record = written(following, SpriteObjectType);
    QCOMPARE(value(record, "folder"), QStringLiteral("0"));
    QCOMPARE(value(record, "file"), QStringLiteral("1"));
    QCOMPARE(value(record, "pivot_x"), QStringLiteral("<none>"));
    TimelineKey* back = f.read(sprite, keyElement(record.xml));
    QCOMPARE(back->fileInfo().file(false), f.leg);
    QCOMPARE(back->displayInfo().file(false), f.leg);
    QVERIFY(back->displayInfo().defaultPivotFlag());

    // Its own pivot: both attributes, and no link after reading.
    TimelineKey own(transform(1, 2), 0);
    own.fileInfo().setFile(f.arm);
    // Pivot y 0.9 is written as 1 - 0.9 = 0.1. Flipping it back may leave a tiny rounding error,
    // hence the tolerance in the check further down.
    own.displayInfo().setPivot(0.2, 0.9, false);
    record = written(own, SpriteObjectType);
    QCOMPARE(value(record, "file"), QStringLiteral("0"));
    QCOMPARE(value(record, "pivot_x"), QStringLiteral("0.2"));
    QCOMPARE(value(record, "pivot_y"), QStringLiteral("0.1"));
    back = f.read(sprite, keyElement(record.xml));
    QCOMPARE(back->fileInfo().file(false), f.arm);
    // A key with its own pivot must not stay linked to the image, or a later change of the image's
    // pivot could move it.
    QCOMPARE(back->displayInfo().file(false), nullptr);
    QCOMPARE(back->displayInfo().pivotX(false), 0.2);
    QVERIFY(std::fabs(back->displayInfo().pivotY(false) - 0.9) < 1e-9);
    QVERIFY(!back->displayInfo().defaultPivotFlag());
    // Either pivot alone is the key's own pivot too, in both forms.
    for (const QString name : {"pivot_x", "pivot_y"}) {
        // One pivot attribute is enough to switch the default pivot off; the reader must not wait
        // for the pair.
        back = f.read(sprite, keyElement(QStringLiteral("<object %1=\"0.5\"/>").arg(name)));
        QVERIFY2(!back->displayInfo().defaultPivotFlag(), qPrintable(name));
        back = f.readJson(sprite, QVariantMap{{"object", QVariantMap{{name, 0.5}}}});
        QVERIFY2(!back->displayInfo().defaultPivotFlag(), qPrintable(name));
    }

    // Numbers the file map does not know are taken as ids.
    const QString byId = QStringLiteral("<object folder=\"%1\" file=\"%2\"/>").arg(f.folder->id() + 7).arg(f.leg->id());
    f.fileMap.insert(qMakePair(f.folder->id() + 7, f.leg->id()), qMakePair(f.folder->id(), f.leg->id()));
    QCOMPARE(f.read(sprite, keyElement(byId))->fileInfo().file(false), f.leg);
}

void TestKeyRecordFormat::missingImageNumbers()
{
    Images f;
    Object* sprite = f.addObject("sprite", SpriteObjectType);

    bool corrupt = false;
    // A file number without a folder number is reported as corrupt. The folder then counts as 0,
    // and the pair (0, 1) finds leg.
    TimelineKey* key = f.read(sprite, keyElement("<object file=\"1\"/>"), &corrupt);
    QVERIFY(corrupt);
    // Folder number 0 is still tried.
    QCOMPARE(key->fileInfo().file(false), f.leg);

    // Cleared by hand before each read, so a flag left over from the previous record cannot
    // satisfy the next check.
    corrupt = false;
    // Neither record leads to an image: the map has no pair (0, 9), and the second element has an
    // empty folder and no file number. The key is still read, just without an image.
    key = f.read(sprite, keyElement("<object folder=\"0\" file=\"9\"/><object folder=\"\"/>"), &corrupt);
    QVERIFY(corrupt);
    QVERIFY(!key->fileInfo().isValid());

    corrupt = false;
    // A folder without a file number simply means no image and does not count as damage.
    key = f.read(sprite, keyElement("<object folder=\"0\"/>"), &corrupt);
    QVERIFY(!corrupt);
    QVERIFY(!key->fileInfo().isValid());
}

void TestKeyRecordFormat::unplaceableImageIsReported()
{
    Images f;
    TimelineKey key(transform(0, 0), 0);
    key.fileInfo().setFile(f.arm);

    FolderFileReplacemer table;
    // Only leg has an entry, which gives it the output numbers 3 and 4; arm is left out on purpose
    // to provoke the warning.
    table.appendReplacement(f.leg->address(), 3, 4, -1);
    // Has to be registered before the call that logs. The test fails if no warning naming the
    // image and -1 appears.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("img/arm\\.png.*-1"));
    Record record = written(key, SpriteObjectType, &table);
    // An image without an entry is written as -1 and -1, so the record is kept but points at no
    // wrong image.
    QCOMPARE(value(record, "folder"), QStringLiteral("-1"));
    QCOMPARE(value(record, "file"), QStringLiteral("-1"));

    key.fileInfo().setFile(f.leg);
    record = written(key, SpriteObjectType, &table);
    QCOMPARE(value(record, "folder"), QStringLiteral("3"));
    QCOMPARE(value(record, "file"), QStringLiteral("4"));
}

void TestKeyRecordFormat::soundKeys()
{
    Images f;
    Object* sound = f.addObject("sound", SoundObjectType);

    TimelineKey silent(transform(4, 4), 0);
    silent.fileInfo().setFile(f.arm);
    // Each of the three sound values differs from its default, so all three must turn up as
    // attributes.
    silent.soundInfo() = SoundInfo(0.5, -0.25, false);
    Record record = written(silent, SoundObjectType);
    // A key that does not trigger a sound writes no image reference even though it holds a file. A
    // sound record also leaves out the position (4, 4).
    QCOMPARE(value(record, "folder"), QStringLiteral("<none>"));
    QCOMPARE(value(record, "trigger"), QStringLiteral("0"));
    QCOMPARE(value(record, "panning"), QStringLiteral("-0.25"));
    QCOMPARE(value(record, "volume"), QStringLiteral("0.5"));
    QCOMPARE(value(record, "x"), QStringLiteral("<none>"));
    TimelineKey* back = f.read(sound, keyElement(record.xml));
    QVERIFY(!back->soundInfo().trigger);
    QCOMPARE(back->soundInfo().volume, 0.5);
    QCOMPARE(back->soundInfo().panning, -0.25);
    QVERIFY(!back->fileInfo().isValid());
    // Reading a silent key must not give the object a sound file either.
    QVERIFY(sound->soundFile().isEmpty());

    TimelineKey playing(transform(4, 4), 0);
    playing.fileInfo().setFile(f.arm);
    record = written(playing, SoundObjectType);
    // Trigger and volume have their default values here and are therefore left out; the reader has
    // to restore them.
    QCOMPARE(value(record, "trigger"), QStringLiteral("<none>"));
    QCOMPARE(value(record, "volume"), QStringLiteral("<none>"));
    back = f.read(sound, keyElement(record.xml));
    QVERIFY(back->soundInfo().trigger);
    // Reading a key that triggers also hands its file to the object, which keeps it as a full
    // path.
    QCOMPARE(sound->soundFile(), f.arm->fullPath());
}

void TestKeyRecordFormat::groupsByType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("element");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("jsonMembers");

    // The lists are in the order in which the attributes are written, and the test compares them
    // in that order.
    const QStringList transformOnly{"x", "y", "angle", "r", "a"};
    QTest::newRow("bone") << int(BoneObjectType) << "bone"
                          << QStringList{"x", "y", "angle", "scale_x", "scale_y", "r", "a"} << 7;
    QTest::newRow("box") << int(BoxObjectType) << "object"
                         << QStringList{"x", "y", "pivot_x", "pivot_y", "angle", "scale_x", "scale_y", "r", "a"} << 9;
    QTest::newRow("point") << int(PointObjectType) << "object" << transformOnly << 5;
    // For an event the XML record has five attributes while the JSON member exists but is empty.
    QTest::newRow("event (empty in JSON)") << int(EventObjectType) << "object" << transformOnly << 0;
    // These types still write their element, only without attributes.
    QTest::newRow("guide line") << int(GuideLineObjectType) << "object" << QStringList() << 0;
    QTest::newRow("none") << int(NoObjectType) << "object" << QStringList() << 0;
}

void TestKeyRecordFormat::groupsByType()
{
    QFETCH(int, type);
    QFETCH(QString, element);
    QFETCH(QStringList, names);
    QFETCH(int, jsonMembers);

    DisplayInfo info = transform(5, 6, 7, 2, 3);
    // Cyan differs from white in red alone, so "r" is the only colour attribute to expect. The
    // transform above uses values away from the defaults so that no attribute is dropped for that
    // reason.
    info.setTint(QColor(0, 255, 255));
    info.setAlpha(0.5);
    TimelineKey key(info, 0);
    const Record record = written(key, type);
    QCOMPARE(record.element, element);
    QStringList got;
    for (const QXmlStreamAttribute& attribute : record.attributes)
        got << attribute.name().toString();
    QCOMPARE(got, names);

    QVariantMap map;
    key.writeJsonInfo(map, type, nullptr);
    // One member named like the XML element and nothing beside it, even when that member is empty.
    QCOMPARE(map.keys(), QStringList{element});
    QCOMPARE(map.value(element).toMap().size(), jsonMembers);
}

// The writers that take the type from the key's own object write nothing at
// all without one: no element, no map member.
void TestKeyRecordFormat::keyWithoutObjectWritesNothing()
{
    Images f;
    // This timeline was never given to an object, so a key in it has a timeline but no object.
    Timeline* orphan = f.animation->appendTimeline(new Timeline(), -1, true);
    TimelineKey* inOrphan = new TimelineKey(transform(5, 6), 0);
    orphan->appendTimelineKey(inOrphan, true, false);
    TimelineKey loose(transform(5, 6), 0);
    // Covers both ways of having no object: a key in an orphan timeline and a key in no timeline
    // at all.
    for (TimelineKey* key : {inOrphan, &loose}) {
        QString xml;
        QXmlStreamWriter writer(&xml);
        // The overload without a type, which has to look the type up through the key's object.
        key->writeInfo(&writer, nullptr);
        QCOMPARE(xml, QString());
        QVariantMap map;
        key->writeJsonInfo(map, nullptr);
        QCOMPARE(map, QVariantMap());
    }
}

void TestKeyRecordFormat::compactSpriteRecord()
{
    Images f;
    // The compact form names an image by this single number, written as "fi", in place of a folder
    // and file pair.
    f.arm->setFlattenedSort(12);
    // Y = 0 and scale y = 1 are defaults and so do not appear in the expected names; the angle is
    // written as 360 - 90 = 270.
    TimelineKey key(transform(1, 0, 90, 2, 1), 0);
    key.fileInfo().setFile(f.arm);
    key.displayInfo().setPivot(0.5, 0.5, false);

    // With a name the element stays open for the caller.
    QString xml;
    QXmlStreamWriter writer(&xml);
    // With index 3 given, "i" is written and the name "hero" is not.
    key.writeInfo(&writer, SpriteObjectType, "hero", true, 3, nullptr);
    // Works only because the element is still open: an attribute can be added until content or an
    // end tag follows. The caller must also close the element.
    writer.writeAttribute("extra", "1");
    writer.writeEndElement();
    QXmlStreamReader reader(xml);
    reader.readNextStartElement();
    QCOMPARE(reader.name().toString(), QStringLiteral("spr"));
    QStringList names;
    for (const QXmlStreamAttribute& attribute : reader.attributes())
        names << attribute.name().toString();
    QCOMPARE(names, (QStringList{"i", "fi", "x", "pivX", "pivY", "ang", "sclX", "extra"}));
    QCOMPARE(reader.attributes().value("fi").toString(), QStringLiteral("12"));

    // Without an index the name is written; JSON puts a compact sprite into the caller's map itself.
    QVariantMap map{{"stale", 1}};
    key.writeJsonInfo(map, SpriteObjectType, "hero", true, -1, nullptr);
    QCOMPARE(map.value("name").toString(), QStringLiteral("hero"));
    QCOMPARE(map.value("fi").toInt(), 12);
    QCOMPARE(map.value("ang").toDouble(), 270.0);
    // The caller's map is replaced rather than added to, so anything put in before the call is
    // lost; add extra members afterwards.
    QVERIFY(!map.contains("stale"));
    QVERIFY(!map.contains("folder"));
}

void TestKeyRecordFormat::jsonRecord()
{
    Images f;
    Object* entity = f.addObject("sub", SubEntityObjectType);
    Object* sprite = f.addObject("sprite", SpriteObjectType);
    // The angle -30 is wrapped to 330 in the key, and the record gets 360 - 330 = 30.
    TimelineKey key(transform(3, 4, -30, 1, 2), 0);
    key.fileInfo().setFile(f.leg);
    key.displayInfo().setPivot(0.25, 0.75, false);

    QVariantMap map;
    key.writeJsonInfo(map, SpriteObjectType, nullptr);
    const QVariantMap record = map.value("object").toMap();
    // The numbers are positions in the document, folder 0 and file 1, and not the ids of the
    // images.
    QCOMPARE(record.value("folder"), QVariant(0));
    QCOMPARE(record.value("file"), QVariant(1));
    QCOMPARE(record.value("y"), QVariant(-4.0));
    QCOMPARE(record.value("angle"), QVariant(30.0));
    QCOMPARE(record.value("pivot_y"), QVariant(0.25));
    QCOMPARE(key.displayInfo().angle(), 330.0);

    const DisplayInfo back = f.readJson(sprite, map)->displayInfo();
    // The comparison works because writing has already put the wrapped 330 into the key.
    COMPARE_TRANSFORM(back, key.displayInfo());
    QCOMPARE(back.pivotY(false), 0.75);
    QCOMPARE(f.timelineOf(sprite)->key(-1)->fileInfo().file(false), f.leg);

    // Members are read through their text; an empty text is present.
    const QVariantMap texts{{"object", QVariantMap{{"x", "12.5"}, {"scale_x", ""}, {"t", "0.5"}}}};
    TimelineKey* fromTexts = f.readJson(entity, texts);
    QCOMPARE(fromTexts->displayInfo().x(), 12.5);
    // An empty text counts as present and converts to 0, so the scale does not fall back to the
    // reading default of 1.
    QCOMPARE(fromTexts->displayInfo().scaleX(), 0.0);
    QCOMPARE(fromTexts->entityInfo().timeRatio(), 0.5);
}

void TestKeyRecordFormat::jsonMemberMatchesTheWholeConversion_data()
{
    QTest::addColumn<QByteArray>("text");

    QTest::newRow("kinds") << QByteArray(R"({"t": true, "f": false, "s": "text", "e": "", "n": null})");
    // Includes numbers at which conversions part ways: 9007199254740993 is 2^53 + 1 and has no
    // exact double, and 1e19 no longer fits a signed 64-bit integer.
    QTest::newRow("numbers") << QByteArray(R"({"i": 12, "neg": -3, "zero": -0, "frac": 0.1, "exp": 1e-7,
        "huge": 1e300, "past 2^53": 9007199254740993, "int64": 9223372036854775807, "past int64": 1e19})");
    QTest::newRow("nested") << QByteArray(R"({"o": {"a": [1, {"b": null}, [[]], "x"]}, "a": [], "eo": {},
        "deep": [[[{"k": [null, false]}]]]})");
    // The parser keeps one member of each name; the lookup must find the one the iteration gives.
    // No array or object comes before a later one of its name: Qt 5's parser leaks those.
    QTest::newRow("duplicate keys") << QByteArray(R"({"x": 1, "x": "two", "y": 5, "y": {"z": 2},
        "w": 3, "w": {"a": 1}, "n": null, "n": 4, "x": [7]})");
    // UTF-16 order and code point order differ past U+FFFF.
    QTest::newRow("non-ASCII keys") << QByteArray("{\"\xc3\xa9\": 1, \"\xef\xbc\xa1\": 2, \"\xf0\x9f\x98\x80\": 3,"
                                                  " \"a\": 4, \"z\": 5, \"e\xcc\x81\": 6, \"\": 7, \"pivot\": 8,"
                                                  " \"pivot_x\": 9, \"\xc3\xbf\": 10}");
    // Keys that are prefixes of one another.
    QTest::newRow("prefixes") << QByteArray(R"({"pivot": 1, "pivot_x": 2, "pivot_y": 3, "s": 4, "scale_x": 5,
        "skin": 6, "skin_type": 7, "c1": 8, "c10": 9, "c2": 10})");
}

void TestKeyRecordFormat::jsonMemberMatchesTheWholeConversion()
{
    QFETCH(QByteArray, text);

    QJsonParseError error;
    const QJsonObject object = QJsonDocument::fromJson(text, &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    // The reference result is the whole object converted at once; jsonMember() has to give the
    // same value for a single name.
    const QVariantMap whole = Json::toVariant(object).toMap();
    QCOMPARE(whole, Json::decodeBytes(text));
    QStringList keys = object.keys();
    // The object returns its keys in its own order while the map sorts by QString comparison, so
    // the list is sorted the same way before comparing.
    std::sort(keys.begin(), keys.end());
    QCOMPARE(whole.keys(), keys);
    for (auto it = whole.constBegin(); it != whole.constEnd(); ++it) {
        const QVariant member = jsonMember(object, it.key());
        // The types are compared first because QVariant equality may convert, which could let an
        // integer pass for a double.
        QCOMPARE(member.userType(), it.value().userType());
        QCOMPARE(member, it.value());
        QCOMPARE(Json::text(member), Json::text(it.value()));
        const QByteArray latin1 = it.key().toLatin1();
        // The Latin-1 overload can only be asked for names that survive the conversion; toLatin1()
        // replaces characters outside that range.
        if (QString::fromLatin1(latin1) == it.key())
            QCOMPARE(jsonMember(object, QLatin1String(latin1)), it.value());
    }
    // Names chosen to lie close to real keys: beginnings of them, longer forms, and names that
    // sort before, between and after them. They would expose a search that stops at the wrong
    // place.
    for (const char* absent : {"A", "piv", "pivot_", "pivot_z", "sk", "skins", "y_", "zz", "c", "\xe9", "\xff"}) {
        // Some of these names do occur in a data row, such as U+00E9 and U+00FF in the non-ASCII
        // one, and are passed over there.
        if (!object.contains(QLatin1String(absent))) {
            QVERIFY(!jsonMember(object, QLatin1String(absent)).isValid());
            QVERIFY(!jsonMember(object, QString::fromLatin1(absent)).isValid());
        }
    }
}

void TestKeyRecordFormat::jsonKeyWithObjectAndBone()
{
    Images f;
    Object* bone = f.addObject("bone", BoneObjectType);
    bool heldBone = false;
    const QVariantMap both{{"object", QVariantMap{{"x", 1}, {"y", 5}}}, {"bone", QVariantMap{{"x", 2}}}};
    TimelineKey* key = f.readJson(bone, both, &heldBone);
    QVERIFY(heldBone);
    // When both records are present the bone record wins, so x is 2 and not 1.
    QCOMPARE(key->displayInfo().x(), 2.0);
    // The bone record is read over the object record from the reading defaults.
    QCOMPARE(key->displayInfo().y(), 0.0);

    // An empty bone member does not count as a bone, so the flag has to come back false.
    f.readJson(bone, QVariantMap{{"bone", QVariantMap()}, {"object", QVariantMap{{"x", 1}}}}, &heldBone);
    QVERIFY(!heldBone);

    // The XML reader reports by element name in the same way.
    f.read(bone, keyElement("<bone x=\"1\"/>"), nullptr, &heldBone);
    QVERIFY(heldBone);
    f.read(bone, keyElement("<object x=\"1\"/>"), nullptr, &heldBone);
    QVERIFY(!heldBone);
}

void TestKeyRecordFormat::keyAttributesAndCurve()
{
    Images f;
    Object* point = f.addObject("point", PointObjectType);

    // Attribute c2 fills the constant with index 1, because the names count from 1. There is no
    // constant for c9, so it is ignored.
    TimelineKey* key =
        f.read(point, keyElement("<object/>", "time=\"250\" curve_type=\"bezier\" c2=\"0.75\" c9=\"5\""));
    QCOMPARE(key->storedTime(), 250);
    QVERIFY(key->tweenInfo().isBezier());
    // Built from the type name so that the constants missing from the record are expected to keep
    // the bezier defaults.
    TweenInfo expected;
    expected.setCurveType(QStringLiteral("bezier"));
    expected.setC(1, 0.75);
    QCOMPARE(key->tweenInfo(), expected);

    // Without a curve type the curve stays linear although a constant is given, and a missing time
    // reads as 0.
    key = f.read(point, keyElement("<object/>", "c1=\"0.5\""));
    QCOMPARE(key->storedTime(), 0);
    QVERIFY(key->tweenInfo().isLinear());

    // 250.5 is not a whole number, so the time falls back to 0 instead of being cut to 250.
    key = f.readJson(point, QVariantMap{{"time", 250.5}, {"curve_type", "quadratic"}, {"c1", 0.3}});
    QCOMPARE(key->storedTime(), 0);
    QVERIFY(key->tweenInfo().isQuadratic());
    QCOMPARE(key->tweenInfo().cAt(0), 0.3);
}

void TestKeyRecordFormat::readerSkipsAndWalksChildren()
{
    Images f;
    Object* sprite = f.addObject("sprite", SpriteObjectType);
    // An unknown element directly under the key is skipped with all it holds, so x = 9 must not be
    // picked up. Inside the object record, however, unknown wrappers are entered, which is how the
    // nested skin is found.
    const QString xml = QStringLiteral(
        "<timeline><key id=\"0\"><unknown><object x=\"9\"/></unknown>"
        "<object x=\"1\"><wrapper><skin><s><x><y x=\"4\" y=\"-12.5\"/></x></s></skin></wrapper></object>"
        "</key><after/></timeline>");
    QXmlStreamReader reader(xml);
    // The first call enters the timeline element and the second the key, where the loader has to
    // start.
    reader.readNextStartElement();
    reader.readNextStartElement();
    f.timelineOf(sprite)->loadTimelineKey(&reader, f.fileMap, nullptr);
    TimelineKey* key = f.timelineOf(sprite)->key(-1);
    QCOMPARE(key->displayInfo().x(), 1.0);
    // Mesh coordinates keep their sign, unlike the y of the key itself.
    QCOMPARE(key->skinInfo().vertY(0, 0, 0), -12.5);
    QCOMPARE(key->skinInfo().vertU(0, 0, 0), 0.0);
    // The reader is left on the token after the key.
    QVERIFY(reader.isStartElement());
    QCOMPARE(reader.name().toString(), QStringLiteral("after"));

    // A truncated file keeps what was read.
    QXmlStreamReader truncated(QStringLiteral("<key time=\"5\"><object x=\"3\" y=\"1\">"));
    truncated.readNextStartElement();
    f.timelineOf(sprite)->loadTimelineKey(&truncated, f.fileMap, nullptr);
    // The file's y = 1 is stored as -1, which shows that the attributes were applied before the
    // text broke off.
    QCOMPARE(f.timelineOf(sprite)->key(-1)->displayInfo().y(), -1.0);
}

void TestKeyRecordFormat::nonFiniteValuesNeverReachTheKeyOrTheFile()
{
    Images f;
    Object* sub = f.addObject("sub", SubEntityObjectType);
    // 1e999 is well-formed text that overflows a double, so checking only for the words "nan" and
    // "inf" would miss it.
    TimelineKey* key = f.read(sub, keyElement(
        "<object x=\"inf\" y=\"nan\" angle=\"-inf\" scale_x=\"1e999\" scale_y=\"nan\" a=\"inf\" t=\"nan\""
        " pivot_x=\"nan\" pivot_y=\"inf\"/>"));
    const DisplayInfo& info = key->displayInfo();
    for (double v : {info.x(), info.y(), info.angle(), info.scaleX(), info.scaleY(), info.alpha(),
                     info.pivotX(false), info.pivotY(false), key->entityInfo().timeRatio()})
        QVERIFY(std::isfinite(v));
    // A rejected value gives way to its reading default: 1 for the scale and 360 for the angle.
    QCOMPARE(info.scaleX(), 1.0);
    QCOMPARE(info.angle(), 360.0);

    const double nan = std::nan("");
    // The other direction: the key is damaged in memory, and the writer must keep such numbers out
    // of the file.
    DisplayInfo broken = transform(nan, INFINITY, nan, -INFINITY, nan);
    broken.setAlpha(nan);
    TimelineKey bad(broken, 0);
    bad.soundInfo() = SoundInfo(nan, INFINITY, true);
    const QString xml = written(bad, BoneObjectType).xml + written(bad, SoundObjectType).xml;
    QVERIFY2(!xml.contains("nan") && !xml.contains("inf"), qPrintable(xml));
    // The write also leaves a finite angle in the key, although it started as NaN.
    QVERIFY(std::isfinite(bad.displayInfo().angle()));
}

void TestKeyRecordFormat::subEntityPositionsAreResolvedAfterReading()
{
    Images f;
    Object* sub = f.addObject("sub", SubEntityObjectType);
    Entity* second = new Entity;
    f.document.appendEntity(second, -1);
    second->appendAnimation(new Animation("walk", false));
    Animation* run = new Animation("run", false);
    second->appendAnimation(run);
    // Ids come from process-wide counters and differ from the positions written.
    QVERIFY(run->id() != 1 || second->id() != 1);

    TimelineKey key(transform(0, 0), 0);
    key.entityInfo().animationAddress() = run->address();
    key.entityInfo().setTimeRatio(0.125);
    const Record record = written(key, SubEntityObjectType);
    // Both numbers are positions counted from 0: the second entity, and the second animation in
    // it.
    QCOMPARE(value(record, "entity"), QStringLiteral("1"));
    QCOMPARE(value(record, "animation"), QStringLiteral("1"));
    QCOMPARE(value(record, "t"), QStringLiteral("0.125"));

    TimelineKey* back = f.read(sub, keyElement(record.xml));
    // Entity 5 does not exist in this document, so resolving this key has to fail quietly.
    TimelineKey* outside = f.read(sub, keyElement("<object entity=\"5\" animation=\"0\" t=\"0\"/>"));
    // Reading stores only the two positions; the animation stays null until resolve() looks them
    // up in the finished document.
    QCOMPARE(back->subEntAnimation(), nullptr);
    back->entityInfo().resolve(&f.document);
    outside->entityInfo().resolve(&f.document);
    QCOMPARE(back->subEntAnimation(), run);
    QCOMPARE(back->entityInfo().timeRatio(), 0.125);
    QCOMPARE(outside->subEntAnimation(), nullptr);
    // The positions are dropped even when they lead nowhere, so a second resolve cannot pick up
    // something added later.
    QVERIFY(!outside->entityInfo().hasLoadPositions());

    // Without a resolving animation nothing of the sub-entity is written.
    QCOMPARE(value(written(*outside, SubEntityObjectType), "t"), QStringLiteral("<none>"));
}

void TestKeyRecordFormat::meshRoundTrip()
{
    Images f;
    Object* skin = f.addObject("skin", SkinObjectType);
    TimelineKey key(transform(8, 8), 0);
    key.fileInfo().setFile(f.arm);
    // Builds the mesh from a rectangle and a grid size; the added segment makes the test cover
    // more than one.
    key.skinInfo() = SkinInfo(QPolygonF({{0, 0}, {10, 0}, {10, 20}, {0, 20}}), 3, 2);
    key.skinInfo().appendSegment();

    const Record record = written(key, SkinObjectType);
    // A skin is placed by its mesh, so the key's own position (8, 8) is not written.
    QCOMPARE(value(record, "x"), QStringLiteral("<none>"));
    TimelineKey* back = f.read(skin, keyElement(record.xml));
    // Compares the whole mesh, so lost segments, sizes or points would all show.
    QCOMPARE(back->skinInfo(), key.skinInfo());
    QCOMPARE(back->fileInfo().file(false), f.arm);

    QVariantMap map;
    key.writeJsonInfo(map, SkinObjectType, nullptr);
    QCOMPARE(f.readJson(skin, map)->skinInfo(), key.skinInfo());
}

// The compact record as text and as the writer puts it down inside a frame element
// agree byte for byte, laid out by the writer's indentation (none, spaces, tabs);
// a skin's mesh elements with it.
void TestKeyRecordFormat::compactTextMatchesTheWriter_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("segments");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("indent");
    // The values follow QXmlStreamWriter's indentation setting: positive numbers are spaces and
    // negative ones tabs. The value 0 stands for formatting switched off.
    for (int indent : {0, 4, -1}) {
        const QByteArray layout = indent == 0 ? "flat" : indent > 0 ? "spaces" : "tab";
        QTest::newRow("sprite " + layout) << int(SpriteObjectType) << 0 << 0 << indent;
        QTest::newRow("bone " + layout) << int(BoneObjectType) << 0 << 0 << indent;
        // A skin key without segments has no mesh to write, which is a case of its own next to the
        // one and two segment rows.
        QTest::newRow("empty skin " + layout) << int(SkinObjectType) << 0 << 0 << indent;
        QTest::newRow("skin " + layout) << int(SkinObjectType) << 1 << 3 << indent;
        QTest::newRow("two-segment skin " + layout) << int(SkinObjectType) << 2 << 2 << indent;
    }
}

void TestKeyRecordFormat::compactTextMatchesTheWriter()
{
    QFETCH(int, type);
    QFETCH(int, segments);
    QFETCH(int, columns);
    QFETCH(int, indent);
    DisplayInfo info;
    info.setPos(QPointF(12.5, -3.25));
    info.setAngle(30.0);
    TimelineKey key(info, 0);
    if (segments > 0) {
        key.skinInfo() = SkinInfo(QPolygonF({{0, 0}, {10.5, 0}, {10.5, 7}, {0, 7}}), columns, 3);
        // The second segment's columns after its seam.
        for (int s = 1; s < segments; ++s) {
            key.skinInfo().appendSegment();
            // One column more than the first segment, so using the first segment's size for all of
            // them would produce different text.
            key.skinInfo().setSegXSize(s, columns + 1);
        }
        QCOMPARE(key.skinInfo().segments.size(), segments);
    }
    // Opens the buffer and starts a "frm" element in it. The writer goes on the heap because
    // QXmlStreamWriter cannot be copied or moved, and the buffer must outlive it.
    const auto frame = [indent](QBuffer* buffer) {
        buffer->open(QIODevice::WriteOnly);
        auto writer = std::make_unique<QXmlStreamWriter>(buffer);
        writer->setAutoFormatting(indent != 0);
        writer->setAutoFormattingIndent(indent);
        writer->writeStartElement(QStringLiteral("frm"));
        return writer;
    };
    QBuffer written;
    std::unique_ptr<QXmlStreamWriter> writer = frame(&written);
    key.writeInfo(writer.get(), type, QString(), true, 2, nullptr);
    writer->writeEndElement();

    // As the baked frames put it down: the start tag closed, the text, the end tag.
    QBuffer text;
    std::unique_ptr<QXmlStreamWriter> around = frame(&text);
    // The writer holds back the closing bracket of a start tag until content follows. Writing
    // empty characters forces it out, so the bytes written straight into the buffer below land
    // inside the element.
    around->writeCharacters(QString());
    // Gives four spaces for 4, one tab for -1 and nothing for 0.
    const QByteArray step(qAbs(indent), indent >= 0 ? ' ' : '\t');
    // The record sits one level deep inside the frame, hence a line break and a single step.
    const QByteArray recordIndent = indent != 0 ? "\n" + step : QByteArray();
    QByteArray record = recordIndent;
    QVERIFY(key.appendCompactXml(record, type, QString(), 2, recordIndent, indent != 0 ? step : QByteArray()));
    if (indent != 0)
        record += "\n";
    text.write(record);
    around->writeEndElement();
    QCOMPARE(text.data(), written.data());
    // Without this check the skin rows would also pass if both ways left the mesh out.
    if (segments > 0)
        QVERIFY(text.data().contains("<y x="));
}

void TestKeyRecordFormat::compactJsonMatchesTheMap_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("segments");
    QTest::addColumn<bool>("odd");
    QTest::addColumn<bool>("pixelArt");
    QTest::addColumn<bool>("pretty");
    struct Type
    {
        const char* name;
        int type;
        int segments;
    };
    // Includes types with an empty record or none, because the text writer has to agree with the
    // map there as well.
    const Type types[] = {{"sprite", SpriteObjectType, 0},     {"bone", BoneObjectType, 0},
                          {"box", BoxObjectType, 0},           {"point", PointObjectType, 0},
                          {"sub-entity", SubEntityObjectType, 0}, {"sound", SoundObjectType, 0},
                          {"empty skin", SkinObjectType, 0},   {"skin", SkinObjectType, 1},
                          {"two-segment skin", SkinObjectType, 2}, {"event", EventObjectType, 0},
                          {"no record", NoObjectType, 0}};
    for (const Type& type : types) {
        for (bool pretty : {false, true}) {
            const QByteArray layout = pretty ? ", pretty" : ", compact";
            QTest::newRow(type.name + layout) << type.type << type.segments << false << false << pretty;
            QTest::newRow(type.name + QByteArray(", odd numbers") + layout)
                << type.type << type.segments << true << false << pretty;
            // The pixel art rows use the odd numbers too, so rounding meets NaN, infinity and
            // values far outside the int range.
            QTest::newRow(type.name + QByteArray(", pixel art") + layout)
                << type.type << type.segments << true << true << pretty;
        }
    }
}

// A baked frame's record written as text is what the map of the same record gives.
void TestKeyRecordFormat::compactJsonMatchesTheMap()
{
    QFETCH(int, type);
    QFETCH(int, segments);
    QFETCH(bool, odd);
    QFETCH(bool, pixelArt);
    QFETCH(bool, pretty);
    // Has to be set before either way of writing runs, since both read the global mode.
    KelvaneSettings::pixelArtMode = pixelArt;
    Images f;
    DisplayInfo info = transform(12.5, -3.25, 30.0, 2.0, -0.5);
    info.setAlpha(0.25);
    // Values that are hard to print alike in two places: non-finite ones, the smallest denormal,
    // and sizes such as 1e21 and -1e-7 that call for an exponent.
    if (odd) {
        info.setX(std::numeric_limits<double>::quiet_NaN());
        info.setY(-1e-7);
        info.setAngle(1e300);
        info.setScaleX(std::numeric_limits<double>::infinity());
        info.setScaleY(std::numeric_limits<double>::denorm_min());
        info.setAlpha(-std::numeric_limits<double>::infinity());
        info.setPivot(1e21, -4.0, false);
        info.setTint(QColor(1, 128, 255));
    }
    TimelineKey key(info, 0);
    key.fileInfo().setFile(f.arm);
    key.soundInfo().trigger = true;
    key.soundInfo().volume = odd ? std::numeric_limits<double>::quiet_NaN() : 0.5;
    key.soundInfo().panning = odd ? -1.0 : 0.0;
    if (segments > 0) {
        // The mesh gets its own extremes: -7e22 in every skin row, and 1e-9 as well when the
        // numbers are odd.
        key.skinInfo() = SkinInfo(QPolygonF({{0, 0}, {10.5, 0}, {10.5, odd ? 1e-9 : 7.0}, {0, -7e22}}), 2, 3);
        for (int s = 1; s < segments; ++s) {
            key.skinInfo().appendSegment();
            key.skinInfo().setSegXSize(s, 3);
        }
        QCOMPARE(key.skinInfo().segments.size(), segments);
    }
    // The nesting depth at which the record is placed. Both ways must get the same one, or the
    // pretty rows would differ in indentation.
    const int level = 8;
    // Writing changes the key by wrapping and rounding. A copy lets both ways start from the same
    // untouched values, so the first run cannot do the work for the second.
    TimelineKey mapped(key);
    QVariantMap map;
    mapped.writeJsonInfo(map, type, QString(), true, 3, nullptr);
    QByteArray expected;
    JsonWriter(expected, pretty).writeMap(map, level, true);

    QByteArray text;
    JsonWriter writer(text, pretty);
    key.appendCompactJson(writer, type, QString(), 3, level);
    QCOMPARE(text, expected);
    // JSON has no notation for these values, and a comparison alone would pass if both ways wrote
    // them.
    QVERIFY(!text.contains("nan") && !text.contains("inf"));
}

QTEST_MAIN(TestKeyRecordFormat)
#include "tst_keyrecordformat.moc"
