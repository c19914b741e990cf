/*
 * Checks that JSON written piece by piece through JsonStreamWriter is byte for byte what
 * Json::encodeUtf8 makes of the whole tree. A recursive helper walks a QVariantMap, opens each
 * map, streams one chosen member in its place and closes the map again, while a second helper
 * collects the bytes in a QBuffer. The data rows feed both encoders the same trees, compact and
 * pretty. Two further tests drive the writer directly, one on a device that refuses writes and one
 * inside a SteppedWorker, where the result of flushIfFull decides whether to go on.
 */
#include "document/jsonstreamwriter.h"

#include "document/json.h"
#include "document/steppedworker.h"
#include "model/kelvanesettings.h"

#include <QBuffer>
#include <QStringList>
#include <QtTest>

#include <limits>

namespace {

// Writes map through the stream, each member named in streamed (the first such of a
// map) streamed in its place; lists are streamed entry by entry, with a flush
// checkpoint after each.
void streamMap(JsonStreamWriter& out, const QVariantMap& map, const QStringList& streamed)
{
    // Stays null when the map holds none of the names. The order of the list decides, not that of
    // the map: with BAKED_KEYS, a map holding both "anim" and "ent" streams "ent" and leaves
    // "anim" among the ordinary members.
    QString key;
    for (const QString& name : streamed) {
        if (map.contains(name)) {
            key = name;
            break;
        }
    }
    // A copy, so that take() can pull the streamed member out. beginMap and endMap must both get
    // this reduced map; with the member still in it, its value would be handed over twice.
    QVariantMap members = map;
    QVariant value;
    if (!key.isNull())
        value = members.take(key);
    // A key no member has: every member is written by endMap.
    out.beginMap(members, key.isNull() ? QStringLiteral("\uffff") : key);
    if (!key.isNull()) {
        out.beginStreamed();
        // The same names go down with the recursion, so a baked tree streams "ent" at the root,
        // "anim" in each entity map and "frm" in each animation map.
        if (value.userType() == QMetaType::QVariantMap) {
            streamMap(out, value.toMap(), streamed);
        } else if (value.userType() == QMetaType::QVariantList) {
            out.beginList();
            for (const QVariant& entry : value.toList()) {
                out.nextEntry();
                // Only maps are walked further. A list inside a list goes to writeValue whole, at
                // the level the stream has reached, so pretty text is indented to match.
                if (entry.userType() == QMetaType::QVariantMap)
                    streamMap(out, entry.toMap(), streamed);
                else
                    out.writer().writeValue(entry, out.level(), true);
                // On failure QVERIFY does a bare return, which is why this helper returns void and
                // hands nothing back to its caller.
                QVERIFY(out.flushIfFull());
            }
            out.endList();
        } else {
            out.writer().writeValue(value, out.level(), true);
        }
    }
    out.endMap(members);
}

QByteArray streamed(const QVariantMap& map, const QStringList& keys, bool pretty)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    JsonStreamWriter out(&buffer, pretty);
    streamMap(out, map, keys);
    // flushIfFull leaves a partly filled buffer alone, so the tail of the text reaches the device
    // only through this last flush. The marker returned on failure is not JSON and so cannot equal
    // an expected text.
    if (!out.flush())
        return "<failed>";
    return buffer.data();
}

// A time of 0 is left out: frame(0, s) holds just "spr", while frame(16, {}) holds an empty "spr"
// and "tm" 16.
QVariantMap frame(int time, const QVariantList& sprites)
{
    QVariantMap map{{QStringLiteral("spr"), sprites}};
    if (time != 0)
        map.insert(QStringLiteral("tm"), time);
    return map;
}

