#include <QtTest>


#include "document/fixtureproject.h"
#include "document/kelxdata.h"
#include "document/projectfolderfixture.h"
#include "document/projectiohelpers.h"
#include "support/scriptedprompts.h"
#include "support/testsupport.h"

// The fixture project of tests/fixtures/project, built in code, is saved as
// the golden files there. With KELVANE_REGENERATE_FIXTURES set the images and
// golden files are written anew (review the difference before committing).
namespace {

const bool regenerate = qEnvironmentVariableIsSet("KELVANE_REGENERATE_FIXTURES");

const QStringList goldenNames{"hero.kelx", "hero_compact.kelx"};

}

class TestProjectRoundTrip : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
        KelvaneSettings::showMessageAboutMissingImages = false;
        KelvaneSettings::pixelArtMode = false;
        if (regenerate) {
            ProjectFolderFixture scratch;
            scratch.writeAtlas();
            FixtureProject::drawFiles(scratch.document.filePath());
            copyTree(scratch.document.filePath(), TestSupport::fixturePath("project"), {});
        }
    }

    void cleanup() { KelvaneSettings::prettifyXML = true; }

    void savingTheFixtureGivesTheGolden_data()
    {
        QTest::addColumn<bool>("pretty");
        QTest::addColumn<QString>("golden");
        QTest::newRow("indented") << true << "hero.kelx";
        QTest::newRow("compact") << false << "hero_compact.kelx";
    }
    void savingTheFixtureGivesTheGolden()
    {
        QFETCH(bool, pretty);
        QFETCH(QString, golden);
        ProjectFolderFixture project;
        copyTree(TestSupport::fixturePath("project"), project.document.filePath(), goldenNames);
        FixtureProject::build(project.document);
        KelvaneSettings::prettifyXML = pretty;

        const QString target = project.path(golden);
        QVERIFY(project.document.saveFile(project.document.filePath(), target, false, false));
        const QByteArray written = fileBytes(target);
        if (regenerate)
            QVERIFY(putBytes(TestSupport::fixturePath("project/" + golden), written));
        const QByteArray expected = fileBytes(TestSupport::fixturePath("project/" + golden));
        QVERIFY2(written == expected, qPrintable(firstDifference(written, expected)));
    }

    // Open then save gives the same bytes, so nothing is lost or reordered.
    void openThenSaveKeepsTheBytes_data() { savingTheFixtureGivesTheGolden_data(); }
    void openThenSaveKeepsTheBytes()
    {
        QFETCH(bool, pretty);
        QFETCH(QString, golden);
        ProjectFolderFixture project;
        copyTree(TestSupport::fixturePath("project"), project.document.filePath(), {});
        KelvaneSettings::prettifyXML = pretty;
        KelxData& document = project.document;
        document.clear();
        ScriptedPrompts prompts;

        QVERIFY(document.openFile(project.path(golden)));
        const QString target = project.path("again.kelx");
        QVERIFY(document.saveFile(document.filePath(), target, false, false));
        const QByteArray expected = fileBytes(project.path(golden));
        const QByteArray written = fileBytes(target);
        QVERIFY2(written == expected, qPrintable(firstDifference(written, expected)));
        QCOMPARE(document.projectFileName, target);
    }

private:
    QTemporaryDir settingsDir;
};

QTEST_MAIN(TestProjectRoundTrip)
#include "tst_projectroundtrip.moc"
