/*
 * Checks how a collection of variable definitions is written as XML and JSON and what comes back
 * when either is read. Definitions are added with chosen uids, written by the collection and
 * compared as text or as maps; reading goes through readXml or loadFromJson, and describe flattens
 * the result into strings that are easy to compare. The reading tests share the static counter
 * ValInfo::currentUniqueId, which they push far ahead first so that newly drawn uids can be told
 * from uids taken from the input. KelvaneSettings::prettifyXML is shared as well and is put back
 * after each test.
 */
#include <QtTest>

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cmath>

#include "document/json.h"
#include "model/kelvanesettings.h"
#include "variables/valinfocollection.h"

namespace {

// Serves as the data column of roundTrip, one row per value.
enum Format { XmlPretty, XmlCompact, JsonText };

// "name/uid/type/default" per definition; uids at or above firstFresh show as "new".
QStringList describe(const ValInfoCollection& definitions, int firstFresh = INT_MAX)
{
    QStringList found;
    for (int i = 0; i < definitions.count(); ++i) {
        const ValInfo& info = definitions.at(i);
        // A fresh uid depends on how far the static counter has run in earlier tests, so its
        // number cannot be written into an expectation. With the default INT_MAX, ordinary uids
        // are shown as numbers.
        const QString uid = info.uid() >= firstFresh ? QStringLiteral("new") : QString::number(info.uid());
        found << QStringLiteral("%1/%2/%3/%4")
                     .arg(info.name, uid, varTypeToString(info.lineType()), info.defaultVariant().toString());
    }
    return found;
}

QString compactXml(const ValInfoCollection& definitions)
{
    // No document start is written and auto formatting stays off, so the text holds exactly what
    // the collection writes, without an XML declaration or line breaks.
    QString text;
    QXmlStreamWriter writer(&text);
    definitions.writeAllVariableDefsToStream(&writer);
    return text;
}

// Reads the "var_defs" of an entity; returns the element the reader is left on.
QString readXml(const QString& text, ValInfoCollection& definitions)
{
    QXmlStreamReader reader(text);
    // Stops with the reader on the start tag of the list, which is where loadFromStream is handed
    // it. The atEnd test ends the loop when the text has no such element or cannot be parsed
    // further.
    while (!reader.atEnd() && !(reader.isStartElement() && reader.name() == QLatin1String("var_defs")))
        reader.readNext();
    definitions.loadFromStream(&reader);
    // Indented text has white space between the list and its next sibling. Skipping it lets
    // indented and compact input give the same answer. A loader that stayed on its own end tag
    // would show up here, as the result would then be a token name instead of an element name.
    while (reader.isWhitespace())
        reader.readNext();
    return reader.isStartElement() ? reader.name().toString() : reader.tokenString();
}

}

// Needed before addColumn<Format> and QFETCH can carry the enum in a QVariant. The macro
// specialises a Qt template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Format)

