/*
 * Writes the baked frames of a small scene as XML and as JSON, reads the text back and checks the
 * frame times, the records in them and the time the scene is left at. Bake builds the scene and
 * the list of object ids; a test adds objects and keys, calls show() and then xml() or json().
 * Both pass CountedTurns to the scene's writer, which asks it before posing each frame and ends
 * the walk when it answers false. The outcome of the latest write stays in turns.frames and
 * walkedToTheEnd, so it has to be checked before the next one.
 */
#include <QtTest>
#include <QBuffer>
#include <QDomDocument>
#include <QXmlStreamWriter>

#include "canvas/entityinstance.h"
#include "document/bakejob.h"
#include "document/baketurns.h"
#include "document/json.h"
#include "document/jsonstreamwriter.h"
#include "model/animation.h"
#include "model/kelvanesettings.h"
#include "model/object.h"
#include "model/timelinekey.h"
#include "support/scenecanvas.h"

namespace {

// Runs each frame at once and counts it; from frame stopAt on, stops the walk and runs nothing.
struct CountedTurns : BakeTurns
{
    bool showAnimation(Animation*) override { return true; }
    bool poseFrame(const std::function<void()>& frame) override
    {
        // Refusing leaves the frame unposed and uncounted. With stopAt 4 the frames numbered 0 to
        // 3 run and the fifth request gets false; a negative stopAt lets the walk run to its end.
        if (stopAt >= 0 && frames >= stopAt)
            return false;
        frame();
        ++frames;
        return true;
    }

    // Frames run in the present walk. xml() and json() set it back to 0, so stopAt counts from the
    // start of each write.
    int frames = 0;
    int stopAt = -1;
};

// The sprite "body" keyed at 0, shown by the main instance; the baked object list
// holds body and then the objects added later.
struct Bake
{
    // The length goes to the scene and the step becomes the animation's snapping interval, which
    // spaces the baked frames. One key at 0 keeps body in the same pose throughout.
    explicit Bake(int length, int step, const DisplayInfo& pose = transform(0, 0)) : canvas(length)
    {
        canvas.fixture.animation->setSnappingInterval(step);
        body = canvas.fixture.addObject(QStringLiteral("body"), SpriteObjectType);
        canvas.fixture.addRef(canvas.fixture.addMainlineKey(0), body);
        canvas.fixture.addKey(body, 0, pose);
        // An object's position in this list is the number written as "i" in its records; body is
        // 0.
        ids << body->id();
    }
    // Adds the object to the fixture and to the list, nothing more: the test still has to give it
    // keys, and a mainline reference if it is to be drawn.
    Object* add(const QString& name, ObjectType type)
    {
        Object* object = canvas.fixture.addObject(name, type);
        ids << object->id();
        return object;
    }
    void show(int time) { canvas.show(time); }

    // The frame elements written inside an "anim" element.
    QDomElement xml()
    {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QXmlStreamWriter writer(&buffer);
        // The writer produces bare frame elements; the enclosing element gives the text the single
        // root that a parser needs.
        writer.writeStartElement(QStringLiteral("anim"));
        turns.frames = 0;
        walkedToTheEnd = canvas.scene.writeSceneAsBakedZOrder(&writer, &ids, &turns);
        // Closed even after a stopped walk, so the frames written up to the stop can still be
        // read.
        writer.writeEndElement();
        QDomDocument document;
        document.setContent(buffer.data());
        return document.documentElement();
    }
    // The frames written inside an animation's map, read back; an empty map when the
    // text was left unfinished.
    QVariantMap json()
    {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        JsonStreamWriter out(&buffer, false);
        out.beginMap(QVariantMap(), QStringLiteral("frm"));
        turns.frames = 0;
        walkedToTheEnd = canvas.scene.writeSceneAsBakedJsonZOrder(&out, &ids, &turns);
        // A stopped walk leaves lists and maps open inside this one, so closing it would not
        // complete the text.
        if (walkedToTheEnd)
            out.endMap(QVariantMap());
        out.flush();
        return Json::decodeBytes(buffer.data());
    }
    // The first sprite record of the first frame, as attributes.
    QDomElement firstRecord() { return xml().firstChildElement(QStringLiteral("frm")).firstChildElement(); }

