/*
 * Runs Json and JsonParts on fixed texts, values and files, and compares what comes out in both
 * directions. Reading turns text, bytes or a file into a map, and Json::lastError() tells a
 * refusal from a map that is merely empty. Writing goes through the helpers compact() and
 * pretty(), which change the shared setting KelvaneSettings::prettifyJson before they encode;
 * init() and cleanup() save and restore it around the tests. Reading in parts is held against a
 * parse of the whole text, which serves as the reference for both results and failures.
 */
#include "document/json.h"

#include "model/kelvanesettings.h"
#include "support/fifoguard.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointF>
#include <QStringList>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QtTest>

#include <cstdio>
#include <functional>
#include <limits>
#include <unistd.h>

namespace {

// The setting stays off after the call, so a test that encodes by other means afterwards gets this
// layout until cleanup() restores the old one.
QString compact(const QVariantMap& map)
{
    KelvaneSettings::prettifyJson = false;
    return Json::encode(map);
}

// Sets the flag on each call instead of relying on the last one, so a test may mix both helpers in
// any order, as encodeLayout() does.
QString pretty(const QVariantMap& map)
{
    KelvaneSettings::prettifyJson = true;
    return Json::encode(map);
}

// The text read through JsonParts, its parts put back where they stood.
QJsonObject readInParts(const QByteArray& bytes, bool* split, bool* failed)
{
    // The root is taken first and the parts after it; failed() is asked only once the loops are
    // through, so a fault met while reading a part counts as well.
    JsonParts parts(bytes);
    QJsonObject root = parts.takeRoot();
    *split = false;
    QJsonArray entities = root.value(QStringLiteral("entity")).toArray();
    for (int e = 0; e < entities.size(); ++e) {
        // toObject() and toArray() give copies, so a changed animation list has to be written back
        // into its entity, the entity into the list, and the list into the root. An element of
        // another kind, such as the 3 in one of the rows, becomes an empty object and its inner
        // loop does nothing.
        QJsonObject entity = entities.at(e).toObject();
        QJsonArray animations = entity.value(QStringLiteral("animation")).toArray();
        bool replaced = false;
        for (int a = 0; a < animations.size(); ++a) {
            // An element that is not a part keeps the value it has in the root.
            if (parts.isPart(e, a)) {
                replaced = true;
                animations.replace(a, parts.part(e, a));
            }
        }
        // Writing back without a replaced part would alter the root: for {"animation":{"id":4}}
        // toArray() is empty, and the object would turn into []. An entity without the key would
        // gain one.
        if (replaced) {
            *split = true;
            entity.insert(QStringLiteral("animation"), animations);
            entities.replace(e, entity);
        }
    }
    // For the same reason a root without parts is left alone; otherwise a text with no "entity"
    // would come back with an empty list.
    if (*split)
        root.insert(QStringLiteral("entity"), entities);
    *failed = parts.failed();
    return root;
}

}

// A slot with a partner ending in _data runs once for each row of that partner, with init() before
// and cleanup() after each row.
class TestJson : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void decodeValueKinds();
    void decodeLayoutDoesNotMatter_data();
    void decodeLayoutDoesNotMatter();
    void decodeBytesReadsMalformedUtf8AsText();
    void textOfDecodedValues();
    void decodeDuplicateKeyKeepsLast();
    void decodeRejects_data();
    void decodeRejects();
    void partsReadAsWhole_data();
    void partsReadAsWhole();
    void partsFailAsWhole_data();
    void partsFailAsWhole();

    void encodeNumbers_data();
    void encodeNumbers();
    void encodeStrings_data();
    void encodeStrings();
    void encodeKeyOrder();
    void encodeValueKinds();
    void encodeLayout_data();
    void encodeLayout();
    void roundTrip();

    void fromFile_data();
    void fromFile();
    void fromFileMissing();
    void fromFileRefusesSpecialFiles_data();
    void fromFileRefusesSpecialFiles();

private:
    // The setting as init() found it, kept until cleanup() of the same row.
    bool m_prettify = true;
};

void TestJson::init()
{
    m_prettify = KelvaneSettings::prettifyJson;
}