// A baked file's shape: entities, their animations and frames, among other members.
QVariantMap bakedShape(const QVariantList& frames)
{
    const QVariantMap animation{{QStringLiteral("frm"), frames},
                                {QStringLiteral("len"), 1000},
                                {QStringLiteral("lp"), QStringLiteral("f")},
                                {QStringLiteral("meta"), QVariantMap{{QStringLiteral("tagline"), QVariantMap()}}},
                                {QStringLiteral("nm"), QStringLiteral("walk")}};
    // QVariantMap sorts its keys, so "anim" comes first here and "frm" first in the animation,
    // while at the root "at" comes before "ent". The empty map between the two animations is an
    // entry with nothing to stream.
    const QVariantMap entity{{QStringLiteral("anim"), QVariantList{animation, QVariantMap(), animation}},
                             {QStringLiteral("cm"), QVariantList()},
                             {QStringLiteral("nm"), QStringLiteral("walker")},
                             {QStringLiteral("obj"), QVariantList{QVariantMap{{QStringLiteral("nm"), "a"}}}},
                             {QStringLiteral("var_defs"), QVariantList{QVariantMap{{QStringLiteral("id"), 0}}}}};
    return QVariantMap{{QStringLiteral("at"), QVariantList{QVariantMap{{QStringLiteral("nm"), "sheet"}}}},
                       {QStringLiteral("ent"), QVariantList{entity, QVariantMap{{QStringLiteral("nm"), "empty"}}}},
                       {QStringLiteral("fi"), QVariantList{QVariantMap{{QStringLiteral("name"), "a.png"}}}},
                       {QStringLiteral("generator"), QStringLiteral("Ostrovane Kelvane")},
                       {QStringLiteral("kelj_version"), QStringLiteral("1.0")},
                       {QStringLiteral("tag_list"), QVariantList()}};
}

const QStringList BAKED_KEYS{QStringLiteral("ent"), QStringLiteral("anim"), QStringLiteral("frm")};

}

class TestJsonStreamWriter : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this after each data row, also after a failed one, so a pretty row cannot leave
    // the global setting on for what follows.
    void cleanup() { KelvaneSettings::prettifyJson = false; }
    void matchesTheTreeEncoding_data();
    void matchesTheTreeEncoding();
    void aFailedDeviceIsTold();
    void aFullBufferIsACheckpoint();
};

