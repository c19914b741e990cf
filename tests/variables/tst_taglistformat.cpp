/*
 * Checks how a TagManager writes its tags as a "tag_list", in XML and in JSON, and reads them
 * back. The files number tags by position while a manager gives them uids, so loading also fills a
 * map from file ids to uids that other data can be translated with. The helpers turn tags and map
 * into names, which the tests can compare although uids vary. The managers are local to each test;
 * only KelvaneSettings::prettifyXML is shared, and it is reset after each one.
 */
#include <QtTest>

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include "document/json.h"
#include "model/kelvanesettings.h"
#include "variables/tagmanager.h"

namespace {

// The short name is needed for Q_DECLARE_METATYPE, as the comma in QMap<int, QString> would split
// the macro's argument.
typedef QMap<int, QString> NameMap;

enum Format { XmlPretty, XmlCompact, JsonText };

QStringList names(const TagManager& manager)
{
    QStringList found;
    for (const Tag& tag : manager.getTags(nullptr, TagState::ALL_TAGS))
        found << tag.name();
    return found;
}

// The id map with the file's ids sent to tag names.
NameMap mapped(const QMap<int, int>& idMap, const TagManager& manager)
{
    // Uids are handed out at run time and cannot stand in a table of expected results, so each is
    // looked up and replaced by its tag's name.
    NameMap result;
    for (auto it = idMap.constBegin(); it != idMap.constEnd(); ++it)
        result.insert(it.key(), manager.tagFromId(it.value()).name());
    return result;
}

QString compactXml(const TagManager& manager)
{
    QString text;
    QXmlStreamWriter writer(&text);
    manager.writeAllTagsToStream(&writer);
    return text;
}

// Reads the "tag_list" of a root, stepping past its start tag first as the
// document reader does; returns the element the reader is left on.
QString readXml(const QString& text, TagManager& manager, bool clear, QMap<int, int>* idMap)
{
    QXmlStreamReader reader(text);
    while (!reader.atEnd() && !(reader.isStartElement() && reader.name() == QLatin1String("tag_list")))
        reader.readNext();
    // In indented text this moves to whitespace, in compact text straight to the first entry. The
    // loader must therefore not skip a token unread, or the first tag would be lost.
    reader.readNext();
    manager.loadFromStream(&reader, clear, idMap);
    while (reader.isWhitespace())
        reader.readNext();
    return reader.isStartElement() ? reader.name().toString() : reader.tokenString();
}

}

Q_DECLARE_METATYPE(Format)
Q_DECLARE_METATYPE(NameMap)