    SceneCanvas canvas;
    Object* body;
    QVector<int> ids;
    CountedTurns turns;
    bool walkedToTheEnd = false;
};

QList<QDomElement> childElements(const QDomElement& parent, const QString& name)
{
    QList<QDomElement> found;
    // Looks at direct children, in document order; elements nested deeper are not found.
    for (QDomElement child = parent.firstChildElement(name); !child.isNull(); child = child.nextSiblingElement(name))
        found << child;
    return found;
}

QVariantList frameTimes(const QVariantList& frames)
{
    QVariantList times;
    for (const QVariant& frame : frames)
        times << frame.toMap().value(QStringLiteral("tm"), 0);
    return times;
}

}

class TestBakedFrames : public QObject
{
    Q_OBJECT

private slots:
    void oneFramePerStep_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("step");
        QTest::addColumn<QVariantList>("times");
        QTest::addColumn<bool>("jsonHasFrames");

        // Frames stand at multiples of the step below the length: 0 to 900, with none at 1000
        // itself.
        QTest::newRow("1000 at 100") << 1000 << 100 << QVariantList{0, 100, 200, 300, 400, 500, 600, 700, 800, 900}
                                     << true;
        // The next multiple, 1200, is past the end, so 900 is the last.
        QTest::newRow("1000 at 300") << 1000 << 300 << QVariantList{0, 300, 600, 900} << true;
        // The third multiple is 999, the length itself, and gets no frame.
        QTest::newRow("999 at 333") << 999 << 333 << QVariantList{0, 333, 666} << true;
        QTest::newRow("1000 at 1000") << 1000 << 1000 << QVariantList{0} << true;
        // A step longer than the animation still leaves the frame at 0.
        QTest::newRow("1000 at 1001") << 1000 << 1001 << QVariantList{0} << true;
        // No step and no length both give no frames, but the JSON differs: without a step the
        // "frm" member is missing, without a length it is there and empty.
        QTest::newRow("step 0") << 1000 << 0 << QVariantList{} << false;
        QTest::newRow("length 0") << 0 << 100 << QVariantList{} << true;
    }
    void oneFramePerStep()
    {
        QFETCH(int, length);
        QFETCH(int, step);
        QFETCH(QVariantList, times);
        Bake bake(length, step);
        bake.show(0);
        // Halfway is a time at which the walk must not leave the scene; it is compared after both
        // writes.
        bake.canvas.setTime(length / 2);

        QVariantList xmlTimes;
        for (const QDomElement& frame : childElements(bake.xml(), QStringLiteral("frm"))) {
            // The frame at 0 is written without its time, so the attribute may be absent but not
            // "0".
            QVERIFY(frame.attribute(QStringLiteral("tm")) != QLatin1String("0"));
            xmlTimes << frame.attribute(QStringLiteral("tm"), QStringLiteral("0")).toInt();
            QCOMPARE(childElements(frame, QStringLiteral("spr")).size(), 1);
        }
        QCOMPARE(xmlTimes, times);
        QVERIFY(bake.walkedToTheEnd);
        // A turn per frame, as many as the bake's progress counts.
        QCOMPARE(bake.turns.frames, times.size());
        // The job's total for its progress has to match the turns taken, or the progress would not
        // end at its full value.
        QCOMPARE(BakeJob::frameCount(bake.canvas.fixture.animation), times.size());
        QCOMPARE(bake.canvas.instance->currentTime(false), length / 2);

        const QVariantMap json = bake.json();
        QTEST(json.contains(QStringLiteral("frm")), "jsonHasFrames");
        QCOMPARE(frameTimes(json.value(QStringLiteral("frm")).toList()), times);
        QVERIFY(bake.walkedToTheEnd);
        QCOMPARE(bake.turns.frames, times.size());
        QCOMPARE(bake.canvas.instance->currentTime(false), length / 2);
    }

    // Turns that stop the walk end it there: no frame is posed or written after.
    void stopEndsTheWalk()
    {
        Bake bake(1000, 100);
        bake.show(0);
        bake.canvas.setTime(450);
        // Four frames pass, at 0, 100, 200 and 300, and the one at 400 is refused.
        bake.turns.stopAt = 4;
        QCOMPARE(childElements(bake.xml(), QStringLiteral("frm")).size(), 4);
        QVERIFY(!bake.walkedToTheEnd);
        // A stopped walk does not put the old time back; the scene stays at the last posed frame.
        QCOMPARE(bake.canvas.instance->currentTime(false), 300);
        // Moves away from 300 again, so that the check after the JSON write shows where that walk
        // stopped.
        bake.canvas.setTime(450);
        // The unfinished text reads back as an empty map.
        QVERIFY(!bake.json().contains(QStringLiteral("frm")));
        QVERIFY(!bake.walkedToTheEnd);
        QCOMPARE(bake.turns.frames, 4);
        QCOMPARE(bake.canvas.instance->currentTime(false), 300);
    }

    void soundAndEventKeysFallInTheirStep()
    {
        Bake bake(1000, 100);
        // body is 0 in the id list, so step is 1 and hit is 2.
        Object* step = bake.add(QStringLiteral("step"), SoundObjectType);
        Object* hit = bake.add(QStringLiteral("hit"), EventObjectType);
        // At step 100 the frame at 200 covers the times from 200 up to 300, so a key at 250
        // belongs to frames[2].
        bake.canvas.fixture.addKey(step, 250);
        bake.canvas.fixture.addKey(step, 400);
        // A sound key that does not trigger gets no record.
        bake.canvas.fixture.addKey(step, 600)->soundInfo().trigger = false;
        TimelineKey* loud = bake.canvas.fixture.addKey(step, 700);
        loud->soundInfo().volume = 0.5;
        bake.canvas.fixture.addKey(hit, 250);
        bake.show(0);

        const QList<QDomElement> frames = childElements(bake.xml(), QStringLiteral("frm"));
        QCOMPARE(frames.size(), 10);
        const QDomElement sound = frames[2].firstChildElement(QStringLiteral("snd"));
        QCOMPARE(sound.attribute(QStringLiteral("i")), QStringLiteral("1"));
        // The key lies 50 ms into its frame, so the record carries its own time.
        QCOMPARE(sound.attribute(QStringLiteral("tm")), QStringLiteral("250"));
        // Events come after the sprites and sounds of a frame.
        QCOMPARE(frames[2].lastChildElement().tagName(), QStringLiteral("ev"));
        QCOMPARE(frames[2].lastChildElement().attribute(QStringLiteral("i")), QStringLiteral("2"));
        // The key at 400 falls exactly on its frame's time, so the record has none of its own.
        QVERIFY(!frames[4].firstChildElement(QStringLiteral("snd")).hasAttribute(QStringLiteral("tm")));
        QVERIFY(frames[6].firstChildElement(QStringLiteral("snd")).isNull());
        QCOMPARE(frames[7].firstChildElement(QStringLiteral("snd")).attribute(QStringLiteral("vol")),
                 QStringLiteral("0.5"));

        const QVariantList json = bake.json().value(QStringLiteral("frm")).toList();
        const QVariantMap frame = json[2].toMap();
        // A number, as the sound's time; the event's is text.
        QCOMPARE(frame.value(QStringLiteral("tm")).userType(), int(QMetaType::Double));
        QCOMPARE(frame.value(QStringLiteral("tm")).toInt(), 200);
        const QVariantMap soundRecord = frame.value(QStringLiteral("snd")).toList().value(0).toMap();
        QCOMPARE(soundRecord.value(QStringLiteral("tm")), QVariant(250));
        const QVariantMap eventRecord = frame.value(QStringLiteral("ev")).toList().value(0).toMap();
        QCOMPARE(eventRecord.value(QStringLiteral("tm")), QVariant(QStringLiteral("250")));
        // The keys at 250 were written with the frame at 200 and must not come again at 300.
        QVERIFY(!json[3].toMap().contains(QStringLiteral("snd")));
        QVERIFY(!json[3].toMap().contains(QStringLiteral("ev")));
    }

    void spriteRecordFields_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("angle");
        QTest::addColumn<bool>("pixelArt");
        QTest::addColumn<QString>("writtenX");
        QTest::addColumn<QString>("writtenAngle");

        // An empty text stands for an attribute that is not written; reading a missing attribute
        // gives an empty string.
        QTest::newRow("angle 0") << 10.0 << 0.0 << false << "10" << "";
        // Angles are written turned the other way and within one turn: 360 - 90 is 270.
        QTest::newRow("angle 90") << 10.0 << 90.0 << false << "10" << "270";
        QTest::newRow("angle -90") << 10.0 << -90.0 << false << "10" << "90";
        // 450 is one turn and 90, so it is written like 90.
        QTest::newRow("angle 450") << 10.0 << 450.0 << false << "10" << "270";
        // A full turn is written as "0", while an angle of 0 is left out.
        QTest::newRow("angle 360") << 10.0 << 360.0 << false << "10" << "0";
        // Pixel art rounds positions to whole numbers, halves away from zero: 2.5 becomes 3 and
        // -2.5 becomes -3.
        QTest::newRow("pixel art 2.5") << 2.5 << 0.0 << true << "3" << "";
        QTest::newRow("pixel art -2.5") << -2.5 << 0.0 << true << "-3" << "";
        // Rounds to 0, and an x of 0 is not written.
        QTest::newRow("pixel art 0.4") << 0.4 << 0.0 << true << "" << "";
        QTest::newRow("no pixel art 0.4") << 0.4 << 0.0 << false << "0.4" << "";
    }
    void spriteRecordFields()
    {
        QFETCH(double, x);
        QFETCH(double, angle);
        QFETCH(bool, pixelArt);
        QFETCH(QString, writtenX);
        QFETCH(QString, writtenAngle);
        // The setting is static and shared by the tests of this program, so it is put back before
        // the first comparison, which could leave the function early.
        const bool wasPixelArt = KelvaneSettings::pixelArtMode;
        KelvaneSettings::pixelArtMode = pixelArt;
        Bake bake(1000, 1000, transform(x, 20.0, angle));
        bake.show(0);
        const QDomElement record = bake.firstRecord();
        KelvaneSettings::pixelArtMode = wasPixelArt;

        QCOMPARE(record.tagName(), QStringLiteral("spr"));
        QCOMPARE(record.attribute(QStringLiteral("i")), QStringLiteral("0"));
        QCOMPARE(record.attribute(QStringLiteral("x")), writtenX);
        // Posed at y 20; the baked form has the vertical axis the other way round.
        QCOMPARE(record.attribute(QStringLiteral("y")), QStringLiteral("-20"));
        QCOMPARE(record.attribute(QStringLiteral("ang")), writtenAngle);
        QVERIFY(!record.hasAttribute(QStringLiteral("name")));
    }

    void recordsFollowTheDrawingOrder()
    {
        Bake bake(1000, 1000);
        Object* box = bake.add(QStringLiteral("box"), BoxObjectType);
        // Added through the fixture and not through add(), so loose has no place in the id list.
        Object* loose = bake.canvas.fixture.addObject(QStringLiteral("loose"), PointObjectType);
        MainlineKey* key = bake.canvas.fixture.animation->mainlineKey(0);
        // The references are body, loose, box, while the id list holds body, box; the records have
        // to follow the references.
        bake.canvas.fixture.addRef(key, loose);
        bake.canvas.fixture.addRef(key, box);
        bake.canvas.fixture.addKey(loose, 0, transform(5, 0));
        bake.canvas.fixture.addKey(box, 0, transform(0, 0));
        bake.show(0);

        const QDomElement frame = bake.xml().firstChildElement(QStringLiteral("frm"));
        QStringList records;
        // Joins tag, index and name. One of the last two is missing in each expected record, as in
        // "spr:0" and "object:loose".
        for (QDomElement record = frame.firstChildElement(); !record.isNull(); record = record.nextSiblingElement())
            records << record.tagName() + ":" + record.attribute(QStringLiteral("i"))
                           + record.attribute(QStringLiteral("name"));
        // An object outside the list is named instead of indexed.
        QCOMPARE(records, (QStringList{"spr:0", "object:loose", "object:1"}));

        const QVariantList sprites =
            bake.json().value(QStringLiteral("frm")).toList().value(0).toMap().value(QStringLiteral("spr")).toList();
        // Point and box share the "spr" list with the sprite, so the order is kept in one list;
        // their fields sit one level deeper, under "object".
        QCOMPARE(sprites.size(), 3);
        QCOMPARE(sprites[0].toMap().value(QStringLiteral("i")), QVariant(0));
        QCOMPARE(sprites[1].toMap().value(QStringLiteral("object")).toMap().value(QStringLiteral("name")),
                 QVariant(QStringLiteral("loose")));
        QCOMPARE(sprites[2].toMap().value(QStringLiteral("object")).toMap().value(QStringLiteral("i")), QVariant(1));
    }
};

QTEST_MAIN(TestBakedFrames)
#include "tst_bakedframes.moc"