// Qt Test calls this after a failed check too, so one failure does not pass its layout on to the
// next test.
void TestJson::cleanup()
{
    KelvaneSettings::prettifyJson = m_prettify;
}

void TestJson::decodeValueKinds()
{
    const QVariantMap map = Json::decode(QStringLiteral(
        R"({"int": 1, "real": 2.5, "big": 123456789012, "neg": -0.5, "exp": 1e-7,)"
        R"( "str": "caf\u00e9 \ud83d\ude00 \"q\" \\ \/ \n", "t": true, "f": false, "n": null,)"
        R"( "list": [true, 1, "s", null, [], {}], "obj": {"k": "v", "e": {}}})"));
    QVERIFY(Json::lastError().isEmpty());

    // A QVariantMap is sorted by key, so the order here is not that of the text.
    QCOMPARE(map.keys(), (QStringList{ "big", "exp", "f", "int", "list", "n", "neg", "obj", "real", "str", "t" }));

    const QList<QPair<QString, double>> numbers = {
        { "int", 1.0 }, { "real", 2.5 }, { "big", 123456789012.0 }, { "neg", -0.5 }, { "exp", 1e-7 }
    };
    for (const auto& number : numbers) {
        QCOMPARE(map.value(number.first).userType(), int(QMetaType::Double));
        QCOMPARE(map.value(number.first).toDouble(), number.second);
    }

    QCOMPARE(map.value("str").userType(), int(QMetaType::QString));
    QCOMPARE(map.value("str").toString(), QString::fromUtf8("caf\u00e9 \U0001F600 \"q\" \\ / \n"));
    QCOMPARE(map.value("t").userType(), int(QMetaType::Bool));
    QCOMPARE(map.value("t").toBool(), true);
    QCOMPARE(map.value("f").toBool(), false);
    // A null keeps its key and gives an invalid QVariant. value() gives the same for a key that is
    // absent, so both checks are needed.
    QVERIFY(map.contains("n"));
    QVERIFY(!map.value("n").isValid());

    QCOMPARE(map.value("list").userType(), int(QMetaType::QVariantList));
    const QVariantList list = map.value("list").toList();
    QCOMPARE(list.size(), 6);
    QCOMPARE(list.at(0).userType(), int(QMetaType::Bool));
    QCOMPARE(list.at(1).userType(), int(QMetaType::Double));
    QCOMPARE(list.at(1).toDouble(), 1.0);
    QCOMPARE(list.at(2).toString(), QStringLiteral("s"));
    QVERIFY(!list.at(3).isValid());
    QCOMPARE(list.at(4).userType(), int(QMetaType::QVariantList));
    QVERIFY(list.at(4).toList().isEmpty());
    QCOMPARE(list.at(5).userType(), int(QMetaType::QVariantMap));
    QVERIFY(list.at(5).toMap().isEmpty());

    QCOMPARE(map.value("obj").userType(), int(QMetaType::QVariantMap));
    const QVariantMap object = map.value("obj").toMap();
    QCOMPARE(object.keys(), (QStringList{ "e", "k" }));
    QCOMPARE(object.value("k").toString(), QStringLiteral("v"));
    QCOMPARE(object.value("e").userType(), int(QMetaType::QVariantMap));
}

// The rows spell one and the same value, which is why the expected map stands in the test and not
// in a column.
void TestJson::decodeLayoutDoesNotMatter_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("one line") << R"({"a":[1,{"b":"x y"}],"c":-2.5})";
    QTest::newRow("many lines") << "{\n  \"a\": [\n    1,\n    {\n      \"b\": \"x y\"\n    }\n  ],\n  \"c\": -2.5\n}\n";
    QTest::newRow("tabs and CRLF") << "{\r\n\t\"a\" :\t[ 1 , { \"b\" : \"x y\" } ] ,\r\n\t\"c\":-2.5\r\n}\r\n";
    // toUtf8() turns this character into the bytes EF BB BF, so the mark is tried both as a
    // character in decode() and as bytes in decodeBytes().
    QTest::newRow("byte-order mark") << QString(QChar(0xfeff)) + R"({"a":[1,{"b":"x y"}],"c":-2.5})";
}

