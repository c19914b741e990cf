/*
 * Pins how a skin mesh is written to and read from XML and JSON. In memory each segment after the
 * first begins with a copy of the previous segment's last column; in both formats that seam is
 * left out and put back on reading. The helpers build meshes with seams and turn them into text,
 * so that a failed comparison shows the points. The tests cover the exact output, round trips,
 * damaged input, and the size bounds beyond which a mesh is refused whole.
 */
#include <QtTest>

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cmath>

#include "document/json.h"
#include "mesh/skininfo.h"
#include "model/kelvanesettings.h"

// Needed for a SkinInfo to be a column of test data. The macro has to stand in the global
// namespace.
Q_DECLARE_METATYPE(SkinInfo)

namespace {

enum Format { XmlPretty, XmlCompact, JsonText };

// Nested as segments, columns and rows. Nothing is added, so a caller that wants seams must repeat
// the column itself.
SkinInfo mesh(const QVector<QVector<QVector<Vert> > >& grid)
{
    SkinInfo result;
    for (const QVector<QVector<Vert> >& columns : grid) {
        Segment segment;
        segment.columns = columns;
        result.segments.append(segment);
    }
    return result;
}

// The values have at most six significant digits for the small x used here, so XML text holds them
// without loss. For x 8, row 1 is (8, 27.5) with texture coordinate (0.125, 0.25).
QVector<Vert> column(double x, int rows)
{
    QVector<Vert> result;
    for (int r = 0; r < rows; ++r)
        result.append(Vert(x, -12.5 + 40 * r, x / 64, r * 0.25));
    return result;
}

// Segments of the given column counts; every segment after the first starts
// with the last column of the one before, as meshes in memory do.
SkinInfo chain(const QVector<int>& columnCounts, int rows)
{
    QVector<QVector<QVector<Vert> > > grid;
    double x = 0;
    // The counts include the seam: {3, 2} gives columns at x 0, 8, 16 and then 16, 24. A later
    // count of 1 gives a segment that is nothing but its seam.
    for (int count : columnCounts) {
        QVector<QVector<Vert> > columns;
        if (!grid.isEmpty() && !grid.last().isEmpty()) {
            columns.append(grid.last().last());
            --count;
        }
        for (int c = 0; c < count; ++c, x += 8)
            columns.append(column(x, rows));
        grid.append(columns);
    }
    return mesh(grid);
}

// "x,y,u,v" per vertex, columns in brackets, segments split by "|".
QString describe(const SkinInfo& skin)
{
    QStringList segments;
    for (const Segment& segment : skin.segments) {
        QStringList columns;
        for (const QVector<Vert>& column : segment.columns) {
            // The numbers are formatted with six significant digits, so smaller differences do not
            // show in this text.
            QStringList verts;
            for (const Vert& v : column)
                verts << QStringLiteral("%1,%2,%3,%4").arg(v.x).arg(v.y).arg(v.u).arg(v.v);
            columns << QLatin1Char('[') + verts.join(QLatin1Char(' ')) + QLatin1Char(']');
        }
        segments << columns.join(QString()) + QStringLiteral("/") + QString::number(segment.kind);
    }
    return segments.join(QStringLiteral(" | "));
}

// With a wrap of 1 the segments sit inside a skin element, with 0 they are written bare. The
// writer does not indent unless told to, so the text can be compared literally.
QString compactXml(const SkinInfo& skin, int wrap = 1)
{
    QString text;
    QXmlStreamWriter writer(&text);
    skin.writeInfo(&writer, wrap);
    return text;
}

// Reads every "skin" child of the "object" element into one mesh; returns
// the element the reader is left on after the last.
QString readXml(const QString& text, SkinInfo& skin)
{
    QXmlStreamReader reader(text);
    QString after;
    while (!reader.atEnd()) {
        if (reader.isStartElement() && reader.name() == QLatin1String("skin")) {
            skin.readSkin(&reader);
            while (reader.isWhitespace())
                reader.readNext();
            after = reader.isStartElement() ? reader.name().toString() : reader.tokenString();
            // readSkin() has already moved past its element, so the reader must not advance again:
            // a skin element that follows directly would be skipped.
            continue;
        }
        reader.readNext();
    }
    return after;
}

// The trailing element shows whether reading a skin stopped in the right place or swallowed what
// follows.
QString inObject(const QString& skins)
{
    return QStringLiteral("<object>") + skins + QStringLiteral("<after/></object>");
}

QVariant vertMap(const QVariant& x, const QVariant& y, const QVariant& u, const QVariant& v)
{
    return QMap<QString, QVariant>{{"x", x}, {"y", y}, {"u", u}, {"v", v}};
}

}

