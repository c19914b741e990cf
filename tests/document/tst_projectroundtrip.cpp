/*
 * Saves a project built in code and compares the bytes with stored golden files, in two forms with
 * and without indentation, then opens those files and checks that saving them again gives the same
 * bytes. A last test follows keys at time 1 through reading and writing in both forms, with the
 * key times turned into one line of text for comparison. The tests work on copies in a folder
 * fixture, and the stored files are written only when the environment variable is set. The
 * indentation switches are global settings, which are put back after each test.
 */
#include <QtTest>

#include "document/kelxdata.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/mainlinekey.h"
#include "model/timeline.h"
#include "model/timelinekey.h"
#include "support/fixtureproject.h"
#include "support/projectfolderfixture.h"
#include "support/projectiohelpers.h"
#include "support/scriptedprompts.h"
#include "support/testsupport.h"
#include "variables/valkey.h"
#include "variables/valline.h"
#include "variables/valuelineholder.h"

// The fixture project of tests/fixtures/project, built in code, is saved in
// both file forms as the golden files there. With KELVANE_REGENERATE_FIXTURES
// set the images and golden files are written anew (review the difference
// before committing), and so are those of tests/fixtures/keytimes.
namespace {

// Being set is what counts, so an empty value also turns regeneration on.
const bool regenerate = qEnvironmentVariableIsSet("KELVANE_REGENERATE_FIXTURES");

const QStringList goldenNames{"hero.kelx", "hero_compact.kelx", "hero.kelj", "hero_compact.kelj"};

// The indentation switch of a file form.
bool& prettify(const QString& form)
{
    // The reference lets a caller assign straight to the setting; a form other than "json" selects
    // the XML switch.
    return form == "json" ? KelvaneSettings::prettifyJson : KelvaneSettings::prettifyXML;
}

// The times of the variable and tag keys, "name: t t ...".
QString lineTimes(const QString& name, const ValueLineHolder& lines)
{
    // Tag times follow the variable times with no mark between them, so one variable key at 1 and
    // one tag key at 1 give "1 1".
    QStringList times;
    auto add = [&times](const ValLine& line) {
        for (int k = 0; k < line.keyCount(); ++k)
            times << QString::number(line.valKey(k)->time());
    };
    for (const auto& line : lines.intLines)
        add(line);
    add(lines.tagLine);
    return name + ":" + (times.isEmpty() ? QString() : " " + times.join(' '));
}

// Every key time of the first animation, line by line.
QString keyTimes(KelxData& document)
{
    // Without an entity or animation the result is a plain text, so a comparison fails readably
    // instead of following a null pointer.
    Animation* animation = document.entity(0) ? document.entity(0)->animation(0) : nullptr;
    if (!animation)
        return QStringLiteral("no animation");
    QStringList lines;
    QStringList times;
    for (int k = 0; k < animation->mainlineKeyCount(); ++k)
        times << QString::number(animation->mainlineKey(k)->currentTime());
    lines << "mainline: " + times.join(' ');
    for (int t = 0; t < animation->timelineCount(); ++t) {
        Timeline* timeline = animation->timeline(t);
        times.clear();
        for (int k = 0; k < timeline->keyCount(); ++k)
            times << QString::number(timeline->key(k)->time(true));
        lines << timeline->name() + ": " + times.join(' ');
        // A timeline without variable or tag keys gets no entry here, whereas the animation's own
        // entry below is added even when it is empty.
        if (timeline->valueLines()->anyValLinesHaveKeys())
            lines << lineTimes(timeline->name() + " variables", *timeline->valueLines());
    }
    lines << lineTimes(QStringLiteral("animation variables and tags"), *animation->valueLines());
    return lines.join(QStringLiteral("; "));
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
        // The images are drawn in a scratch folder and copied to the fixture tree here, before the
        // first test copies that tree into its own folder.
        if (regenerate) {
            ProjectFolderFixture scratch;
            scratch.writeAtlas();
            FixtureProject::drawFiles(scratch.document.filePath());
            copyTree(scratch.document.filePath(), TestSupport::fixturePath("project"), {});
        }
    }

    // Qt Test calls this after each data row, also a failed one, so a compact row cannot change
    // the indentation of the next.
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
        // When regenerating, the golden is replaced before it is read back, so the comparison
        // below then holds by construction and tells nothing about a changed format.
        if (regenerate)
            QVERIFY(putBytes(TestSupport::fixturePath("project/" + golden), written));
        const QByteArray expected = fileBytes(TestSupport::fixturePath("project/" + golden));
        // Two empty arrays would compare equal, so an empty golden has to fail first.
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
        // Saving under another name keeps the opened file as the reference, and the suffix keeps
        // the form: hero_compact.kelj is written to again.kelj.
        const QString target = project.path("again." + QFileInfo(golden).suffix());
        QVERIFY(document.saveFile(document.filePath(), target, false, false));
        const QByteArray expected = fileBytes(project.path(golden));
        const QByteArray written = fileBytes(target);
        QVERIFY2(written == expected, qPrintable(firstDifference(written, expected)));
        QCOMPARE(document.projectFileName, target);
    }

    // A key one millisecond in, on every kind of line, keeps its time through
    // each form: read, written byte for byte as the golden file of the form
    // it is saved in, and read back.
    void keysOneMillisecondIn_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        // Two forms read times two forms written gives four rows, so conversion between the forms
        // is covered too.
        for (const QString from : {"kelx", "kelj"}) {
            for (const QString to : {"kelx", "kelj"})
                QTest::newRow(qPrintable(from + " to " + to)) << from << to;
        }
    }
    void keysOneMillisecondIn()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        const QString expected = QStringLiteral("mainline: 0 1; root: 0 1; torso: 0 1; torso variables: 1; hip: 0 1; "
                                                "footsteps: 1; hit: 1; animation variables and tags: 1 1");
        ProjectFolderFixture project;
        copyTree(TestSupport::fixturePath("project"), project.document.filePath(), {".kelx", ".kelj"});
        copyTree(TestSupport::fixturePath("keytimes"), project.document.filePath());
        KelxData& document = project.document;
        document.clear();
        ScriptedPrompts prompts;

        QVERIFY(document.openFile(project.path("keytimes." + from)));
        QCOMPARE(keyTimes(document), expected);
        const QString target = project.path("saved." + to);
        QVERIFY(document.saveFile(document.filePath(), target, false, false));
        // Clearing first makes the second list of times come from the saved file and not from what
        // was still in memory.
        document.clear();
        QVERIFY(document.openFile(target));
        QCOMPARE(keyTimes(document), expected);

        // The golden is chosen by the form written, so both source forms are held to the same
        // bytes; when regenerating, the later of the two rows has the last word.
        const QByteArray written = fileBytes(target);
        if (regenerate)
            QVERIFY(putBytes(TestSupport::fixturePath("keytimes/keytimes." + to), written));
        const QByteArray golden = fileBytes(TestSupport::fixturePath("keytimes/keytimes." + to));
        QVERIFY(!golden.isEmpty());
        QVERIFY2(written == golden, qPrintable(firstDifference(written, golden)));
    }
};

QTEST_MAIN(TestProjectRoundTrip)
#include "tst_projectroundtrip.moc"