void TestJson::decodeLayoutDoesNotMatter()
{
    QFETCH(QString, text);

    const QVariantMap expected{ { "a", QVariantList{ 1.0, QVariantMap{ { "b", "x y" } } } }, { "c", -2.5 } };
    QCOMPARE(Json::decode(text), expected);
    QVERIFY(Json::lastError().isEmpty());
    QCOMPARE(Json::decodeBytes(text.toUtf8()), expected);
    QVERIFY(Json::lastError().isEmpty());
}

// Neither \xff nor a \xc3 without its second byte is valid UTF-8; the name must hold what
// QString::fromUtf8 makes of them, and the member after it must still be read. Json::fromFile is
// stricter and refuses such bytes, as a row of fromFile_data() shows.
void TestJson::decodeBytesReadsMalformedUtf8AsText()
{
    // The literal is split before the b because it is a hex digit and would otherwise be taken
    // into the escape \xc3.
    const QVariantMap map = Json::decodeBytes(QByteArray("{\"name\": \"a\xff\xc3" "b\", \"n\": 2}"));
    QVERIFY(Json::lastError().isEmpty());
    QCOMPARE(map.value("name").toString(), QString::fromUtf8("a\xff\xc3" "b"));
    QCOMPARE(map.value("n").toDouble(), 2.0);
}

void TestJson::textOfDecodedValues()
{
    // The number 1000000 must keep its digits, though Qt's default formatting with six significant
    // digits would give 1e+06. The string "1e+06" passes through unchanged, and a null gives an
    // empty text.
    const QVariantMap map = Json::decode(QStringLiteral(R"({"a": 1000000, "b": -2.5e-7, "c": 1e21, "d": "1e+06", "e": null})"));
    QCOMPARE(Json::text(map.value("a")), QStringLiteral("1000000"));
    QCOMPARE(Json::text(map.value("b")), QStringLiteral("-2.5e-7"));
    QCOMPARE(Json::text(map.value("c")), QStringLiteral("1e+21"));
    QCOMPARE(Json::text(map.value("d")), QStringLiteral("1e+06"));
    QCOMPARE(Json::text(map.value("e")), QString());
}

void TestJson::decodeDuplicateKeyKeepsLast()
{
    const QVariantMap map = Json::decode(QStringLiteral(R"({"a": 1, "b": 2, "a": 3})"));
    // Two entries, not three: the second "a" replaces the first.
    QCOMPARE(map.size(), 2);
    QCOMPARE(map.value("a").toDouble(), 3.0);
}

void TestJson::decodeRejects_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("empty") << "";
    QTest::newRow("blank") << " \n\t ";
    QTest::newRow("unclosed") << R"({"a": 1)";
    QTest::newRow("trailing comma") << R"({"a": 1,})";
    QTest::newRow("unquoted key") << "{a: 1}";
    QTest::newRow("single quotes") << "{'a': 1}";
    QTest::newRow("comment") << "{} // note";
    QTest::newRow("garbage after") << R"({"a": 1} x)";
    QTest::newRow("NaN literal") << R"({"a": NaN})";
    // Correct as JSON syntax, but beyond the range of a double, which ends near 1.8e308.
    QTest::newRow("number overflow") << R"({"a": -1e400})";
    QTest::newRow("script") << "(function(){ while (true) {} })()";
    // This row and the three after it are valid JSON, yet a map can only stand for an object at
    // the top.
    QTest::newRow("top-level array") << "[1, 2]";
    QTest::newRow("top-level number") << "42";
    QTest::newRow("top-level string") << R"("s")";
    QTest::newRow("top-level null") << "null";
    // 100000 arrays inside one another must end in an error and not use up the stack.
    QTest::newRow("deep nesting")
        << "{\"a\":" + QString(100000, QLatin1Char('[')) + QString(100000, QLatin1Char(']')) + "}";
}

void TestJson::decodeRejects()
{
    QFETCH(QString, text);

    // A good text first, so that lastError() is known to be empty and the error seen next comes
    // from the row's text.
    QCOMPARE(Json::decode(QStringLiteral(R"({"ok": 1})")).size(), 1);
    QVERIFY(Json::lastError().isEmpty());

    // An empty map alone proves nothing, since "{}" gives one as well; the error text is what
    // marks the refusal.
    QVERIFY(Json::decode(text).isEmpty());
    QVERIFY(!Json::lastError().isEmpty());
    QVERIFY(Json::decodeBytes(text.toUtf8()).isEmpty());
    QVERIFY(!Json::lastError().isEmpty());
}