// Can only come after the unnamed namespace that holds the enum, and before the first use as a
// data column.
Q_DECLARE_METATYPE(Format)

class TestMeshFormat : public QObject
{
    Q_OBJECT

private slots:
    // Runs after each data row, also after a failed one, so the global setting changed in
    // roundTrip() cannot leak into the next.
    void cleanup() { KelvaneSettings::prettifyXML = true; }

    void writesSeamsOnce()
    {
        // The second segment repeats the first one's column and then has a column that is one
        // vertex short and holds NaN and infinity. The third has a single column unlike the one
        // before it.
        SkinInfo skin = mesh({{{Vert(1.0 / 3, 40, 0.5, 2.0), Vert(-0.000012345678, 1e7, 0, 1)}},
                              {{Vert(1.0 / 3, 40, 0.5, 2.0), Vert(-0.000012345678, 1e7, 0, 1)},
                               {Vert(std::nan(""), HUGE_VAL, -2.5, 123456789)}},
                              {{Vert(9, 9, 9, 9)}}});
        // The missing vertex is filled up with zeros and the non-finite numbers become 0. The
        // third segment comes out empty although its column matches nothing, so the first column
        // is dropped by its place and not by comparing it.
        QCOMPARE(compactXml(skin),
                 QStringLiteral("<skin>"
                                "<s><x><y x=\"0.333333\" y=\"40\" u=\"0.5\" v=\"2\"/>"
                                "<y x=\"-1.23457e-05\" y=\"1e+07\" u=\"0\" v=\"1\"/></x></s>"
                                "<s><x><y x=\"0\" y=\"0\" u=\"-2.5\" v=\"1.23457e+08\"/>"
                                "<y x=\"0\" y=\"0\" u=\"0\" v=\"0\"/></x></s>"
                                "<s/>"
                                "</skin>"));
        QCOMPARE(compactXml(skin, 0).left(8), QStringLiteral("<s><x><y"));
        QCOMPARE(compactXml(SkinInfo()), QStringLiteral("<skin/>"));
        QCOMPARE(compactXml(SkinInfo(), 0), QString());

        const QList<QVariant> segments = skin.toJson().value(QStringLiteral("s")).toList();
        QCOMPARE(segments.size(), 3);
        const QList<QVariant> first = segments.at(0).toMap().value(QStringLiteral("xy")).toList();
        QCOMPARE(first.size(), 1);
        // JSON keeps 1 / 3 in full, where the XML above is cut to 0.333333.
        QCOMPARE(first.at(0).toList().at(0), vertMap(1.0 / 3, 40.0, 0.5, 2.0));
        const QList<QVariant> second = segments.at(1).toMap().value(QStringLiteral("xy")).toList();
        QCOMPARE(second.size(), 1);
        QCOMPARE(second.at(0).toList().at(0), vertMap(0.0, 0.0, -2.5, 123456789.0));
        // A segment that is only a seam still gets an entry with an empty list, otherwise the
        // number of segments would be lost.
        QCOMPARE(segments.at(2), QVariant(QMap<QString, QVariant>{{"xy", QList<QVariant>()}}));
        QCOMPARE(SkinInfo().toJson(), (QMap<QString, QVariant>{{"s", QList<QVariant>()}}));
    }

    void roundTrip_data()
    {
        QTest::addColumn<Format>("format");
        QTest::addColumn<SkinInfo>("skin");
        const QVector<std::pair<const char*, SkinInfo> > meshes{
            {"3 and 2 columns", chain({3, 2}, 2)},
            {"one-column second segment", chain({2, 1, 3}, 3)},
            {"single rows", chain({4, 2}, 1)},
            {"empty", SkinInfo()},
        };
        for (const auto& entry : meshes) {
            QTest::addRow("xml indented, %s", entry.first) << XmlPretty << entry.second;
            QTest::addRow("xml not indented, %s", entry.first) << XmlCompact << entry.second;
            QTest::addRow("json, %s", entry.first) << JsonText << entry.second;
        }
        // JSON keeps every digit.
        QTest::newRow("json, thirds") << JsonText << mesh({{{Vert(1.0 / 3, -2.0 / 3, 1e-300, 0.1)}}});
    }