class TestVarDefsFormat : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this after each data row too, even when a failed QCOMPARE returned early, so
    // the compact row of roundTrip cannot leave the static setting off for later tests.
    void cleanup() { KelvaneSettings::prettifyXML = true; }

    void writesPositionsAndTypedDefaults()
    {
        ValInfoCollection definitions;
        // An empty collection leaves no trace: no empty var_defs element in the XML and no key in
        // the JSON map.
        QCOMPARE(compactXml(definitions), QString());
        QMap<QString, QVariant> entity;
        definitions.writeAllVariableDefsToJson(&entity);
        QVERIFY(entity.isEmpty());

        // The uids have gaps on purpose, so a written id that equals the position cannot be
        // mistaken for the uid: "hp" has uid 9 but is written with id 1.
        definitions.addValInfoWithoutUndo(QStringLiteral("speed"), 1.5, VAR_FLOAT, 4);
        definitions.addValInfoWithoutUndo(QStringLiteral("hp"), QStringLiteral("7"), VAR_INT, 9);
        definitions.addValInfoWithoutUndo(QStringLiteral("say \"a&b\""), QStringLiteral("<hi>"), VAR_STRING, 12);
        definitions.addValInfoWithoutUndo(QStringLiteral("big"), 1e20, VAR_FLOAT, 13);
        definitions.addValInfoWithoutUndo(QStringLiteral("small"), 1e-5, VAR_FLOAT, 14);
        definitions.addValInfoWithoutUndo(QStringLiteral("tenth"), QStringLiteral("0.1"), VAR_FLOAT, 15);
        // An invalid type has nothing to convert to, so "x1" is written unchanged. The NaN below
        // belongs to a float, and is written as 0 in both formats.
        definitions.addValInfoWithoutUndo(QStringLiteral("odd"), QStringLiteral("x1"), VAR_INVALID, 16);
        definitions.addValInfoWithoutUndo(QStringLiteral("broken"), std::nan(""), VAR_FLOAT, 17);

        QCOMPARE(compactXml(definitions),
                 QStringLiteral("<var_defs>"
                                "<i id=\"0\" name=\"speed\" type=\"float\" default=\"1.5\"/>"
                                "<i id=\"1\" name=\"hp\" type=\"int\" default=\"7\"/>"
                                "<i id=\"2\" name=\"say &quot;a&amp;b&quot;\" type=\"string\" default=\"&lt;hi&gt;\"/>"
                                "<i id=\"3\" name=\"big\" type=\"float\" default=\"1e+20\"/>"
                                "<i id=\"4\" name=\"small\" type=\"float\" default=\"1e-05\"/>"
                                "<i id=\"5\" name=\"tenth\" type=\"float\" default=\"0.1\"/>"
                                "<i id=\"6\" name=\"odd\" type=\"invalid\" default=\"x1\"/>"
                                "<i id=\"7\" name=\"broken\" type=\"float\" default=\"0\"/>"
                                "</var_defs>"));

        // A value already stored under the key is replaced by the list, not kept or merged.
        entity.insert(QStringLiteral("var_defs"), QStringLiteral("replaced"));
        definitions.writeAllVariableDefsToJson(&entity);
        const QList<QVariant> entries = entity.value(QStringLiteral("var_defs")).toList();
        QCOMPARE(entries.size(), 8);
        const QMap<QString, QVariant> hp = entries.at(1).toMap();
        // QMap returns its keys sorted, so this list is alphabetical and says nothing about the
        // order of writing.
        QCOMPARE(hp.keys(), QStringList({"default", "id", "name", "type"}));
        QCOMPARE(hp.value(QStringLiteral("id")), QVariant(1));
        // The default was given as the text "7", but the JSON entry holds the number 7, because
        // the definition is an int.
        QCOMPARE(hp.value(QStringLiteral("default")), QVariant(7));
        QCOMPARE(entries.at(0).toMap().value(QStringLiteral("default")), QVariant(1.5));
        QCOMPARE(entries.at(2).toMap().value(QStringLiteral("default")), QVariant(QStringLiteral("<hi>")));
        QCOMPARE(entries.at(6).toMap().value(QStringLiteral("default")), QVariant(QStringLiteral("x1")));
        QCOMPARE(entries.at(6).toMap().value(QStringLiteral("type")), QVariant(QStringLiteral("invalid")));
        QCOMPARE(entries.at(7).toMap().value(QStringLiteral("default")), QVariant(0.0));
    }

    void roundTrip_data()
    {
        QTest::addColumn<Format>("format");
        QTest::newRow("xml indented") << XmlPretty;
        QTest::newRow("xml not indented") << XmlCompact;
        QTest::newRow("json") << JsonText;
    }

    void roundTrip()
    {
        QFETCH(Format, format);
        ValInfoCollection definitions;
        // The uids run 40, 9, 2, 77, so neither their values nor their order can survive by
        // chance; the list order alone decides the 0 to 3 expected at the end. The last definition
        // also has an empty name and an empty default, which must not make it vanish.
        definitions.addValInfoWithoutUndo(QStringLiteral("speed"), 0.125, VAR_FLOAT, 40);
        definitions.addValInfoWithoutUndo(QStringLiteral("hp"), -3, VAR_INT, 9);
        definitions.addValInfoWithoutUndo(QStringLiteral("mood"), QStringLiteral("calm & quiet"), VAR_STRING, 2);
        definitions.addValInfoWithoutUndo(QStringLiteral(""), QString(), VAR_STRING, 77);

        ValInfoCollection read;
        if (format == JsonText) {
            QMap<QString, QVariant> entity;
            definitions.writeAllVariableDefsToJson(&entity);
            // Going through encoded text, not just the map, also covers what the JSON text does to
            // the value types.
            const QMap<QString, QVariant> decoded = Json::decode(Json::encode(entity));
            read.loadFromJson(decoded.value(QStringLiteral("var_defs")).toList());
        } else {
            // The static setting and the writer's auto formatting get the same value, so a row is
            // indented in both respects or in neither.
            KelvaneSettings::prettifyXML = format == XmlPretty;
            QString text;
            QXmlStreamWriter writer(&text);
            writer.setAutoFormatting(KelvaneSettings::prettifyXML);
            writer.writeStartElement(QStringLiteral("entity"));
            // The siblings around the list check both ends: readXml has to pass character_map to
            // find the list, and reading has to stop before it swallows animation.
            writer.writeEmptyElement(QStringLiteral("character_map"));
            definitions.writeAllVariableDefsToStream(&writer);
            writer.writeEmptyElement(QStringLiteral("animation"));
            writer.writeEndElement();
            QCOMPARE(readXml(text, read), QStringLiteral("animation"));
        }
        // The positions come back as the uids.
        QCOMPARE(describe(read), QStringList({"speed/0/float/0.125", "hp/1/int/-3", "mood/2/string/calm & quiet",
                                              "/3/string/"}));
    }

    void readsXmlDefensively_data()
    {
        QTest::addColumn<QString>("items");
        QTest::addColumn<QStringList>("expected");
        // The second "a" is dropped although its type differs, and "b" keeps id 2 instead of
        // moving up to 1. An int or float without a default reads as 0.
        QTest::newRow("repeated name dropped, its id left out")
            << "<i id=\"0\" name=\"a\" type=\"int\"/><i id=\"1\" name=\"a\" type=\"float\"/>"
               "<i id=\"2\" name=\"b\" type=\"float\"/>"
            << QStringList({"a/0/int/0", "b/2/float/0"});
        // "Int" is not "int", so the type becomes invalid and the default "5" stays as text. An
        // empty or absent type is treated the same way.
        QTest::newRow("types compared exactly")
            << "<i id=\"0\" name=\"a\" type=\"Int\" default=\"5\"/><i id=\"1\" name=\"b\" type=\"\"/>"
               "<i id=\"2\" name=\"c\"/><i id=\"3\" name=\"d\" type=\"tag\"/><i id=\"4\" name=\"e\" type=\"cluster\"/>"
            << QStringList({"a/0/invalid/5", "b/1/invalid/", "c/2/invalid/", "d/3/tag/", "e/4/cluster/"});
        QTest::newRow("missing id reads 0, -1 takes a new uid")
            << "<i name=\"a\" type=\"string\" default=\"x\"/><i id=\"-1\" name=\"b\" type=\"string\"/>"
            << QStringList({"a/0/string/x", "b/new/string/"});
        // The first holder of id 3 keeps it and the second gets a new uid, while the definition
        // itself stays in its place. The unused id 0 that follows is still accepted.
        QTest::newRow("repeated id takes a new uid")
            << "<i id=\"3\" name=\"a\" type=\"int\"/><i id=\"3\" name=\"b\" type=\"int\"/>"
               "<i id=\"0\" name=\"c\" type=\"int\"/>"
            << QStringList({"a/3/int/0", "b/new/int/0", "c/0/int/0"});
        // The limit lies between the last and the third item: 100000 is kept, 100001 is not. A uid
        // that is kept pushes the counter one past itself, so accepting 2147483647 would leave an
        // int counter no room. "1e3" does not count as an integer.
        QTest::newRow("huge or unreadable ids take new uids")
            << "<i id=\"2147483647\" name=\"a\" type=\"int\"/><i id=\"99999999999\" name=\"b\" type=\"int\"/>"
               "<i id=\"100001\" name=\"c\" type=\"int\"/><i id=\"1e3\" name=\"d\" type=\"int\"/>"
               "<i id=\"100000\" name=\"e\" type=\"int\"/>"
            << QStringList({"a/new/int/0", "b/new/int/0", "c/new/int/0", "d/new/int/0", "e/100000/int/0"});
        // Values that are not finite, do not fit an int or have a fraction where an int is wanted
        // become 0, while spaces around a plain number are tolerated, so " 12 " gives 12.
        QTest::newRow("defaults that are no number")
            << "<i id=\"0\" name=\"a\" type=\"float\" default=\"nan\"/>"
               "<i id=\"1\" name=\"b\" type=\"float\" default=\"-inf\"/>"
               "<i id=\"2\" name=\"c\" type=\"int\" default=\"99999999999\"/>"
               "<i id=\"3\" name=\"d\" type=\"int\" default=\"2.5\"/>"
               "<i id=\"4\" name=\"e\" type=\"int\" default=\" 12 \"/>"
            << QStringList({"a/0/float/0", "b/1/float/0", "c/2/int/0", "d/3/int/0", "e/4/int/12"});
        QTest::newRow("nested items read, a nested var_defs does not end the list")
            << "<x><i id=\"0\" name=\"a\" type=\"int\"/><var_defs/></x><i id=\"1\" name=\"b\" type=\"int\"/>"
            << QStringList({"a/0/int/0", "b/1/int/0"});
    }

    void readsXmlDefensively()
    {
        QFETCH(QString, items);
        QFETCH(QStringList, expected);
        // Starting from a counter of 0 this gives 100001, one above the highest id that is kept
        // from the input, so ids taken over and uids newly drawn fall on different sides of the
        // threshold.
        const int firstFresh = ValInfo::currentUniqueId + 100001;
        ValInfo::currentUniqueId = firstFresh;
        ValInfoCollection definitions;
        const QString text = QStringLiteral("<entity><var_defs>") + items
                             + QStringLiteral("</var_defs><animation/></entity>");
        QCOMPARE(readXml(text, definitions), QStringLiteral("animation"));
        QCOMPARE(describe(definitions, firstFresh), expected);
        // Every uid once, and the counter above them all.
        QSet<int> uids;
        for (int i = 0; i < definitions.count(); ++i) {
            uids.insert(definitions.at(i).uid());
            QVERIFY(definitions.at(i).uid() < ValInfo::currentUniqueId);
        }
        QCOMPARE(uids.size(), definitions.count());
        // Only a few uids may be drawn per row. An oversized id taken over from the input would
        // have thrown the counter far beyond this margin.
        QVERIFY(ValInfo::currentUniqueId < firstFresh + 100);
    }

    void readsJsonDefensively()
    {
        const int firstFresh = ValInfo::currentUniqueId + 100001;
        ValInfo::currentUniqueId = firstFresh;
        QList<QVariant> entries;
        // Passing an invalid QVariant as id or type leaves that key out of the map, which stands
        // for a missing field.
        auto entry = [](const QVariant& id, const QString& name, const QVariant& type, const QVariant& value) {
            QMap<QString, QVariant> map{{QStringLiteral("name"), name}, {QStringLiteral("default"), value}};
            if (id.isValid())
                map.insert(QStringLiteral("id"), id);
            if (type.isValid())
                map.insert(QStringLiteral("type"), type);
            return QVariant(map);
        };
        // The text entry is not skipped but becomes a nameless definition with uid 0. The id 3.0
        // reads as 3 and "5" as 5; 1e300, the repeated 3.0 and NaN lead to new uids. The default
        // 1e300 does not fit an int and gives 0.
        entries << QVariant(QStringLiteral("not an object")) << entry(3.0, "a", "float", 2.0)
                << entry("5", "b", "int", "6") << entry(1e300, "c", "int", 1e300) << entry(3.0, "d", QVariant(), 1.0)
                << entry(std::nan(""), "e", "float", std::nan(""));
        ValInfoCollection definitions;
        definitions.loadFromJson(entries);
        QCOMPARE(describe(definitions, firstFresh), QStringList({"/0/invalid/", "a/3/float/2", "b/5/int/6",
                                                                 "c/new/int/0", "d/new/invalid/1", "e/new/float/0"}));
        // Defaults are kept as read and converted when asked for.
        QCOMPARE(definitions.at(2).defaultValue, QVariant(QStringLiteral("6")));
    }

    void boundsTheCount()
    {
        QList<QVariant> entries;
        QString items;
        // Names and ids are all different, so no entry can be dropped as a repeat and the limit
        // alone explains the count.
        for (int i = 0; i < ValInfoCollection::MAX_READ_DEFINITIONS + 50; ++i) {
            entries << QVariant(QMap<QString, QVariant>{{QStringLiteral("id"), i},
                                                        {QStringLiteral("name"), QString::number(i)}});
            items += QStringLiteral("<i id=\"%1\" name=\"%1\"/>").arg(i);
        }
        ValInfoCollection fromJson;
        fromJson.loadFromJson(entries);
        QCOMPARE(fromJson.count(), ValInfoCollection::MAX_READ_DEFINITIONS);
        ValInfoCollection fromXml;
        // The reader must still get past the 50 surplus items; stopping at the limit would leave
        // it inside the list instead of on animation.
        QCOMPARE(readXml(QStringLiteral("<e><var_defs>%1</var_defs><animation/></e>").arg(items), fromXml),
                 QStringLiteral("animation"));
        QCOMPARE(fromXml.count(), ValInfoCollection::MAX_READ_DEFINITIONS);
        // A null reader is accepted and leaves the number of definitions already held unchanged.
        fromXml.loadFromStream(nullptr);
        QCOMPARE(fromXml.count(), ValInfoCollection::MAX_READ_DEFINITIONS);
    }
};

QTEST_MAIN(TestVarDefsFormat)
#include "tst_vardefsformat.moc"