// The split column tells whether at least one animation is expected as a part of its own. Where it
// is false the text must still read correctly, with nothing left for the parts to supply.
void TestJson::partsReadAsWhole_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("split");

    QTest::newRow("compact") << QByteArray(R"({"entity":[{"animation":[{"id":0,"name":"a"},{"id":1}],"id":0}],"folder":[]})")
                             << true;
    QTest::newRow("layout and mark")
        << QByteArray("\xEF\xBB\xBF \r\n{ \"folder\" : [ ] ,\n\t\"entity\" : [ { \"animation\" : [ { } ,\r\n {\"a\" : [1, {\"b\":[]}]} ] } ] }\n")
        << true;
    // Brackets inside strings must not end a part. The name "\\" ends in an escaped backslash, so
    // the quote after it does close the string.
    QTest::newRow("brackets and quotes in strings")
        << QByteArray(R"({"entity":[{"name":"}]","animation":[{"name":"{[\"\\","x":"]}"},{"name":"\\"}]}]})") << true;
    // Parts come only from an "animation" array inside an element of the "entity" array: the 3,
    // the entity whose animation is an object and the empty entity offer none.
    QTest::newRow("other kinds in the arrays")
        << QByteArray(R"({"entity":[3,{"animation":[1,{"id":2},null,"s",[{"id":3}]]},{"animation":{"id":4}},{}]})") << true;
    // A repeated key within a part does not prevent the split, unlike one on the way to the parts
    // in the rows below.
    QTest::newRow("duplicates inside a part") << QByteArray(R"({"entity":[{"animation":[{"a":1,"a":2}]}]})") << true;
    QTest::newRow("malformed UTF-8 in a part")
        << QByteArray("{\"entity\":[{\"animation\":[{\"name\":\"a\xff\xc3" "b\"}]}]}") << true;
    // The first of two like keys holds no container: Qt 5's parser loses a replaced array.
    QTest::newRow("duplicate animation arrays")
        << QByteArray(R"({"entity":[{"animation":1,"animation":[{"id":2}]}]})") << false;
    QTest::newRow("duplicate entity arrays")
        << QByteArray(R"({"entity":1,"entity":[{"animation":[{"id":2}]}]})") << false;
    QTest::newRow("escaped key") << QByteArray(R"({"entity":[{"anim\u0061tion":1,"animation":[{"id":2}]}]})")
                                 << false;
    QTest::newRow("no entities") << QByteArray(R"({"folder":[{"id":0}]})") << false;
}

// Read a part at a time, the text gives what it gives parsed whole.
void TestJson::partsReadAsWhole()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, split);

    // The parse in one piece is the reference, so no row has to spell out its expected object.
    const QJsonObject whole = Json::decodeObject(text);
    QVERIFY(Json::lastError().isEmpty());
    bool wasSplit = false;
    // Starts at the value the test must not end with, so an output left unwritten would show.
    bool failed = true;
    QCOMPARE(readInParts(text, &wasSplit, &failed), whole);
    QVERIFY(!failed);
    QCOMPARE(wasSplit, split);
}

// The faults lie in different places: in a part after a good one, beside the parts, after the
// root, and in a part's own brackets. In the nesting row the root, the entity list, the entity,
// the animation list and the part make 5 levels around 1021 brackets, 1026 in all, while the part
// alone has 1022; the 1024 levels of Qt's parser lie between the two.
void TestJson::partsFailAsWhole_data()
{
    QTest::addColumn<QByteArray>("text");

    QTest::newRow("fault in a later part") << QByteArray(R"({"entity":[{"animation":[{"id":0},{"id":tru}]}]})");
    QTest::newRow("fault outside the parts") << QByteArray(R"({"entity":[{"animation":[{"id":0}],"name":x}]})");
    QTest::newRow("garbage after") << QByteArray(R"({"entity":[{"animation":[{"id":0}]}]} x)");
    QTest::newRow("unclosed part") << QByteArray(R"({"entity":[{"animation":[{"id":[0}]}]})");
    // Deeper than the parser allows in the whole text, though not within the part alone.
    QTest::newRow("nesting") << R"({"entity":[{"animation":[{"a":)" + QByteArray(1021, '[') + QByteArray(1021, ']')
            + "}]}]}";
    // The object inside would split well by itself, but the root must be an object.
    QTest::newRow("top-level array") << QByteArray(R"([{"entity":[{"animation":[{"id":0}]}]}])");
}