    void roundTrip()
    {
        QFETCH(Format, format);
        QFETCH(SkinInfo, skin);
        SkinInfo read;
        if (format == JsonText) {
            const QMap<QString, QVariant> key{{QStringLiteral("skin"), skin.toJson()}};
            read.readSkinFromJson(Json::decode(Json::encode(key)).value(QStringLiteral("skin")).toMap());
        } else {
            // The setting and the writer are switched together. With indentation on, the reader
            // meets whitespace between the elements and has to pass over it.
            KelvaneSettings::prettifyXML = format == XmlPretty;
            QString text;
            QXmlStreamWriter writer(&text);
            writer.setAutoFormatting(KelvaneSettings::prettifyXML);
            writer.writeStartElement(QStringLiteral("object"));
            skin.writeInfo(&writer, 1);
            writer.writeEmptyElement(QStringLiteral("after"));
            writer.writeEndElement();
            QCOMPARE(readXml(text, read), QStringLiteral("after"));
        }
        QCOMPARE(describe(read), describe(skin));
        // The text comparison comes first for its readable message; this one also catches
        // differences beyond six digits, such as a third cut short.
        QVERIFY(read == skin);
    }

    void readsXmlDefensively_data()
    {
        QTest::addColumn<QString>("skins");
        QTest::addColumn<QString>("expected");
        // Whatever does not give a finite number reads as 0, including the overflowing 1e999 and
        // the hexadecimal 0x10. Blanks around a number are accepted, so " 2 " is 2.
        QTest::newRow("vertex values missing, empty or no number")
            << "<skin><s><x><y u=\"0.5\" v=\"1\"/><y x=\"\" y=\"abc\" u=\"nan\" v=\"-inf\"/>"
               "<y x=\"1e999\" y=\" 2 \" u=\"0x10\" v=\"3\"/></x></s></skin>"
            << "[0,0,0.5,1 0,0,0,0 0,2,0,3]/0";
        // An x outside any s and a y outside any x are dropped, so points 1 and 2 vanish. Unknown
        // elements in between are looked through, so 4 joins the column of 3, and 5 makes a second
        // segment behind its seam.
        QTest::newRow("only expected nesting counts")
            << "<skin><x><y x=\"1\"/></x><s><y x=\"2\"/><x><y x=\"3\"/><z><y x=\"4\"/></z></x></s>"
               "<q><s><x><y x=\"5\"/></x></s></q></skin>"
            << "[3,0,0,0 4,0,0,0]/0 | [3,0,0,0 4,0,0,0][5,0,0,0]/0";
        // The second segment gets no seam because the first has no column to give. The third does,
        // and consists of just that.
        QTest::newRow("no seam after a segment without columns")
            << "<skin><s/><s><x><y x=\"1\"/></x></s><s/></skin>" << "/0 | [1,0,0,0]/0 | [1,0,0,0]/0";
        QTest::newRow("nested skin and s do not end their elements early")
            << "<skin><s><z><s/></z><x><y x=\"1\"/></x></s><w><skin/></w><s><x><y x=\"2\"/></x></s></skin>"
            << "[1,0,0,0]/0 | [1,0,0,0][2,0,0,0]/0";
        QTest::newRow("two skin elements continue one chain")
            << "<skin><s><x><y x=\"1\" y=\"2\"/></x><x><y x=\"3\" y=\"4\"/></x></s></skin>"
               "<skin><s><x><y x=\"5\"/></x></s></skin>"
            << "[1,2,0,0][3,4,0,0]/0 | [3,4,0,0][5,0,0,0]/0";
    }

    void readsXmlDefensively()
    {
        QFETCH(QString, skins);
        QFETCH(QString, expected);
        SkinInfo skin;
        QCOMPARE(readXml(inObject(skins), skin), QStringLiteral("after"));
        QCOMPARE(describe(skin), expected);
    }

