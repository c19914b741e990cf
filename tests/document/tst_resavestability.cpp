#include <QtTest>

#include "document/kelxdata.h"
#include "document/projectfolderfixture.h"
#include "document/projectiohelpers.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/mainlinekey.h"
#include "model/zorderref.h"
#include "support/scriptedprompts.h"
#include "support/testsupport.h"

// What a save writes reads back to the project that the next save writes
// again byte for byte: open -> save -> open -> save gives two equal files.
namespace {

// Opens from, saves to; false when either fails.
bool openAndSave(KelxData& document, const QString& from, const QString& to)
{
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
        KelvaneSettings::showMessageAboutMissingImages = false;
        KelvaneSettings::pixelArtMode = false;
    }

    // Every project fixture and every damaged file the reader accepts, saved in both forms.
    void everyReadableFixture_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("form");
        for (const QString folder : {"project", "malformed"}) {
            const QStringList names = QDir(TestSupport::fixturePath(folder))
                                          .entryList({"*.kelx", "*.kelj"}, QDir::Files, QDir::Name);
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
        const QString folder = fixture.section('/', 0, 0);
        if (folder == QLatin1String("project"))
            copyTree(TestSupport::fixturePath(folder), project.document.filePath());
        else
            project.writeImage(QStringLiteral("a.png"), ProjectFolderFixture::solid(8, 8, 0xff00ff00));
        const QString source = project.path("source." + fixture.section('.', -1));
        QVERIFY(QFile::copy(TestSupport::fixturePath(fixture), source));
        ScriptedPrompts prompts;
        KelxData& document = project.document;

        document.clear();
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
        QCOMPARE(animation->mainlineKey(0)->zRef(0)->objectId(), -1);

        const QString first = project.path("first." + form);
        const QString second = project.path("second." + form);
        QVERIFY(document.saveFile(document.filePath(), first, false, false));
        QVERIFY(!fileBytes(first).contains("z_index"));
        QVERIFY(openAndSave(document, first, second));
        const QByteArray written = fileBytes(second);
        QVERIFY2(written == fileBytes(first), qPrintable(firstDifference(written, fileBytes(first))));
    }
};

QTEST_MAIN(TestResaveStability)
#include "tst_resavestability.moc"