// A fault anywhere is found, as a parse of the whole text finds it.
void TestJson::partsFailAsWhole()
{
    QFETCH(QByteArray, text);

    // The result is dropped: this call only proves that the row's text is faulty when read whole.
    Json::decodeObject(text);
    QVERIFY(!Json::lastError().isEmpty());
    bool split = false;
    bool failed = false;
    // The returned root is not compared, since after a failure only the flag counts.
    readInParts(text, &split, &failed);
    QVERIFY(failed);
}

// The expected texts have the fewest digits that read back as the same double, laid out as
// JavaScript writes numbers: plain digits from 1e-6 up to below 1e21, an exponent outside that
// range.
void TestJson::encodeNumbers_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("1") << QVariant(1.0) << "1";
    QTest::newRow("2.5") << QVariant(2.5) << "2.5";
    QTest::newRow("0.1") << QVariant(0.1) << "0.1";
    // The sum is not the double nearest to 0.3, so all 17 digits are needed to read it back
    // unchanged.
    QTest::newRow("0.1 + 0.2") << QVariant(0.1 + 0.2) << "0.30000000000000004";
    QTest::newRow("-1.5") << QVariant(-1.5) << "-1.5";
    QTest::newRow("123456789012") << QVariant(123456789012.0) << "123456789012";
    QTest::newRow("123456.789") << QVariant(123456.789) << "123456.789";
    QTest::newRow("1e20") << QVariant(1e20) << "100000000000000000000";
    QTest::newRow("1e21") << QVariant(1e21) << "1e+21";
    QTest::newRow("-1e21") << QVariant(-1e21) << "-1e+21";
    QTest::newRow("1.5e300") << QVariant(1.5e300) << "1.5e+300";
    QTest::newRow("1e-6") << QVariant(1e-6) << "0.000001";
    QTest::newRow("1.234e-6") << QVariant(1.234e-6) << "0.000001234";
    QTest::newRow("1e-7") << QVariant(1e-7) << "1e-7";
    QTest::newRow("1.5e-7") << QVariant(1.5e-7) << "1.5e-7";
    // The sign of a negative zero is lost.
    QTest::newRow("-0") << QVariant(-0.0) << "0";
    QTest::newRow("smallest") << QVariant(5e-324) << "5e-324";
    QTest::newRow("largest") << QVariant(std::numeric_limits<double>::max()) << "1.7976931348623157e+308";
    QTest::newRow("2^53") << QVariant(9007199254740992.0) << "9007199254740992";
    // JSON has no form for NaN or the infinities, so the three rows expect null.
    QTest::newRow("NaN") << QVariant(std::numeric_limits<double>::quiet_NaN()) << "null";
    QTest::newRow("infinity") << QVariant(std::numeric_limits<double>::infinity()) << "null";
    QTest::newRow("-infinity") << QVariant(-std::numeric_limits<double>::infinity()) << "null";
    QTest::newRow("int") << QVariant(-5) << "-5";
    QTest::newRow("int min") << QVariant(std::numeric_limits<int>::min()) << "-2147483648";
    // The kinds below are written inside lists only.
    QTest::newRow("uint max") << QVariant(4294967295u) << "4294967295";
    // The integer is written by way of a double: 2^53 + 1 has none of its own and goes to the even
    // neighbour, 2^53.
    QTest::newRow("longlong past 2^53") << QVariant(Q_INT64_C(9007199254740993)) << "9007199254740992";
    // 2^63 - 1 rounds up to 2^63, which is 9223372036854775808; 9223372036854776000 is its
    // shortest form with zeros filled in.
    QTest::newRow("longlong max") << QVariant(std::numeric_limits<qlonglong>::max()) << "9223372036854776000";
    QTest::newRow("float") << QVariant(0.5f) << "0.5";
}