class TestTagListFormat : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { KelvaneSettings::prettifyXML = true; }

    // Ids are positions at the time of writing: once "hit" is removed, the third tag moves up and
    // is written with id 1. An empty manager writes nothing at all in either format.
    void writesPositions()
    {
        TagManager manager;
        QCOMPARE(compactXml(manager), QString());
        QMap<QString, QVariant> root;
        manager.writeAllTagsToJson(&root);
        QVERIFY(root.isEmpty());
        manager.writeAllTagsToJson(nullptr);

        for (const char* name : {"idle", "hit", "a \"b\" & <c>"})
            manager.addTag(QString::fromLatin1(name), nullptr);
        manager.removeTag(manager.tagFromName(QStringLiteral("hit")).uid(), nullptr);
        QCOMPARE(compactXml(manager), QStringLiteral("<tag_list><i id=\"0\" name=\"idle\"/>"
                                                     "<i id=\"1\" name=\"a &quot;b&quot; &amp; &lt;c&gt;\"/>"
                                                     "</tag_list>"));
        // A value already stored under "tag_list", even one of another kind, has to be replaced
        // and not added to.
        root.insert(QStringLiteral("tag_list"), 5);
        manager.writeAllTagsToJson(&root);
        const QList<QVariant> expected{
            QMap<QString, QVariant>{{QStringLiteral("id"), 0}, {QStringLiteral("name"), QStringLiteral("idle")}},
            QMap<QString, QVariant>{{QStringLiteral("id"), 1},
                                    {QStringLiteral("name"), QStringLiteral("a \"b\" & <c>")}}};
        QCOMPARE(root.value(QStringLiteral("tag_list")), QVariant(expected));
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
        TagManager saved;
        // The empty name is a tag like the others and has to come back in its place.
        for (const char* name : {"idle", "hit", "", "run"})
            saved.addTag(QString::fromLatin1(name), nullptr);

        TagManager read;
        // This tag must be gone after loading, because the loaders are called with clear set.
        read.addTag(QStringLiteral("left over"), nullptr);
        // An entry for an id that the file does not use. It has to survive, so the map ends with
        // five entries: this one and the four that were read.
        QMap<int, int> idMap{{9, 1234}};
        if (format == JsonText) {
            QMap<QString, QVariant> root;
            saved.writeAllTagsToJson(&root);
            const QMap<QString, QVariant> decoded = Json::decode(Json::encode(root));
            read.loadFromJson(decoded.value(QStringLiteral("tag_list")).toList(), true, &idMap);
        } else {
            KelvaneSettings::prettifyXML = format == XmlPretty;
            QString text;
            QXmlStreamWriter writer(&text);
            writer.setAutoFormatting(KelvaneSettings::prettifyXML);
            writer.writeStartElement(QStringLiteral("kelvane_data"));
            saved.writeAllTagsToStream(&writer);
            writer.writeEmptyElement(QStringLiteral("folder"));
            writer.writeEndElement();
            QCOMPARE(readXml(text, read, true, &idMap), QStringLiteral("folder"));
        }
        QCOMPARE(names(read), QStringList({"idle", "hit", "", "run"}));
        // New uids for this run, the file's ids mapped onto them.
        for (int i = 0; i < read.tagCount(); ++i) {
            // A loaded tag must not share a uid with the tag it was saved from, so ids from a file
            // are of use only through the map.
            QVERIFY(read.tag(i).uid() != saved.tag(i).uid());
            QCOMPARE(idMap.value(i), read.tag(i).uid());
        }
        QCOMPARE(idMap.size(), 5);
    }

    void readsXmlDefensively_data()
    {
        QTest::addColumn<QString>("items");
        QTest::addColumn<QStringList>("expectedNames");
        QTest::addColumn<NameMap>("expectedMap");
        // Equal names become one tag, and both file ids lead to it.
        QTest::newRow("one name under two ids")
            << "<i id=\"0\" name=\"a\"/><i id=\"3\" name=\"a\"/><i id=\"1\" name=\"b\"/>" << QStringList({"a", "b"})
            << NameMap{{0, "a"}, {3, "a"}, {1, "b"}};
        // Both tags are added, but an id can lead to only one of them, so id 0 ends at "b" and "a"
        // has no entry.
        QTest::newRow("later entry for an id wins")
            << "<i id=\"0\" name=\"a\"/><i id=\"0\" name=\"b\"/>" << QStringList({"a", "b"})
            << NameMap{{0, "b"}};
        QTest::newRow("negative ids map nothing")
            << "<i id=\"-1\" name=\"a\"/><i id=\"1\" name=\"b\"/>" << QStringList({"a", "b"})
            << NameMap{{1, "b"}};
        // The first two entries both read as id 0, so the later one, "b", takes it. The third has
        // an id but no name and becomes the tag with the empty name.
        QTest::newRow("missing or unreadable ids read 0, missing names empty")
            << "<i name=\"a\"/><i id=\"x\" name=\"b\"/><i id=\"2\"/>" << QStringList({"a", "b", ""})
            << NameMap{{0, "b"}, {2, ""}};
        // An unknown element is skipped with all it contains, so the inner tag_list cannot end the
        // reading early. An entry nested in another entry is still read.
        QTest::newRow("other elements skipped whole, case matters")
            << "<x><i id=\"5\" name=\"hidden\"/><tag_list/></x><I id=\"6\" name=\"upper\"/><i id=\"1\" name=\"b\">"
               "<i id=\"2\" name=\"inner\"/></i>"
            << QStringList({"b", "inner"}) << NameMap{{1, "b"}, {2, "inner"}};
    }

    void readsXmlDefensively()
    {
        QFETCH(QString, items);
        QFETCH(QStringList, expectedNames);
        QFETCH(NameMap, expectedMap);
        TagManager manager;
        QMap<int, int> idMap;
        const QString text = QStringLiteral("<root><tag_list>%1</tag_list><folder/></root>").arg(items);
        QCOMPARE(readXml(text, manager, true, &idMap), QStringLiteral("folder"));
        QCOMPARE(names(manager), expectedNames);
        QCOMPARE(mapped(idMap, manager), expectedMap);
    }

    // Without clearing, "kept" holds its place and its uid, and the file's id 1 is mapped to that
    // uid. Only the unknown name is appended.
    void mergesWithoutClearing()
    {
        TagManager manager;
        manager.addTag(QStringLiteral("kept"), nullptr);
        const int kept = manager.tag(0).uid();
        QMap<int, int> idMap;
        QCOMPARE(readXml(QStringLiteral("<r><tag_list><i id=\"0\" name=\"new\"/><i id=\"1\" name=\"kept\"/>"
                                        "</tag_list><e/></r>"),
                         manager, false, &idMap),
                 QStringLiteral("e"));
        QCOMPARE(names(manager), QStringList({"kept", "new"}));
        QCOMPARE(idMap.value(1), kept);

        // JSON: entries that are no objects read as nameless tags with id 0.
        QMap<int, int> jsonMap;
        const QMap<QString, QVariant> negative{{QStringLiteral("id"), -2.0},
                                               {QStringLiteral("name"), QStringLiteral("n")}};
        // The number 3 becomes a nameless tag with id 0. The second entry adds the tag "n", but
        // its negative id gets no place in the map.
        manager.loadFromJson({QVariant(3), QVariant(negative)}, false, &jsonMap);
        QCOMPARE(names(manager), QStringList({"kept", "new", "", "n"}));
        QCOMPARE(mapped(jsonMap, manager), (NameMap{{0, ""}}));
        // An empty list with clear set is still a load and empties the manager, unlike the null
        // reader at the end, which leaves the tags alone.
        manager.loadFromJson({}, true, &idMap);
        QCOMPARE(manager.tagCount(), 0);

        // A reader left standing on the start tag still reads the list; an unclosed list reads to the end.
        QXmlStreamReader reader(QStringLiteral("<tag_list><i id=\"0\" name=\"a\"/><i id=\"1\" name=\"b\"/>"));
        // The first step reaches the start of the document, the second the tag_list start tag,
        // where readXml() would have gone one step further.
        reader.readNext();
        reader.readNext();
        manager.loadFromStream(&reader, true, nullptr);
        QCOMPARE(names(manager), QStringList({"a", "b"}));
        manager.loadFromStream(nullptr, true, nullptr);
        QCOMPARE(manager.tagCount(), 2);
    }
};

QTEST_MAIN(TestTagListFormat)
#include "tst_taglistformat.moc"
