/*
 * Each case puts a source file into a temporary project folder, loads it, saves it as the first
 * file and lets openAndSave() turn that into the second. The source itself is not compared, since
 * the reader may accept things that a save writes differently or leaves out; only the program's
 * own output has to be stable. The sources come from three places: fixtures on disk, a project
 * changed in memory after opening, and odd XML spliced into a base file. The ending of the
 * target's name, kelx or kelj, is all that differs between the save calls for the two forms.
 */
#include <QtTest>

#include "document/kelxdata.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/mainlinekey.h"
#include "model/zorderref.h"
#include "support/projectfolderfixture.h"
#include "support/projectiohelpers.h"
#include "support/scriptedprompts.h"
#include "support/testsupport.h"

// What a save writes reads back to the project that the next save writes
// again byte for byte: open -> save -> open -> save gives two equal files.
namespace {

// Opens from, saves to; false when either fails.
bool openAndSave(KelxData& document, const QString& from, const QString& to)
{
    // Cleared first, so that nothing of the project opened before can reach the next save. The &&
    // also orders the calls: filePath() is asked only after the open has succeeded.
    document.clear();
    return document.openFile(from) && document.saveFile(document.filePath(), to, false, false);
}

}

class TestResaveStability : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        TestSupport::isolateSettings();
        // Some rows below name gone/x.png, which is never put on disk, so the message about
        // missing images is turned off.
        KelvaneSettings::showMessageAboutMissingImages = false;
        KelvaneSettings::pixelArtMode = false;
    }

    // Every project fixture and every damaged file the reader accepts, saved in both forms.
    void everyReadableFixture_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("form");
        // The rows come from the directory listing, so a fixture added to either folder is tested
        // without a change here. A file x.kelx in "project" gives two rows, "project/x.kelx as
        // kelx" and "project/x.kelx as kelj".
        for (const QString folder : {"project", "malformed"}) {
            const QStringList names = QDir(TestSupport::fixturePath(folder))
                                          .entryList({"*.kelx", "*.kelj"}, QDir::Files, QDir::Name);
            // A folder that is missing or empty would just add no rows, and the test would pass
            // without having read it.
            QVERIFY(!names.isEmpty());
            for (const QString& name : names) {
                for (const QString form : {"kelx", "kelj"})
                    QTest::newRow(qPrintable(folder + "/" + name + " as " + form)) << folder + "/" + name << form;
            }
        }
    }
    void everyReadableFixture()
    {
        QFETCH(QString, fixture);
        QFETCH(QString, form);
        ProjectFolderFixture project;
        // The part before the slash picks the images: "project" fixtures bring their whole tree
        // along, while the malformed ones share a single green a.png.
        const QString folder = fixture.section('/', 0, 0);
        if (folder == QLatin1String("project"))
            copyTree(TestSupport::fixturePath(folder), project.document.filePath());
        else
            project.writeImage(QStringLiteral("a.png"), ProjectFolderFixture::solid(8, 8, 0xff00ff00));
        // Keeps the fixture's own ending: "malformed/base.kelx" becomes "source.kelx", whatever
        // form the row saves in.
        const QString source = project.path("source." + fixture.section('.', -1));
        QVERIFY(QFile::copy(TestSupport::fixturePath(fixture), source));
        ScriptedPrompts prompts;
        KelxData& document = project.document;

        document.clear();
        // Being refused is a fair outcome only for a damaged file; there is then nothing to save,
        // so the row is skipped and not failed.
        if (!document.openFile(source)) {
            QVERIFY2(folder != QLatin1String("project"), "a project fixture must open");
            QSKIP("the reader refuses this file");
        }
        const QString first = project.path("first." + form);
        const QString second = project.path("second." + form);
        QVERIFY(document.saveFile(document.filePath(), first, false, false));
        QVERIFY(openAndSave(document, first, second));
        const QByteArray written = fileBytes(second);
        const QByteArray expected = fileBytes(first);
        // Two empty arrays would compare equal, so the first save must have left something.
        QVERIFY(!expected.isEmpty());
        QVERIFY2(written == expected, qPrintable(firstDifference(written, expected)));
    }

    // A reference whose timeline was deleted is not written (it could not be
    // read back), so its key saves the same after opening.
    void referenceWithoutTimeline_data()
    {
        QTest::addColumn<QString>("form");
        QTest::newRow("kelx") << "kelx";
        QTest::newRow("kelj") << "kelj";
    }
    void referenceWithoutTimeline()
    {
        QFETCH(QString, form);
        ProjectFolderFixture project;
        project.writeImage(QStringLiteral("a.png"), ProjectFolderFixture::solid(8, 8, 0xff00ff00));
        const QString source = project.path("source.kelx");
        QVERIFY(QFile::copy(TestSupport::fixturePath("malformed/base.kelx"), source));
        ScriptedPrompts prompts;
        KelxData& document = project.document;
        document.clear();
        QVERIFY(document.openFile(source));
        Animation* animation = document.entity(0)->animation(0);
        // The body's timeline goes; its references stay for an undo, without an object.
        animation->deleteTimeline(0);
        // The key still holds the reference, now with object id -1: this is the state the save has
        // to pass over.
        QCOMPARE(animation->mainlineKey(0)->zRef(0)->objectId(), -1);

        const QString first = project.path("first." + form);
        const QString second = project.path("second." + form);
        QVERIFY(document.saveFile(document.filePath(), first, false, false));
        // z_index is written with object references, so its absence from the whole file shows that
        // no key kept one.
        QVERIFY(!fileBytes(first).contains("z_index"));
        QVERIFY(openAndSave(document, first, second));
        const QByteArray written = fileBytes(second);
        QVERIFY2(written == fileBytes(first), qPrintable(firstDifference(written, fileBytes(first))));
    }

    // Files the reader accepts whose first save used to differ from the
    // second: keys that name an image their kind never writes, and a bone
    // hanging from a skin's entry.
    void acceptedOddities_data()
    {
        // The four columns are pieces of XML that the test splices into base.kelx: image folders,
        // object entries, references for the mainline keys, and timelines.
        QTest::addColumn<QByteArray>("folders");
        QTest::addColumn<QByteArray>("objects");
        QTest::addColumn<QByteArray>("refs");
        QTest::addColumn<QByteArray>("timelines");
        const QByteArray gone = "<folder id=\"1\" name=\"gone\"><file id=\"0\" name=\"gone/x.png\" width=\"4\" "
                                "height=\"4\" pivot_x=\"0\" pivot_y=\"1\"/></folder>";
        // Puts the same record into key 0 and key 1, so that a reference from either mainline key
        // finds its own key to point at.
        auto line = [](const QByteArray& type, const QByteArray& record) {
            return "<timeline id=\"3\" name=\"extra\" object_type=\"" + type + "\"><key id=\"0\">" + record
                + "</key><key id=\"1\" time=\"500\">" + record + "</key></timeline>";
        };
        // K stands for the mainline key's number.
        const QByteArray boneRef = "<bone_ref id=\"2\" parent=\"0\" timeline=\"3\" key=\"K\"/>";
        const QByteArray objectRef = "<object_ref id=\"1\" timeline=\"3\" key=\"K\" z_index=\"1\"/>";
        QTest::newRow("bone key naming a missing image")
            << gone << QByteArray("<obj_info name=\"extra\" type=\"bone\" w=\"10\" h=\"5\"/>") << boneRef
            << line("bone", "<bone folder=\"1\" file=\"0\" x=\"3\"/>");
        QTest::newRow("box key naming a missing image")
            << gone << QByteArray("<obj_info name=\"extra\" type=\"box\" w=\"10\" h=\"10\"/>") << objectRef
            << line("box", "<object folder=\"1\" file=\"0\" x=\"3\"/>");
        // No object entry goes with this row or the next; the timeline alone brings the object in.
        QTest::newRow("point key naming a missing image")
            << gone << QByteArray() << objectRef << line("point", "<object folder=\"1\" file=\"0\" x=\"3\"/>");
        QTest::newRow("sub-entity key naming a missing image")
            << gone << QByteArray() << objectRef
            << line("entity", "<object entity=\"0\" animation=\"0\" folder=\"1\" file=\"0\" x=\"3\"/>");
        // An 8 by 8 square given by its four corners, with u and v going from 0 to 1 along x and
        // y. The object entry and the key use the same mesh.
        const QByteArray mesh = "<skin><s><x><y x=\"0\" y=\"0\" u=\"0\" v=\"0\"/><y x=\"0\" y=\"8\" u=\"0\" "
                                "v=\"1\"/></x><x><y x=\"8\" y=\"0\" u=\"1\" v=\"0\"/><y x=\"8\" y=\"8\" u=\"1\" "
                                "v=\"1\"/></x></s></skin>";
        // The references spell out key 0 and have no K to replace, because each of these timelines
        // has one key and both mainline keys must use it. The tail's parent is 2, the id of the
        // skin's entry and not of a bone.
        QTest::newRow("bone hanging from a root skin")
            << QByteArray()
            << QByteArray("<obj_info name=\"extra\" type=\"skin\" w=\"8\" h=\"8\" pivot_x=\"0\" pivot_y=\"0\" "
                          "folder=\"0\" file=\"0\">" + mesh + "</obj_info><obj_info name=\"tail\" type=\"bone\" "
                          "w=\"20\" h=\"5\"/>")
            << QByteArray("<bone_ref id=\"2\" skin_type=\"0\" timeline=\"3\" key=\"0\"/><bone_ref id=\"3\" "
                          "parent=\"2\" timeline=\"4\" key=\"0\"/>")
            << QByteArray("<timeline id=\"3\" obj=\"2\" name=\"extra\" object_type=\"skin\"><key id=\"0\"><object "
                          "folder=\"0\" file=\"0\">" + mesh + "</object></key></timeline><timeline id=\"4\" obj=\"3\" "
                          "name=\"tail\" object_type=\"bone\"><key id=\"0\"><bone x=\"7\" angle=\"30\"/></key>"
                          "</timeline>");
    }
    void acceptedOddities()
    {
        QFETCH(QByteArray, folders);
        QFETCH(QByteArray, objects);
        QFETCH(QByteArray, refs);
        QFETCH(QByteArray, timelines);
        QByteArray content = fileBytes(TestSupport::fixturePath("malformed/base.kelx"));
        // These splices rely on the exact text and indentation of base.kelx: replace() changes
        // nothing when it finds no match, and changes every match when there are several.
        content.replace("    </folder>\n", "    </folder>\n" + folders);
        content.replace("<obj_info name=\"arm\" type=\"bone\" w=\"50\" h=\"10\"/>",
                        "<obj_info name=\"arm\" type=\"bone\" w=\"50\" h=\"10\"/>" + objects);
        // The references go into both mainline keys, before their end.
        const int firstKeyEnd = content.indexOf("</key>");
        // The 6 is the length of "</key>", so the search goes on behind the first one. The
        // mainline has to come before the timelines in base.kelx, as the first two ends found are
        // taken for its keys.
        const int secondKeyEnd = content.indexOf("</key>", firstKeyEnd + 6);
        // The later place is filled first; an insertion at firstKeyEnd would shift the text and
        // make secondKeyEnd wrong.
        content.insert(secondKeyEnd, QByteArray(refs).replace("key=\"K\"", "key=\"1\""));
        content.insert(firstKeyEnd, QByteArray(refs).replace("key=\"K\"", "key=\"0\""));
        content.replace("        </animation>", timelines + "</animation>");
        ProjectFolderFixture project;
        project.writeImage(QStringLiteral("a.png"), ProjectFolderFixture::solid(8, 8, 0xff00ff00));
        const QString source = project.path("source.kelx");
        QVERIFY(putBytes(source, content));
        ScriptedPrompts prompts;
        KelxData& document = project.document;
        // Both forms start again from the source, so the kelj round does not depend on what the
        // kelx round wrote.
        for (const QString form : {"kelx", "kelj"}) {
            document.clear();
            QVERIFY(document.openFile(source));
            const QString first = project.path("first." + form);
            const QString second = project.path("second." + form);
            QVERIFY(document.saveFile(document.filePath(), first, false, false));
            QVERIFY(openAndSave(document, first, second));
            const QByteArray written = fileBytes(second);
            const QByteArray expected = fileBytes(first);
            QVERIFY2(written == expected, qPrintable(form + ": " + firstDifference(written, expected)));
            // The bone below the skin is written, under the skin's entry.
            if (refs.contains("skin_type") && form == QLatin1String("kelx"))
                QVERIFY2(expected.contains("parent=\"2\""), expected.constData());
        }
    }
};

QTEST_MAIN(TestResaveStability)
#include "tst_resavestability.moc"