// The streamed text is the whole tree's encoding, byte for byte.
void TestJsonStreamWriter::matchesTheTreeEncoding_data()
{
    QTest::addColumn<QVariantMap>("tree");
    QTest::addColumn<QStringList>("keys");

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const double tiny = std::numeric_limits<double>::denorm_min();
    const double huge = std::numeric_limits<double>::max();
    // 1e20 and 1e21, like 1e-6 and 1e-7, lie on either side of the points where JavaScript's
    // number formatting turns to exponents. The names avoid the letters "nan" and "inf", because
    // the test searches the whole text for them.
    const QVariantMap numbers{{QStringLiteral("whole"), 3.0},
                              {QStringLiteral("negative"), -2.5},
                              {QStringLiteral("negative zero"), -0.0},
                              {QStringLiteral("int min"), std::numeric_limits<int>::min()},
                              {QStringLiteral("int max"), std::numeric_limits<int>::max()},
                              {QStringLiteral("1e20"), 1e20},
                              {QStringLiteral("1e21"), 1e21},
                              {QStringLiteral("1e-6"), 1e-6},
                              {QStringLiteral("1e-7"), -1e-7},
                              {QStringLiteral("tiny"), tiny},
                              {QStringLiteral("huge"), huge},
                              {QStringLiteral("third"), 1.0 / 3.0},
                              {QStringLiteral("not a number"), nan},
                              {QStringLiteral("over"), inf},
                              {QStringLiteral("under"), -inf}};
    // The first two surrogates form one character beyond the 16-bit range. The later one is
    // followed by a space, so it has no partner and no valid UTF-8 form; both encoders must still
    // treat it alike.
    const QString escapes = QStringLiteral("q\"b\\s/\b\f\n\r\t\x01\x1f\x7f é 漢 ") + QChar(0xd83d) + QChar(0xde00)
        + QStringLiteral(" lone ") + QChar(0xd800) + QStringLiteral(" end");

    // Collected by name first, so that the loop at the end can add each tree twice. Names must
    // differ, since a repeated one would replace the earlier row.
    QMap<QByteArray, QPair<QVariantMap, QStringList>> rows;
    rows["empty root"] = {QVariantMap(), BAKED_KEYS};
    rows["empty streamed list"] = {QVariantMap{{QStringLiteral("ent"), QVariantList()}}, BAKED_KEYS};
    rows["baked shape"] = {bakedShape({frame(0, {QVariantMap{{QStringLiteral("i"), 0}}}),
                                       frame(16, {}), QVariantMap(),
                                       frame(32, {QVariantMap(), QVariantMap{{QStringLiteral("x"), 1.5}}})}),
                           BAKED_KEYS};
    rows["baked shape, no frames"] = {bakedShape({}), BAKED_KEYS};
    // The map entry goes through streamMap, the bare numbers after it through writeValue, so both
    // routes meet values that are not finite.
    rows["numbers in a list"] = {{{QStringLiteral("ent"), QVariantList{numbers, nan, -inf, 7, -7, 0.1}}},
                                 BAKED_KEYS};
    rows["numbers at the top"] = {numbers, BAKED_KEYS};
    // Streams a plain number instead of a list or map. In key order four members come before
    // "huge", from "1e-6" to "1e21", and ten after it.
    rows["numbers streamed between"] = {numbers, {QStringLiteral("huge")}};
    // The text serves as key and as value, both among the ordinary members and inside the streamed
    // list.
    rows["escapes"] = {{{escapes, escapes},
                        {QStringLiteral("ent"), QVariantList{escapes, QVariantMap{{escapes, escapes}}}}},
                       BAKED_KEYS};
    // Kinds a map at the top leaves out, and that a list writes.
    const QVariantMap kinds{{QStringLiteral("bool"), true},
                            {QStringLiteral("null"), QVariant()},
                            {QStringLiteral("strings"), QStringList{QStringLiteral("a"), QStringLiteral("b")}},
                            {QStringLiteral("long"), qint64(1) << 40},
                            {QStringLiteral("text"), QStringLiteral("t")}};
    rows["other kinds"] = {{{QStringLiteral("a"), kinds},
                            {QStringLiteral("ent"), QVariantList{kinds, QVariantList{kinds, QVariantList()}}},
                            {QStringLiteral("z"), kinds},
                            {QStringLiteral("bool"), false}},
                           BAKED_KEYS};
    // Here the streamed value is itself a map, which takes the recursive branch rather than the
    // list one.
    rows["other kinds streamed"] = {{{QStringLiteral("ent"), kinds}, {QStringLiteral("x"), kinds}}, BAKED_KEYS};
    // Keys around the streamed one: capitals, prefixes, beyond ASCII.
    rows["order of keys"] = {{{QStringLiteral("Anim"), 1},
                              {QStringLiteral("an"), 2},
                              {QStringLiteral("anim"), QVariantList{QVariantMap{{QStringLiteral("frm"), 1}}}},
                              {QStringLiteral("anima"), 3},
                              {QStringLiteral("ánim"), 4},
                              {QString(), 5}},
                             BAKED_KEYS};
    // The streamed member first of its map, and last.
    const QVariantMap lastFrames{{QStringLiteral("frm"), QVariantList{QVariantMap()}}};
    const QVariantMap firstAnim{{QStringLiteral("anim"), QVariantList{QVariantMap(), 1}},
                                {QStringLiteral("zz"), QVariantList{lastFrames}}};
    rows["streamed first and last"] = {{{QStringLiteral("ent"), QVariantList{firstAnim}}},
                                       {QStringLiteral("zz"), QStringLiteral("anim")}};
    // The inner "anim" list is begun and ended without an entry, while the empty list beside it is
    // written whole.
    rows["empty maps and lists everywhere"] = {
        {{QStringLiteral("a"), QVariantMap()},
         {QStringLiteral("b"), QVariantList()},
         {QStringLiteral("ent"), QVariantList{QVariantMap(), QVariantList(), QVariantMap{{QStringLiteral("anim"),
                                                                                         QVariantList()}}}}},
        BAKED_KEYS};
    // Text past a flush of the stream's buffer.
    QVariantList frames;
    // The quarter steps mix whole and fractional values: t = 4 gives 1, t = 5 gives 1.25.
    // bakedShape uses the list in two animations, so 60000 frames are streamed.
    for (int t = 0; t < 30000; ++t)
        frames << frame(t, {QVariantMap{{QStringLiteral("i"), t % 7}, {QStringLiteral("x"), t * 0.25}}});
    rows["long, flushed on the way"] = {bakedShape(frames), BAKED_KEYS};

    for (auto it = rows.constBegin(); it != rows.constEnd(); ++it) {
        QTest::newRow(it.key() + ", compact") << it.value().first << it.value().second;
        QTest::newRow(it.key() + ", pretty") << it.value().first << it.value().second;
    }
}
void TestJsonStreamWriter::matchesTheTreeEncoding()
{
    QFETCH(QVariantMap, tree);
    QFETCH(QStringList, keys);
    // The row's name carries the mode, so the suffixes given in the data function must stay as
    // they are: "empty root, compact" yields false.
    const bool pretty = QByteArray(QTest::currentDataTag()).endsWith("pretty");
    // encodeUtf8 takes no mode argument, so the setting has to be in place before it runs; the
    // stream is told through its constructor.
    KelvaneSettings::prettifyJson = pretty;
    const QByteArray expected = Json::encodeUtf8(tree);
    const QByteArray text = streamed(tree, keys, pretty);
    QCOMPARE(text, expected);
    // Not finite numbers never reach the text.
    QVERIFY(!text.contains("nan") && !text.contains("inf"));
}

