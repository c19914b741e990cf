#include <QtTest>

#include "document/fixtureproject.h"
#include "document/kelxdata.h"
#include "document/projectfolderfixture.h"
#include "document/projectiohelpers.h"
#include "support/scriptedprompts.h"
#include "support/testsupport.h"

// The fixture project of tests/fixtures/project, built in code, is saved in
// both file forms as the golden files there. With KELVANE_REGENERATE_FIXTURES
// set the images and golden files are written anew (review the difference
// before committing).
namespace {

const bool regenerate = qEnvironmentVariableIsSet("KELVANE_REGENERATE_FIXTURES");

const QStringList goldenNames{"hero.kelx", "hero_compact.kelx", "hero.kelj", "hero_compact.kelj"};

// The indentation switch of a file form.
bool& prettify(const QString& form)
{
    return form == "json" ? KelvaneSettings::prettifyJson : KelvaneSettings::prettifyXML;
}

}

class TestProjectRoundTrip : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        TestSupport::isolateSettings();
        KelvaneSettings::showMessageAboutMissingImages = false;
        KelvaneSettings::pixelArtMode = false;
        if (regenerate) {
            ProjectFolderFixture scratch;
            scratch.writeAtlas();
            FixtureProject::drawFiles(scratch.document.filePath());
            copyTree(scratch.document.filePath(), TestSupport::fixturePath("project"), {});
        }
    }

    void cleanup()
    {
        KelvaneSettings::prettifyXML = true;
        KelvaneSettings::prettifyJson = true;
    }

    void savingTheFixtureGivesTheGolden_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<bool>("pretty");
        QTest::addColumn<QString>("golden");
        QTest::newRow("xml indented") << "xml" << true << "hero.kelx";
        QTest::newRow("xml compact") << "xml" << false << "hero_compact.kelx";
        QTest::newRow("json indented") << "json" << true << "hero.kelj";
        QTest::newRow("json compact") << "json" << false << "hero_compact.kelj";
    }
    void savingTheFixtureGivesTheGolden()
    {
        QFETCH(QString, form);
        QFETCH(bool, pretty);
        QFETCH(QString, golden);
        ProjectFolderFixture project;
        copyTree(TestSupport::fixturePath("project"), project.document.filePath(), goldenNames);
        FixtureProject::build(project.document);
        prettify(form) = pretty;

        const QString target = project.path(golden);
        QVERIFY(project.document.saveFile(project.document.filePath(), target, false, false));
        const QByteArray written = fileBytes(target);
        if (regenerate)
            QVERIFY(putBytes(TestSupport::fixturePath("project/" + golden), written));
        const QByteArray expected = fileBytes(TestSupport::fixturePath("project/" + golden));
        QVERIFY(!expected.isEmpty());
        QVERIFY2(written == expected, qPrintable(firstDifference(written, expected)));
        QCOMPARE(project.undoStack.count(), 0);
    }

    // Open then save gives the same bytes, so nothing is lost or reordered.
    void openThenSaveKeepsTheBytes_data() { savingTheFixtureGivesTheGolden_data(); }
    void openThenSaveKeepsTheBytes()
    {
        QFETCH(QString, form);
        QFETCH(bool, pretty);
        QFETCH(QString, golden);
        ProjectFolderFixture project;
        copyTree(TestSupport::fixturePath("project"), project.document.filePath(), {});
        prettify(form) = pretty;
        KelxData& document = project.document;
        document.clear();
        ScriptedPrompts prompts;

        QVERIFY(document.openFile(project.path(golden)));
        const QString target = project.path("again." + QFileInfo(golden).suffix());
        QVERIFY(document.saveFile(document.filePath(), target, false, false));
        const QByteArray expected = fileBytes(project.path(golden));
        const QByteArray written = fileBytes(target);
        QVERIFY2(written == expected, qPrintable(firstDifference(written, expected)));
        QCOMPARE(document.projectFileName, target);
    }
};

QTEST_MAIN(TestProjectRoundTrip)
#include "tst_projectroundtrip.moc"
