/*
 * Qt Test cases that save and load the keyed lines of a ValueLineHolder as XML and as JSON. The
 * writing tests fill a holder through put() and putTags() and compare its output with exact text
 * or maps. The reading tests feed good and damaged input to a holder and compare the text that
 * describe() and curves() make of it, while holderFault() has to come back empty. Each test runs
 * between init() and cleanup(), which set and clear the window and document pointers shared with
 * the application code. KelvaneSettings::prettifyXML is shared too and is changed by the writing
 * helpers.
 */
#include <QtTest>

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cmath>
#include <limits>

#include "app/kelvanewindow.h"
#include "canvas/editorcontext.h"
#include "document/json.h"
#include "model/kelvanesettings.h"
#include "variables/tagmanager.h"
#include "variables/valinfocollection.h"
#include "variables/valuelineholder.h"
#include "variablestestdata.h"

using VariablesTestData::describe;
using VariablesTestData::holderFault;

namespace {

// The animation length passed with each key and each load. Times from 0 to 1000 count as inside,
// both ends included: the "times outside the animation" row keeps a key at 1000 and loses those at
// -5 and 1001.
const int LENGTH = 1000;

enum Format { XmlPretty, XmlCompact, JsonText };

// Definitions whose uids are their positions, as after reading a project.
ValInfoCollection stringIntFloat()
{
    // As uid and position agree here, def="1" in a file and LineId(VAR_INT, 1) mean the same line.
    // A mix-up of the two would go unseen with these definitions, so writesValuesAndIndexes() uses
    // others.
    ValInfoCollection definitions;
    definitions.addValInfoWithoutUndo(QStringLiteral("mood"), QString(), VAR_STRING, 0);
    definitions.addValInfoWithoutUndo(QStringLiteral("hp"), 10, VAR_INT, 1);
    definitions.addValInfoWithoutUndo(QStringLiteral("speed"), 1.5, VAR_FLOAT, 2);
    return definitions;
}

// Takes the key by value, so setting the time changes only this copy. The time has to be set
// before setKey(), which gets the address of the local copy; that pointer is dead once put()
// returns.
template <typename K>
void put(ValueLineHolder& holder, VarType type, int id, int time, K key)
{
    key.setTime(time, &holder);
    holder.setKey(LineId(type, id), &key, LENGTH);
}

// Expects tag uids, not positions in the tag list. An empty list still makes a key, one that sets
// no tags from its time on, which is different from having no key there.
void putTags(ValueLineHolder& holder, int time, const QVector<int>& uids)
{
    TagKey key;
    key.setTime(time, &holder);
    key.setTagState(uids, &holder);
    holder.setKey(LineId(holder.tagLine), &key, LENGTH);
}

IntKey intKey(int value, const TweenInfo& curve = TweenInfo())
{
    IntKey key(value);
    key.setCurve(curve);
    return key;
}

// A key left with the default TweenInfo is written without any curve attribute, as the key at time
// 200 in writesValuesAndIndexes() shows.
FloatKey floatKey(double value, const TweenInfo& curve = TweenInfo())
{
    FloatKey key(value);
    key.setCurve(curve);
    return key;
}

// The curves of the int and float keys, line by line.
QStringList curves(const ValueLineHolder& holder)
{
    QStringList found;
    for (int i = 0; i < holder.valLineCount(false, false); ++i) {
        const ValLine* line = holder.line(i, false, false);
        if (line->varType() != VAR_INT && line->varType() != VAR_FLOAT)
            continue;
        for (int k = 0; k < line->keyCount(); ++k) {
            // The cast holds only because the type check above lets nothing but int and float
            // lines through.
            const TweenInfo& curve = static_cast<const TweenableKey*>(line->valKey(k))->curve();
            // QString::number() keeps six significant digits, so one third shows as 0.333333 and
            // smaller differences between two curves are not noticed.
            QStringList values;
            for (int c = 0; c < curve.cCount(); ++c)
                values << QString::number(curve.cAt(c));
            found << QStringLiteral("%1@%2 %3(%4)")
                         .arg(line->id())
                         .arg(line->valKey(k)->time())
                         .arg(curve.curveTypeName(), values.join(','));
        }
    }
    return found;
}

// The meta part of holder between two siblings, written with or without indentation.
QString writeXml(const ValueLineHolder& holder, const ValInfoCollection& definitions, bool pretty)
{
    // Sets the shared setting as well as the writer's own formatting, so both agree on
    // indentation. The elements "before" and "after" give readXml() neighbours to pass and to stop
    // on. The setting stays changed until cleanup().
    KelvaneSettings::prettifyXML = pretty;
    QString text;
    QXmlStreamWriter writer(&text);
    writer.setAutoFormatting(KelvaneSettings::prettifyXML);
    writer.writeStartElement(QStringLiteral("root"));
    writer.writeEmptyElement(QStringLiteral("before"));
    holder.writeToStream(&writer, &definitions);
    writer.writeEmptyElement(QStringLiteral("after"));
    writer.writeEndElement();
    return text;
}

// Reads the first "meta" below the root; after reads the name of the element the reader is left on.
void readXml(const QString& text, ValueLineHolder& holder, const ValInfoCollection& definitions,
             const QMap<int, int>& tagMap, QString* after = nullptr, bool looping = false)
{
    // Hands the reader over standing on the start tag of "meta". If there is none, the loop ends
    // at the end of the text and the loader gets a finished reader.
    QXmlStreamReader reader(text);
    while (!reader.atEnd() && !(reader.isStartElement() && reader.name() == QLatin1String("meta")))
        reader.readNext();
    holder.loadFromStream(&reader, definitions, looping, LENGTH, tagMap);
    // Indentation aside, the reader must stand on the next sibling.
    while (reader.isWhitespace())
        reader.readNext();
    // Filled before the error check, so the caller has it in either case. When the reader is not
    // on a start tag, the token's name is stored, which makes a wrong stop readable in the failure
    // message.
    if (after)
        *after = reader.isStartElement() ? reader.name().toString() : reader.tokenString();
    // A failing QVERIFY2 leaves only this helper. The test is marked as failed, but the caller
    // runs on to its next line.
    QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
}

// Writes without a root element and without auto formatting, so the result is the bare "meta"
// element, or an empty string when the holder writes nothing.
QString compactMeta(const ValueLineHolder& holder, const ValInfoCollection& definitions)
{
    KelvaneSettings::prettifyXML = false;
    QString text;
    QXmlStreamWriter writer(&text);
    holder.writeToStream(&writer, &definitions);
    return text;
}

// Wraps the items in one QVariant, so a list inside a list stays a single nested entry.
QVariant list(std::initializer_list<QVariant> items)
{
    return QVariant(QList<QVariant>(items));
}

// The entries end up sorted by name, so the order in which a test lists them does not matter when
// maps are compared. A name given twice would keep its last value.
QVariant map(std::initializer_list<std::pair<QString, QVariant> > items)
{
    QMap<QString, QVariant> result;
    for (const auto& item : items)
        result.insert(item.first, item.second);
    return result;
}

}

