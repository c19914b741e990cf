/*
 * Checks the names given to timelines that have none when a project is read, in both the XML and
 * the JSON form. Two builders turn the same lists of timeline names into an animation of either
 * form, and the test wraps two such animations in one entity. It writes the file, opens it through
 * the fixture's document, and compares the entity's object names and each animation's timeline
 * names, order included. The expected lists are shared by both forms, so the two readers must
 * agree.
 */
#include <QtTest>

#include "model/animation.h"
#include "model/entity.h"
#include "model/object.h"
#include "model/timeline.h"
#include "support/projectfolderfixture.h"

namespace {

// One timeline element or entry per name; "" stands for none.
QByteArray xmlAnimation(int id, const QStringList& timelines, int shown)
{
    // The XML reader keeps the timelines that the mainline shows: the first shown ones.
    QByteArray xml = "<animation id=\"" + QByteArray::number(id) + "\" name=\"a" + QByteArray::number(id)
        + "\" length=\"100\"><mainline><key id=\"0\">";
    // Each reference points at key 0 of the timeline with the same index, which is the one key
    // written for each timeline below.
    for (int i = 0; i < shown; ++i) {
        const QByteArray n = QByteArray::number(i);
        xml += "<object_ref id=\"" + n + "\" timeline=\"" + n + "\" key=\"0\" z_index=\"" + n + "\"/>";
    }
    xml += "</key></mainline>";
    for (int i = 0; i < timelines.size(); ++i) {
        xml += "<timeline id=\"" + QByteArray::number(i) + "\"";
        // An unnamed timeline has no name attribute at all, rather than an empty one.
        if (!timelines.at(i).isEmpty())
            xml += " name=\"" + timelines.at(i).toUtf8() + "\"";
        xml += "><key id=\"0\"><object x=\"1\"/></key></timeline>";
    }
    return xml + "</animation>";
}

// Builds the same content as xmlAnimation for the JSON reader. The mainline key here holds no
// object references, so there is no count of shown timelines to pass.
QVariantMap jsonAnimation(int id, const QStringList& timelines)
{
    QVariantList lines;
    for (int i = 0; i < timelines.size(); ++i) {
        QVariantMap line{{"id", i}, {"key", QVariantList{QVariantMap{{"id", 0}, {"object", QVariantMap{{"x", 1}}}}}}};
        if (!timelines.at(i).isEmpty())
            line.insert("name", timelines.at(i));
        lines.append(line);
    }
    return QVariantMap{{"id", id},
                       {"name", QStringLiteral("a%1").arg(id)},
                       {"length", 100},
                       {"mainline", QVariantMap{{"key", QVariantList{QVariantMap{{"id", 0}}}}}},
                       {"timeline", lines}};
}

}

// One test function runs four rows: two naming cases, each in XML and in JSON.
class TestUnnamedTimelines : public QObject
{
    Q_OBJECT

private slots:
    // A timeline without a name takes the first free "object_NNN", counting
    // every object known at that point: those defined before, those of named
    // timelines read in between, and those of earlier animations.
    void freshNamesWhileReading_data()
    {
        QTest::addColumn<bool>("json");
        QTest::addColumn<QStringList>("defined");
        QTest::addColumn<QStringList>("first");
        QTest::addColumn<QStringList>("second");
        QTest::addColumn<QStringList>("objects");
        QTest::addColumn<QStringList>("firstTimelines");
        QTest::addColumn<QStringList>("secondTimelines");
        // With object_001 defined, the first unnamed timeline takes object_000. The named
        // object_003 is read next, so the two unnamed ones after it take object_002 and then
        // object_004, skipping 003. The last name, object_000, is by then already in use by the
        // first timeline, and no second timeline is expected for it.
        const QStringList mixed{"", "object_003", "", "", "object_000"};
        const QStringList objects{"object_001", "object_000", "object_003", "object_002", "object_004", "object_005"};
        const QStringList firstLines{"object_000", "object_003", "object_002", "object_004"};
        // The second animation goes on from the same set of objects: 000 to 004 are taken, so its
        // unnamed timeline becomes object_005. Its named object_002 reuses the existing object.
        const QStringList secondLines{"object_005", "object_002"};
        QStringList thousand;
        // Pads to three digits, object_000 to object_999, which uses up the three-digit names.
        for (int i = 0; i < 1000; ++i)
            thousand << QStringLiteral("object_%1").arg(i, 3, 10, QLatin1Char('0'));
        for (bool json : {false, true}) {
            const char* form = json ? "json, " : "xml, ";
            QTest::newRow(QByteArray(form).append("mixed").constData())
                << json << QStringList{"object_001"} << mixed << QStringList{"", "object_002"} << objects
                << firstLines << secondLines;
            // The number grows to four digits once 999 is passed. With object_1001 read first, the
            // next unnamed timeline still takes the lower free object_1000, and the one in the
            // second animation skips 1001 and takes object_1002.
            QTest::newRow(QByteArray(form).append("past 999").constData())
                << json << thousand << QStringList{"object_1001", ""} << QStringList{""}
                << thousand + QStringList{"object_1001", "object_1000", "object_1002"}
                << QStringList{"object_1001", "object_1000"} << QStringList{"object_1002"};
        }
    }
    void freshNamesWhileReading()
    {
        QFETCH(bool, json);
        QFETCH(QStringList, defined);
        QFETCH(QStringList, first);
        QFETCH(QStringList, second);
        QFETCH(QStringList, objects);
        QFETCH(QStringList, firstTimelines);
        QFETCH(QStringList, secondTimelines);
        ProjectFolderFixture project;
        QString path;
        if (json) {
            QVariantList infos;
            for (const QString& name : defined)
                infos.append(QVariantMap{{"name", name}, {"type", "sprite"}});
            path = project.path("p.kelj");
            const QVariantMap entity{{"id", 0},
                                     {"name", "e"},
                                     {"obj_info", infos},
                                     {"animation", QVariantList{jsonAnimation(0, first), jsonAnimation(1, second)}}};
            project.writeJson(QStringLiteral("p.kelj"), {{"entity", QVariantList{entity}}});
        } else {
            QByteArray xml = "<kelvane_data><entity id=\"0\" name=\"e\">";
            for (const QString& name : defined)
                xml += "<obj_info name=\"" + name.toUtf8() + "\" type=\"sprite\"/>";
            // The expected number of timelines doubles as the number shown. In the mixed row that
            // is 4 of 5, so the repeated object_000 has no reference in the mainline.
            xml += xmlAnimation(0, first, firstTimelines.size()) + xmlAnimation(1, second, secondTimelines.size())
                + "</entity></kelvane_data>";
            path = project.path("p.kelx");
            project.writeBytes(QStringLiteral("p.kelx"), xml);
        }
        // Empties the document first, so that entity(0) is the one read from the file.
        project.document.clear();
        QVERIFY(project.document.openFile(path));
        Entity* entity = project.document.entity(0);
        QVERIFY(entity);
        QStringList names;
        for (int i = 0; i < entity->objectCount(); ++i)
            names << entity->object(i)->name();
        // Order matters here: defined objects come first, then the others in the order their
        // timelines were read.
        QCOMPARE(names, objects);
        const QVector<QStringList> expected{firstTimelines, secondTimelines};
        for (int a = 0; a < 2; ++a) {
            QStringList lines;
            for (int t = 0; t < entity->animation(a)->timelineCount(); ++t)
                lines << entity->animation(a)->timeline(t)->name();
            QCOMPARE(lines, expected.at(a));
        }
    }
};

QTEST_MAIN(TestUnnamedTimelines)
#include "tst_unnamedtimelines.moc"