void TestJson::encodeNumbers()
{
    QFETCH(QVariant, value);
    QFETCH(QString, expected);

    QCOMPARE(compact({ { "l", QVariantList{ value } } }), "{\"l\":[" + expected + "]}");
    // Directly in a map only these two number types are written. A uint, a longlong or a float
    // would leave out the whole member, so those rows are checked in the list alone.
    if (value.userType() == QMetaType::Double || value.userType() == QMetaType::Int) {
        QCOMPARE(compact({ { "v", value } }), "{\"v\":" + expected + "}");
    }
}

void TestJson::encodeStrings_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    // Halves of a surrogate pair are built from QChar because a UTF-8 literal cannot hold one
    // alone.
    const QChar high(0xd800);
    const QChar low(0xdc00);

    QTest::newRow("plain") << "abc" << R"("abc")";
    QTest::newRow("empty") << "" << R"("")";
    QTest::newRow("quote and backslash") << R"(a"b\c)" << R"("a\"b\\c")";
    QTest::newRow("named controls") << "\b\f\n\r\t" << R"("\b\f\n\r\t")";
    QTest::newRow("other controls") << QString(QChar(0)) + "\x01\x1f" << R"("\u0000\u0001\u001f")";
    // The slash, the delete character and the signs special to HTML need no escape.
    QTest::newRow("kept as is") << "/\x7f <&>'" << "\"/\x7f <&>'\"";
    QTest::newRow("non-ASCII") << QString::fromUtf8("caf\u00e9 \u65e5\u672c \u2028")
                               << QString::fromUtf8("\"caf\u00e9 \u65e5\u672c \u2028\"");
    QTest::newRow("surrogate pair") << QString::fromUtf8("\U0001F600") << QString::fromUtf8("\"\U0001F600\"");
    // A half without its partner has no UTF-8 form, so it is escaped, while a complete pair stays
    // as it is.
    QTest::newRow("lone high at end") << "a" + QString(high) << R"("a\ud800")";
    QTest::newRow("lone low") << QString(low) + "b" << R"("\udc00b")";
    QTest::newRow("pair reversed") << QString(low) + QString(high) << R"("\udc00\ud800")";
    // The first high half is followed by another high one, so it stands alone and is escaped; the
    // second finds its low half and is kept.
    QTest::newRow("high before a pair") << QString(high) + QString::fromUtf8("\U0001F600")
                                        << QString::fromUtf8("\"\\ud800\U0001F600\"");
}

void TestJson::encodeStrings()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);

    // The same text goes through as a member's value, as a key and as a list element, since each
    // of the three must be quoted and escaped alike.
    QCOMPARE(compact({ { "s", text } }), "{\"s\":" + expected + "}");
    QCOMPARE(compact({ { text, 1 } }), "{" + expected + ":1}");
    QCOMPARE(compact({ { "l", QVariantList{ text } } }), "{\"l\":[" + expected + "]}");
}

void TestJson::encodeKeyOrder()
{
    const QVariantMap map{ { "b", 1 }, { "a", 2 }, { "B", 3 }, { "_", 4 } };
    // Keys follow their character codes, not the order of insertion: B is 0x42, _ is 0x5f, a is
    // 0x61 and b is 0x62.
    QCOMPARE(compact(map), QStringLiteral(R"({"B":3,"_":4,"a":2,"b":1})"));
}

void TestJson::encodeValueKinds()
{
    // Map members keep String, Int, Double, Map and List values only; below a
    // list every value is written, kinds without a JSON form as null.
    const QVariantMap map{
        { "str", "s" },
        { "int", 1 },
        { "dbl", 0.5 },
        { "bool", true },
        { "uint", 1u },
        { "ll", Q_INT64_C(1) },
        { "invalid", QVariant() },
        { "point", QPointF(1, 2) },
        { "strlist", QStringList{ "x" } },
        { "map", QVariantMap{ { "bool", false }, { "k", "v" } } },
        { "list", QVariantList{ true, 2u, QVariant(), QPointF(1, 2), QStringList{ "a" },
                                QVariantMap{ { "b", true }, { "n", QVariant() } } } },
    };
    // The same kind fares differently by place: the string list vanishes as a member but becomes
    // ["a"] in the list. The map under "map" loses its bool, while the one inside the list keeps
    // it and writes its invalid value as null.
    QCOMPARE(compact(map),
             QStringLiteral(R"({"dbl":0.5,"int":1,"list":[true,2,null,null,["a"],{"b":true,"n":null}],)"
                            R"("map":{"k":"v"},"str":"s"})"));
}