// Lets Format be used as a test data column and in QFETCH. The macro has to stand outside any
// namespace, hence its place after the unnamed one.
Q_DECLARE_METATYPE(Format)

class TestMetaFormat : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test and each data row, so tags added in one row are gone in
    // the next. The holder's write calls take no tag manager, yet they write tag positions, so the
    // shared pointers have to be set before a test writes tag keys.
    void init()
    {
        window = new KelvaneWindow();
        document = new KelxData();
        EditorContext::mainWindow = window;
        KelvaneWindow::kelx = document;
    }

    void cleanup()
    {
        // The shared pointers are cleared before the objects go, so nothing can reach a deleted
        // window or document through them. The setting is put back because writeXml() and
        // compactMeta() change it.
        EditorContext::mainWindow = nullptr;
        KelvaneWindow::kelx = nullptr;
        KelvaneSettings::prettifyXML = true;
        delete document;
        delete window;
    }

    // "looping" goes to the loaders only; the write calls have no such argument. The looping row
    // expects the same keys as the others, the one at time 1000 included.
    void roundTrip_data()
    {
        QTest::addColumn<Format>("format");
        QTest::addColumn<bool>("looping");
        QTest::newRow("xml indented") << XmlPretty << false;
        QTest::newRow("xml not indented") << XmlCompact << false;
        QTest::newRow("xml not indented, looping") << XmlCompact << true;
        QTest::newRow("json") << JsonText << false;
    }

    // Writes a filled holder, reads the output into a fresh one and expects both to describe
    // alike. The keys are picked from the edges: markup characters, the smallest int, a very small
    // float, each curve form in use and an empty tag list.
    void roundTrip()
    {
        QFETCH(Format, format);
        QFETCH(bool, looping);
        TagManager* tags = document->tagManager();
        for (const char* name : {"a", "b", "c"})
            tags->addTag(QString::fromLatin1(name), nullptr);
        const int a = tags->tag(0).uid();
        const int b = tags->tag(1).uid();
        const int c = tags->tag(2).uid();

        const ValInfoCollection definitions = stringIntFloat();
        ValueLineHolder holder;
        holder.setValsToCollection(definitions);
        put(holder, VAR_STRING, 0, 0, StringKey(QStringLiteral("calm")));
        put(holder, VAR_STRING, 0, 500, StringKey(QStringLiteral("<angry & \"loud\">")));
        put(holder, VAR_INT, 1, 0, intKey(3, TweenInfo(0.4)));
        put(holder, VAR_INT, 1, 250, intKey(-7));
        // The smallest int at the last allowed time, so both value and time sit on their limits.
        put(holder, VAR_INT, 1, 1000, intKey(std::numeric_limits<int>::min()));
        put(holder, VAR_FLOAT, 2, 100, floatKey(0.25, TweenInfo::createBezier(0.25, 0.1, 0.75, 0.9)));
        // Fixed notation with six decimals would turn 1e-7 into 0, so this key fails if the writer
        // loses small numbers.
        put(holder, VAR_FLOAT, 2, 300, floatKey(1e-7, TweenInfo::instantInfo()));
        put(holder, VAR_FLOAT, 2, 999, floatKey(-123456.789));
        // The tags are given as c before a, against their order in the tag list, to show that a
        // key keeps its own order.
        putTags(holder, 0, {c, a});
        putTags(holder, 300, {});
        putTags(holder, 700, {b});
        // Checks the source first, so that a later mismatch points at writing or reading and not
        // at the setup.
        QVERIFY(holderFault(holder).isEmpty());

        // The ids of the file are the positions in the tag list.
        const QMap<int, int> tagMap{{0, a}, {1, b}, {2, c}};
        // This holder gets no setValsToCollection() call: the loaders build its lines from the
        // definitions they are given.
        ValueLineHolder read;
        if (format == JsonText) {
            QMap<QString, QVariant> animation;
            holder.writeToJson(&animation, &definitions);
            // Goes through real JSON text instead of reusing the map, so the loader sees the value
            // types the codec yields, such as doubles for ints.
            const QMap<QString, QVariant> decoded = Json::decode(Json::encode(animation));
            read.loadFromJson(decoded.value(QStringLiteral("meta")).toMap(), definitions, looping, LENGTH, tagMap);
        } else {
            QString after;
            readXml(writeXml(holder, definitions, format == XmlPretty), read, definitions, tagMap, &after, looping);
            QCOMPARE(after, QStringLiteral("after"));
        }
        QCOMPARE(describe(read), describe(holder));
        QCOMPARE(curves(read), curves(holder));
        QCOMPARE(holderFault(read), QString());
    }

    // Pins the exact output. Of the uids 7 to 10 only 9 and 10 have keys, so two lines are
    // written: "id" counts the written lines as 0 and 1, while "def" gives the positions 2 and 3.
    // The NaN float is written as 0.
    void writesValuesAndIndexes()
    {
        TagManager* tags = document->tagManager();
        tags->addTag(QStringLiteral("kept"), nullptr);
        tags->addTag(QStringLiteral("gone"), nullptr);
        const int kept = tags->tag(0).uid();
        const int gone = tags->tag(1).uid();
        // The uid stays in the variable and is still put into a key below. As it no longer has a
        // position in the tag list, it is written as -1, while the tag that remains is written as
        // 0.
        tags->removeTag(gone, nullptr);

        // "def" is the definition's position, not its uid.
        ValInfoCollection definitions;
        definitions.addValInfoWithoutUndo(QStringLiteral("s0"), QString(), VAR_STRING, 7);
        definitions.addValInfoWithoutUndo(QStringLiteral("s1"), QString(), VAR_STRING, 8);
        definitions.addValInfoWithoutUndo(QStringLiteral("s2"), QString(), VAR_STRING, 9);
        definitions.addValInfoWithoutUndo(QStringLiteral("f"), 0.0, VAR_FLOAT, 10);
        ValueLineHolder holder;
        holder.setValsToCollection(definitions);
        put(holder, VAR_STRING, 9, 40, StringKey(QStringLiteral("go")));
        put(holder, VAR_FLOAT, 10, 100, floatKey(0.25, TweenInfo(0.5)));
        put(holder, VAR_FLOAT, 10, 200, floatKey(std::nan("")));
        putTags(holder, 0, {kept, gone});
        putTags(holder, 50, {});

        QCOMPARE(compactMeta(holder, definitions),
                 QStringLiteral("<meta>"
                                "<varline id=\"0\" def=\"2\"><key id=\"0\" time=\"40\" val=\"go\"/></varline>"
                                "<varline id=\"1\" def=\"3\">"
                                "<key id=\"0\" time=\"100\" curve_type=\"quadratic\" c1=\"0.5\" val=\"0.25\"/>"
                                "<key id=\"1\" time=\"200\" val=\"0\"/></varline>"
                                "<tagline><key id=\"0\" time=\"0\">"
                                "<tag id=\"0\" t=\"0\"/><tag id=\"1\" t=\"-1\"/></key>"
                                "<key id=\"1\" time=\"50\"/></tagline>"
                                "</meta>"));

        // The entry already in the map has to survive, since writeToJson() adds "meta" to an
        // animation that holds other data.
        QMap<QString, QVariant> animation{{QStringLiteral("name"), QStringLiteral("walk")}};
        holder.writeToJson(&animation, &definitions);
        // Differs from the XML in one place: a key without tags has an empty "tag" list here,
        // where the XML element simply has no children.
        const QVariant expected = map(
            {{"valline",
              list({map({{"id", 0}, {"def", 2}, {"key", list({map({{"id", 0}, {"time", 40}, {"val", "go"}})})}}),
                    map({{"id", 1},
                         {"def", 3},
                         {"key", list({map({{"id", 0}, {"time", 100}, {"curve_type", "quadratic"}, {"c1", 0.5},
                                            {"val", 0.25}}),
                                       map({{"id", 1}, {"time", 200}, {"val", 0.0}})})}})})},
             {"tagline",
              map({{"key", list({map({{"id", 0},
                                      {"time", 0},
                                      {"tag", list({map({{"id", 0}, {"t", 0}}), map({{"id", 1}, {"t", -1}})})}}),
                                 map({{"id", 1}, {"time", 50}, {"tag", list({})}})})}})}});
        QCOMPARE(animation.value(QStringLiteral("meta")), expected);
        QCOMPARE(animation.value(QStringLiteral("name")).toString(), QStringLiteral("walk"));
    }

    void writesNothingWithoutKeys()
    {
        const ValInfoCollection definitions = stringIntFloat();
        ValueLineHolder holder;
        holder.setValsToCollection(definitions);
        QCOMPARE(compactMeta(holder, definitions), QString());
        QMap<QString, QVariant> animation;
        holder.writeToJson(&animation, &definitions);
        QVERIFY(animation.isEmpty());
        // There is nothing to compare after a null target; the call passes by returning.
        holder.writeToJson(nullptr, &definitions);

        // Keys only on the tag line: a tagline and, in JSON, no valline.
        putTags(holder, 10, {});
        QCOMPARE(compactMeta(holder, definitions),
                 QStringLiteral("<meta><tagline><key id=\"0\" time=\"10\"/></tagline></meta>"));
        holder.writeToJson(&animation, &definitions);
        const QMap<QString, QVariant> meta = animation.value(QStringLiteral("meta")).toMap();
        QCOMPARE(meta.keys(), QStringList({"tagline"}));
    }

    // Each line is described as type/id followed by time=value. The cluster line lists which lines
    // have a key at a time, so "5=[4/1]" goes with "4/1: 5=2". A key that was dropped must be
    // missing from both.
    void readsXmlDefensively_data()
    {
        QTest::addColumn<QString>("meta");
        QTest::addColumn<QString>("expected");

        // Lines: cluster, string 0, int 1, float 2, tags. The tag map sends 0 to 500 and 1 to 600.
        QTest::newRow("def names no line") << "<varline def=\"5\"><key time=\"10\" val=\"x\"/></varline>"
                                          << "2/-32000:  | 3/0:  | 4/1:  | 5/2:  | 6/-32000: ";
        // With three definitions the valid positions are 0 to 2. Like 5 above, -1 drops the whole
        // line and is not bent to the nearest position.
        QTest::newRow("def -1") << "<varline def=\"-1\"><key time=\"10\" val=\"x\"/></varline>"
                                << "2/-32000:  | 3/0:  | 4/1:  | 5/2:  | 6/-32000: ";
        QTest::newRow("missing def and time read 0")
            << "<varline><key val=\"x\"/></varline>"
            << "2/-32000: 0=[3/0] | 3/0: 0=x | 4/1:  | 5/2:  | 6/-32000: ";
        QTest::newRow("later key at one time wins")
            << "<varline def=\"1\"><key time=\"5\" val=\"1\"/><key time=\"5\" val=\"2\"/></varline>"
            << "2/-32000: 5=[4/1] | 3/0:  | 4/1: 5=2 | 5/2:  | 6/-32000: ";
        // Keys out of range are dropped, not moved to the edge; clamping would have left a key at
        // 0.
        QTest::newRow("times outside the animation")
            << "<varline def=\"0\"><key time=\"-5\" val=\"a\"/><key time=\"1001\" val=\"b\"/>"
               "<key time=\"1000\" val=\"c\"/></varline>"
            << "2/-32000: 1000=[3/0] | 3/0: 1000=c | 4/1:  | 5/2:  | 6/-32000: ";
        // A bad value costs the value but not the key. For ints, 12.5 is not cut to 12 and
        // 99999999999 does not wrap; both read 0. For floats, nan, inf and -1e999, which is too
        // large for a double, read 0 as well.
        QTest::newRow("numbers that are none")
            << "<varline def=\"1\"><key time=\"1\" val=\"abc\"/><key time=\"2\" val=\"12.5\"/>"
               "<key time=\"3\" val=\"99999999999\"/><key time=\"4\" val=\"-42\"/></varline>"
               "<varline def=\"2\"><key time=\"1\" val=\"nan\"/><key time=\"2\" val=\"inf\"/>"
               "<key time=\"3\" val=\"-1e999\"/><key time=\"4\" val=\"x\"/><key time=\"5\" val=\"2.5\"/></varline>"
            << "2/-32000: 1=[4/1,5/2] 2=[4/1,5/2] 3=[4/1,5/2] 4=[4/1,5/2] 5=[5/2] | 3/0:  "
               "| 4/1: 1=0 2=0 3=0 4=-42 | 5/2: 1=0 2=0 3=0 4=0 5=2.5 | 6/-32000: ";
        // Of the ids -1, 1, 7, 1 and 0, the first and the 7 have no entry in the map and the
        // second 1 is a repeat, which leaves {600,500} in file order. The key at 9 loses its only
        // tag but stays as an empty key.
        QTest::newRow("tags: deleted, unmapped and repeated")
            << "<tagline><key time=\"0\"><tag t=\"-1\"/><tag t=\"1\"/><tag t=\"7\"/><tag t=\"1\"/><tag t=\"0\"/>"
               "</key><key time=\"9\"><tag t=\"-1\"/></key></tagline>"
            << "2/-32000: 0=[6/-32000] 9=[6/-32000] | 3/0:  | 4/1:  | 5/2:  | 6/-32000: 0={600,500} 9={}";
        // With no whitespace between elements, a loader that steps one token too far swallows the
        // next sibling. The last varline also shows that lines after the tagline are still read.
        QTest::newRow("siblings without whitespace")
            << "<varline def=\"0\"><key time=\"1\" val=\"a\"/></varline><varline def=\"1\"><key time=\"2\" val=\"3\"/>"
               "</varline><tagline><key time=\"3\"><tag t=\"0\"/></key><key time=\"4\"><tag t=\"1\"/></key></tagline>"
               "<varline def=\"2\"><key time=\"5\" val=\"0.5\"/></varline>"
            << "2/-32000: 1=[3/0] 2=[4/1] 3=[6/-32000] 4=[6/-32000] 5=[5/2] | 3/0: 1=a | 4/1: 2=3 "
               "| 5/2: 5=0.5 | 6/-32000: 3={500} 4={600}";
        // Unknown elements are entered, not skipped, so the keys inside x and y are found. The end
        // of the inner meta must not end the reading.
        QTest::newRow("unknown elements, a nested meta among them")
            << "<x><meta/><varline def=\"0\"><key time=\"1\" val=\"a\"/></varline></x>"
               "<varline def=\"1\"><y><key time=\"2\" val=\"4\"/></y></varline>"
            << "2/-32000: 1=[3/0] 2=[4/1] | 3/0: 1=a | 4/1: 2=4 | 5/2:  | 6/-32000: ";
    }

    void readsXmlDefensively()
    {
        QFETCH(QString, meta);
        QFETCH(QString, expected);
        const QString text = QStringLiteral("<root><meta>") + meta + QStringLiteral("</meta><after/></root>");
        ValueLineHolder holder;
        QString after;
        readXml(text, holder, stringIntFloat(), {{0, 500}, {1, 600}}, &after);
        QCOMPARE(describe(holder), expected);
        QCOMPARE(holderFault(holder), QString());
        QCOMPARE(after, QStringLiteral("after"));
    }

    // Loading merges into what is there. The key at 5 on the string line is replaced and one at 9
    // is added, while the int key at 7 and the tag key at 5 stay, since the input has no key for
    // that line and time.
    void readsIntoKeyedHolder()
    {
        const ValInfoCollection definitions = stringIntFloat();
        ValueLineHolder holder;
        holder.setValsToCollection(definitions);
        put(holder, VAR_STRING, 0, 5, StringKey(QStringLiteral("old")));
        put(holder, VAR_INT, 1, 7, intKey(1));
        putTags(holder, 5, {42});
        readXml(QStringLiteral("<meta><varline def=\"0\"><key time=\"5\" val=\"new\"/><key time=\"9\" val=\"b\"/>"
                               "</varline><tagline><key time=\"7\"><tag t=\"0\"/></key></tagline></meta>"),
                holder, definitions, {{0, 500}});
        QCOMPARE(describe(holder), QStringLiteral("2/-32000: 5=[3/0,6/-32000] 7=[4/1,6/-32000] 9=[3/0] "
                                                  "| 3/0: 5=new 9=b | 4/1: 7=1 | 5/2:  | 6/-32000: 5={42} 7={500}"));
        QCOMPARE(holderFault(holder), QString());
    }

    void readsCurvesDefensively_data()
    {
        QTest::addColumn<QString>("attributes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("none") << "" << "1@1 linear()";
        QTest::newRow("quadratic") << "curve_type=\"quadratic\" c1=\"0.75\"" << "1@1 quadratic(0.75)";
        // The missing c1 falls back to its default of one third, while the c2 that is given is
        // kept.
        QTest::newRow("control value missing") << "curve_type=\"cubic\" c2=\"0.9\"" << "1@1 cubic(0.333333,0.9)";
        QTest::newRow("control values not finite")
            << "curve_type=\"quadratic\" c1=\"nan\"" << "1@1 quadratic(0.5)";
        // 1e300 is finite, so it is limited to 3, where the nan above is replaced by the default
        // 0.5.
        QTest::newRow("control value clamped") << "curve_type=\"quadratic\" c1=\"1e300\"" << "1@1 quadratic(3)";
        QTest::newRow("unknown type") << "curve_type=\"wobbly\" c1=\"0.2\"" << "1@1 linear()";
    }

    void readsCurvesDefensively()
    {
        QFETCH(QString, attributes);
        QFETCH(QString, expected);
        const QString text =
            QStringLiteral("<meta><varline def=\"1\"><key time=\"1\" %1 val=\"5\"/></varline></meta>").arg(attributes);
        ValueLineHolder holder;
        readXml(text, holder, stringIntFloat(), {});
        // Exactly one entry is expected, so a key dropped because of its curve would fail here
        // too.
        QCOMPARE(curves(holder), QStringList({expected}));
    }

    void readsJsonDefensively()
    {
        // As the JSON codec gives them, and worse: numbers as doubles or text, NaN, wrong kinds.
        const QVariant meta = map(
            {{"valline",
              list({map({{"def", "1"},
                         {"key", list({map({{"time", 1.0}, {"val", 4.0}}), map({{"time", "2"}, {"val", 1e20}}),
                                       map({{"time", 3.0}, {"val", "7"}, {"curve_type", "quadratic"}, {"c1", "0.25"}}),
                                       map({{"time", 1e12}, {"val", 1.0}})})}}),
                    map({{"def", 2.0},
                         {"key", list({map({{"time", 1.0}, {"val", std::nan("")}}),
                                       map({{"time", 2.0}, {"val", HUGE_VAL}}),
                                       map({{"time", 3.0}, {"val", -0.5}})})}}),
                    map({{"def", 9.0}, {"key", list({map({{"time", 4.0}, {"val", 1.0}})})}}), QVariant("junk")})},
             {"tagline",
              map({{"key", list({map({{"time", 0.0}, {"tag", list({map({{"t", -1.0}}), map({{"t", 1.0}}),
                                                                    map({{"t", 3.0}}), map({{"t", "0"}})})}}),
                                 map({{"time", 8.0}})})}})}});
        ValueLineHolder holder;
        holder.loadFromJson(meta.toMap(), stringIntFloat(), false, LENGTH, {{0, 500}, {1, 600}});
        QCOMPARE(describe(holder), QStringLiteral("2/-32000: 0=[6/-32000] 1=[4/1,5/2] 2=[4/1,5/2] 3=[4/1,5/2] "
                                                  "8=[6/-32000] | 3/0:  | 4/1: 1=4 2=0 3=7 | 5/2: 1=0 2=0 3=-0.5 "
                                                  "| 6/-32000: 0={600,500} 8={}"));
        // curves() goes line by line and the int line comes before the float line, so index 2 is
        // the third int key, the one at time 3.
        QCOMPARE(curves(holder).at(2), QStringLiteral("1@3 quadratic(0.25)"));
        QCOMPARE(holderFault(holder), QString());

        // Without "meta" every definition still gets its empty line.
        ValueLineHolder empty;
        empty.loadFromJson(QMap<QString, QVariant>(), stringIntFloat(), false, LENGTH, {});
        QCOMPARE(describe(empty), QStringLiteral("2/-32000:  | 3/0:  | 4/1:  | 5/2:  | 6/-32000: "));
        // A null reader must give the same result as missing data: all lines present and none with
        // keys.
        ValueLineHolder fromNull;
        fromNull.loadFromStream(nullptr, stringIntFloat(), false, LENGTH, {});
        QCOMPARE(describe(fromNull), describe(empty));
    }

private:
    // Both objects are created in init() and deleted in cleanup(), so they are valid only while a
    // test runs.
    KelvaneWindow* window = nullptr;
    KelxData* document = nullptr;
};

// Supplies main(), so this source builds into its own program. The moc output is included below
// because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(TestMetaFormat)
#include "tst_metaformat.moc"