    void readsJsonDefensively()
    {
        // Its last column is the single point (8, -12.5, 0.125, 0), which turns up below as the
        // seam of the first segment read.
        SkinInfo skin = chain({2}, 1);
        const QString before = describe(skin);
        skin.readSkinFromJson({});
        skin.readSkinFromJson({{"segments", QList<QVariant>()}});
        skin.readSkinFromJson({{"s", QStringLiteral("not a list")}});
        QCOMPARE(describe(skin), before);

        // Appends after the segments there, the first read one taking their last column.
        const QList<QVariant> columns{QList<QVariant>{vertMap("1.5", 2, QVariant(), std::nan("")), QVariant(7)},
                                      QStringLiteral("not a column"),
                                      QList<QVariant>{vertMap(HUGE_VAL, -HUGE_VAL, "x", 0.25)}};
        // The text "1.5" is taken as a number, while null, NaN, infinity and "x" become 0. An
        // entry that is no map turns into a zero vertex, and one that is no list into an empty
        // column. The two malformed segments are kept as well, each holding only its seam (0, 0,
        // 0, 0.25).
        skin.readSkinFromJson({{"s",
                                QList<QVariant>{QMap<QString, QVariant>{{"xy", columns}}, QVariant(3),
                                                QMap<QString, QVariant>{{"other", 1}}}}});
        QCOMPARE(describe(skin), before + QStringLiteral(" | [8,-12.5,0.125,0][1.5,2,0,0 0,0,0,0][][0,0,0,0.25]/0"
                                                         " | [0,0,0,0.25]/0 | [0,0,0,0.25]/0"));
    }

    void refusesOversizedMeshes_data()
    {
        QTest::addColumn<int>("segments");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("kept");
        QTest::newRow("rows at the bound") << 1 << 2 << SkinInfo::MAX_READ_ROWS << true;
        QTest::newRow("too many rows") << 1 << 2 << SkinInfo::MAX_READ_ROWS + 1 << false;
        QTest::newRow("too many columns") << 1 << SkinInfo::MAX_READ_COLUMNS + 1 << 1 << false;
        QTest::newRow("too many segments") << SkinInfo::MAX_READ_SEGMENTS + 1 << 1 << 1 << false;
        // Each bound is respected on its own here; the division rounds down and 1 is added, so
        // only the product passes the limit for the total.
        QTest::newRow("too many vertices in all")
            << SkinInfo::MAX_READ_VERTS / (SkinInfo::MAX_READ_COLUMNS * SkinInfo::MAX_READ_ROWS) + 1
            << SkinInfo::MAX_READ_COLUMNS << SkinInfo::MAX_READ_ROWS << false;
        // Reads on top of an existing segment, so the result holds one more than MAX_READ_SEGMENTS
        // and is still kept: that bound counts what is read, not what was there.
        QTest::newRow("seams of long columns")
            << SkinInfo::MAX_READ_SEGMENTS << 2 << SkinInfo::MAX_READ_ROWS << true;
    }

    void refusesOversizedMeshes()
    {
        QFETCH(int, segments);
        QFETCH(int, columns);
        QFETCH(int, rows);
        QFETCH(bool, kept);
        const SkinInfo existing = chain({2}, 2);

        QString xml = QStringLiteral("<skin>");
        const QString xmlColumn = QStringLiteral("<x>") + QStringLiteral("<y x=\"1\"/>").repeated(rows)
                                  + QStringLiteral("</x>");
        QList<QVariant> jsonColumn;
        for (int r = 0; r < rows; ++r)
            jsonColumn.append(vertMap(1, 0, 0, 0));
        QList<QVariant> jsonSegments;
        for (int s = 0; s < segments; ++s) {
            // Read after the existing segment, every segment gets a seam.
            const int stored = columns - 1;
            // One column fewer than the row says is written. For too many columns that is exactly
            // MAX_READ_COLUMNS, and the seam added on reading tips it over.
            xml += QStringLiteral("<s>") + xmlColumn.repeated(stored) + QStringLiteral("</s>");
            QList<QVariant> storedColumns;
            for (int c = 0; c < stored; ++c)
                storedColumns.append(QVariant(jsonColumn));
            jsonSegments.append(QMap<QString, QVariant>{{"xy", storedColumns}});
        }
        xml += QStringLiteral("</skin>");

        SkinInfo fromXml = existing;
        // Even a refused mesh must be read to its end, or the rest of the document would be
        // misread.
        QCOMPARE(readXml(inObject(xml), fromXml), QStringLiteral("after"));
        SkinInfo fromJson = existing;
        fromJson.readSkinFromJson({{"s", jsonSegments}});
        for (const SkinInfo* read : {&fromXml, &fromJson}) {
            // Refusal is all or nothing: no part of the new mesh is added, and the segment that
            // was there is untouched in either case.
            QCOMPARE(read->segments.size(), kept ? segments + 1 : 1);
            QCOMPARE(read->segments.first(), existing.segments.first());
            if (kept)
                QCOMPARE(read->segments.last().columns.last().size(), rows);
        }
    }
};

QTEST_MAIN(TestMeshFormat)
#include "tst_meshformat.moc"