// A failed write is kept and told; nothing more is put down.
void TestJsonStreamWriter::aFailedDeviceIsTold()
{
    QBuffer buffer;
    // Open for reading only, so the buffer refuses each write.
    buffer.open(QIODevice::ReadOnly);
    JsonStreamWriter out(&buffer, false);
    out.beginMap(QVariantMap{{QStringLiteral("a"), 1}}, QStringLiteral("ent"));
    out.endMap(QVariantMap{{QStringLiteral("a"), 1}});
    // Nothing has gone to the device yet, so the failure shows only at the flush. After that
    // flushIfFull returns false as well, although so little text could not fill the buffer.
    QVERIFY(!out.failed());
    QVERIFY(!out.flush());
    QVERIFY(out.failed());
    QVERIFY(!out.flushIfFull());
}

// On a stepped worker a full buffer is a checkpoint: the owner's turn comes
// between flushes, and once the worker is to stop the writer is told so.
void TestJsonStreamWriter::aFullBufferIsACheckpoint()
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // These live outside the job so the test can read them between steps, and are declared before
    // the worker so that they outlive it.
    int entries = 0;
    bool stopped = false;
    SteppedWorker worker([&]() {
        JsonStreamWriter out(&buffer, false);
        out.beginMap(QVariantMap(), QStringLiteral("ent"));
        out.beginStreamed();
        out.beginList();
        // The bound only has to be far more than one buffer holds, so that the first step ends in
        // mid-loop.
        for (; entries < 1000000; ++entries) {
            out.nextEntry();
            out.writer().writeString(QStringLiteral("entry"));
            // Leaves with the list and map still open; this test looks at the size of the output,
            // not at its text.
            if (!out.flushIfFull()) {
                stopped = true;
                return;
            }
        }
    });
    QVERIFY(worker.step());
    const qint64 written = buffer.size();
    QVERIFY(written > 0);
    QVERIFY(entries < 1000000);
    // The second step goes on inside the same loop, so the buffer grows beyond the size noted
    // after the first.
    QVERIFY(worker.step());
    QVERIFY(buffer.size() > written);
    worker.stop();
    // False means there is no further step to take. The flag then shows that the job left through
    // the refused flush and not by running out of entries.
    QVERIFY(!worker.step());
    QVERIFY(worker.finished());
    QVERIFY(stopped);
}

// Needs no window system, as a core application is enough for these tests.
QTEST_GUILESS_MAIN(TestJsonStreamWriter)
#include "tst_jsonstreamwriter.moc"