void TestJson::encodeLayout_data()
{
    QTest::addColumn<QVariantMap>("map");
    QTest::addColumn<QString>("compactText");
    QTest::addColumn<QString>("prettyText");

    QTest::newRow("empty") << QVariantMap() << "{}" << "{}";
    // Empty containers stay closed on one line in the pretty layout too.
    QTest::newRow("empty containers")
        << QVariantMap{ { "a", QVariantMap() }, { "b", QVariantList() } }
        << R"({"a":{},"b":[]})"
        << "{\n\t\"a\": {},\n\t\"b\": []\n}";
    // Each level adds one tab, a colon is followed by one space, and no line break follows the
    // last brace.
    QTest::newRow("nested")
        << QVariantMap{ { "l", QVariantList{ 1, QVariantList{ 2, "x" }, QVariantMap{ { "k", "v" } } } },
                        { "m", QVariantMap{ { "n", QVariantMap{ { "d", 0.5 } } } } } }
        << R"({"l":[1,[2,"x"],{"k":"v"}],"m":{"n":{"d":0.5}}})"
        << "{\n"
           "\t\"l\": [\n"
           "\t\t1,\n"
           "\t\t[\n"
           "\t\t\t2,\n"
           "\t\t\t\"x\"\n"
           "\t\t],\n"
           "\t\t{\n"
           "\t\t\t\"k\": \"v\"\n"
           "\t\t}\n"
           "\t],\n"
           "\t\"m\": {\n"
           "\t\t\"n\": {\n"
           "\t\t\t\"d\": 0.5\n"
           "\t\t}\n"
           "\t}\n"
           "}";
    // With all its members left out, a map is written like an empty one, without a stray line
    // break or comma.
    QTest::newRow("only left-out members") << QVariantMap{ { "b", true }, { "u", 1u } } << "{}" << "{}";
    // The nested map keeps its key even though nothing in it is written.
    QTest::newRow("nested map of left-out members")
        << QVariantMap{ { "m", QVariantMap{ { "b", true } } }, { "z", 1 } }
        << R"({"m":{},"z":1})"
        << "{\n\t\"m\": {},\n\t\"z\": 1\n}";
}

void TestJson::encodeLayout()
{
    QFETCH(QVariantMap, map);
    QFETCH(QString, compactText);
    QFETCH(QString, prettyText);

    QCOMPARE(compact(map), compactText);
    QCOMPARE(pretty(map), prettyText);
}

void TestJson::roundTrip()
{
    // The text must already be in the encoder's own form to come back equal: keys sorted, no
    // spaces, 1e+25 with its plus sign. The booleans and the null stand in a list, because as
    // members of a map they would be left out.
    const QString text = QString::fromUtf8(
        R"({"a":[1,2.5,-0.001,1e+25,"x\"\n\u0001",true,false,null,{},[]],"b":{"c":"日本"},"d":123456789012})");
    QCOMPARE(compact(Json::decode(text)), text);

    // The other direction uses only kinds that both sides keep, with numbers as doubles, the type
    // decoding gives. Both layouts must lead back to the same map.
    const QVariantMap map{ { "x", 0.1 }, { "y", QVariantList{ 1e-300, -7.0, "s" } },
                           { "z", QVariantMap{ { "w", 3e21 }, { "e", QString::fromUtf8("\U0001F600\t") } } } };
    QCOMPARE(Json::decode(compact(map)), map);
    QCOMPARE(Json::decode(pretty(map)), map);
}

void TestJson::fromFile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("valid");

    QTest::newRow("UTF-8") << QByteArray(u8"{\"a\":\"caf\u00e9 \u65e5\u672c\",\"n\":[1]}") << true;
    QTest::newRow("byte-order mark and CRLF")
        << QByteArray(u8"\xEF\xBB\xBF{\r\n\t\"a\": \"caf\u00e9 \u65e5\u672c\",\r\n\t\"n\": [\r\n\t\t1\r\n\t]\r\n}\r\n")
        << true;
    // The byte \xff makes the whole file fail, though its JSON structure is intact.
    QTest::newRow("invalid UTF-8") << QByteArray("{\"a\":\"caf\xff\",\"n\":[1]}") << false;
    QTest::newRow("empty file") << QByteArray() << false;
}

void TestJson::fromFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, valid);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("data.json");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
    // Closed before the read, so that the bytes have left the QFile's buffer.
    file.close();

    const QVariantMap map = Json::fromFile(path);
    if (valid) {
        // Both valid rows hold this one value; the mark, the line ends and the indentation must
        // leave no trace in it.
        const QVariantMap expected{ { "a", QString::fromUtf8("caf\u00e9 \u65e5\u672c") },
                                    { "n", QVariantList{ 1.0 } } };
        QCOMPARE(map, expected);
        QVERIFY(Json::lastError().isEmpty());
    } else {
        QVERIFY(map.isEmpty());
        QVERIFY(!Json::lastError().isEmpty());
    }
}

void TestJson::fromFileMissing()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("missing.json");
    // Opened only to learn the system's text for the failure, which the printed line must repeat
    // whatever the platform or language.
    QFile probe(path);
    QVERIFY(!probe.open(QIODevice::ReadOnly));

    // The old entry shows that the map was really replaced by an empty one.
    QVariantMap map{ { "stale", 1 } };
    // The failure is reported twice, as a line on stderr and through lastError(); the line is
    // captured here so that it can be compared in full.
    const QByteArray printed = TestSupport::captureStderr([&] { map = Json::fromFile(path); });

    QVERIFY(map.isEmpty());
    QCOMPARE(QString::fromLocal8Bit(printed),
             "Error: Cannot read file-" + path + ": " + probe.errorString() + "\n");
    QVERIFY(!Json::lastError().isEmpty());
}

// A pipe, a device or a file over the size a JSON file may have is refused
// before anything is read from it, with a line that names it and says why.
void TestJson::fromFileRefusesSpecialFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("pipe") << "pipe" << "not a regular file";
    QTest::newRow("link to /dev/zero") << "zero" << "not a regular file";
    QTest::newRow("folder") << "folder" << "not a regular file";
    QTest::newRow("sparse file over the limit") << "sparse" << "the file is larger than 256 MB";
}

void TestJson::fromFileRefusesSpecialFiles()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("data.json");
    // Declared after the folder, so the guard is destroyed first and the pipe's path still exists
    // until then.
    QScopedPointer<FifoGuard> pipe;
    if (kind == "pipe") {
        pipe.reset(new FifoGuard(path));
        QVERIFY(pipe->isMade());
    } else if (kind == "zero") {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    } else if (kind == "folder") {
        // Makes a folder at the very path where the file is expected.
        QVERIFY(QDir().mkpath(path));
    } else {
        QFile sparse(path);
        QVERIFY(sparse.open(QIODevice::WriteOnly));
        QVERIFY(sparse.write("{}") == 2);
        // One byte over the limit: 256 * 1048576 + 1 = 268435457. Growing the file by resize()
        // writes no data, so on file systems with sparse files it takes hardly any space.
        QVERIFY(sparse.resize((qint64(256) << 20) + 1));
    }

    QVariantMap map{ { "stale", 1 } };
    const QByteArray printed = TestSupport::captureStderr([&] { map = Json::fromFile(path); });
    // Only the pipe row has a guard to ask; the other rows are judged by the message alone.
    if (pipe)
        QVERIFY2(!pipe->readerRead(), "the pipe was read");
    QVERIFY(map.isEmpty());
    // Only the start is compared, since the text may go on after the reason. The output is cut to
    // 200 bytes to keep a failure readable.
    QVERIFY2(QString::fromLocal8Bit(printed).startsWith("Error: Cannot read file-" + path + ": " + reason),
             printed.left(200).constData());
    QVERIFY(Json::lastError().contains(reason));
}

QTEST_MAIN(TestJson)
#include "tst_json.moc"
