/*
 * Saves projects through saveFile in the .kelx and .kelj forms and as autosaves, then checks the
 * bytes written, the project name the document keeps, the prompts shown and the files left in the
 * folder. Tests that need an edit, a clear or a cancel in the middle of an autosave run it as a
 * stepped job and act on the first status bar message. Dialogs are answered by a scripted prompts
 * object, created and filled before the save. The settings are global and there is no cleanup
 * method, so a test that changes a switch sets it back itself.
 */
#include <QtTest>

#include <QMainWindow>
#include <QStatusBar>
#include <QUndoCommand>
#include <QXmlStreamReader>

#include "document/commands/keys/deletemainlinekeycommand.h"
#include "document/commands/keys/deletetimelinekeycommand.h"
#include "document/commands/refs/changeparentingcommand.h"
#include "document/file.h"
#include "document/folder.h"
#include "document/kelxdata.h"
#include "document/steppedjob.h"
#include "document/longjob.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/mainlinekey.h"
#include "model/object.h"
#include "model/objectref.h"
#include "variables/keytimechangeinstructionset.h"
#include "packing/folderfilereplacemer.h"
#include "model/timeline.h"
#include "model/timelinekey.h"
#include "support/filesizelimit.h"
#include "support/fixtureproject.h"
#include "support/projectfolderfixture.h"
#include "support/projectiohelpers.h"
#include "support/scriptedprompts.h"
#include "support/testsupport.h"

namespace {

// Runs an autosave as the window runs it: a job whose turns give the loop back, so
// what the loop does meanwhile (an edit, a clear) happens between two checkpoints.
bool autoSaveAsJob(KelxData& document, const QString& target)
{
    // The job's function holds references to these locals. They outlive the job, because it is
    // declared after them and so destroyed before them.
    bool written = false;
    // Taken before the job starts, so a clear of the document between two turns does not change
    // the folder passed to the save.
    const QString folder = document.filePath();
    SteppedJob job(QStringLiteral("AutoSave"),
                   [&]() { written = document.saveFile(folder, target, false, true); });
    job.start();
    // The wait has to be the left operand, since written gets its value while the job runs. The
    // result is true only if the job ended within the 600000 ms and the save itself reported
    // success.
    return QTest::qWaitFor([&]() { return !job.isRunning(); }, 600000) && written;
}

// Renames the first entity: an edit made while an autosave runs the event loop.
class RenameCommand : public QUndoCommand
{
public:
    // Construction stores the new name and changes nothing; the rename happens when the command is
    // pushed, because QUndoStack::push calls redo.
    RenameCommand(KelxData* document, const QString& name) : document(document), name(name) {}
    void redo() override { swap(); }
    void undo() override { swap(); }

private:
    // Exchanges the stored name with the entity's, which lets one method serve both directions:
    // after redo the entity is "villain" and the command holds "hero", and undo swaps them back.
    // The entity is looked up by index on each call, so the document must still have one.
    void swap()
    {
        Entity* entity = document->entity(0);
        const QString old = entity->name();
        entity->setName(name);
        name = old;
    }
    KelxData* document;
    QString name;
};

// A project of one entity whose sprite shows a.png, and the sound step.wav.
void fillProject(ProjectFolderFixture& project)
{
    project.writeStandardProject();
    KelxData& document = project.document;
    // The animation used a few lines below is not appended here, unlike in absolutePose, which
    // passes false and adds an animation of its own.
    Entity* entity = new Entity(true);
    document.appendEntity(entity, -1);
    entity->setName(QStringLiteral("hero"));
    Object* sprite = new Object(QStringLiteral("body"), SpriteObjectType);
    entity->appendObject(sprite, -1, true);
    Timeline* timeline = entity->animation(0)->appendObjectAsTimeline(sprite);
    TimelineKey* key = new TimelineKey(DisplayInfo(), 0);
    key->fileInfo().setFile(document.file(QStringLiteral("a.png"), true));
    timeline->appendTimelineKey(key, true, true);
    // No key refers to the sound; asking for it gives it a place in the file table. The order
    // matters to folderTable, which expects the root folder of a.png as folder 0 and sounds as
    // folder 1.
    document.file(QStringLiteral("sounds/step.wav"), true);
}

// Keys enough for each form of the project to pass 64 KiB.
void growProject(KelxData& document)
{
    Timeline* timeline = document.entity(0)->animation(0)->timeline(0);
    // Starts at 1 because fillProject has already put a key at time 0, so the timeline ends with
    // 600 keys at times 0 to 599. Passing 65536 bytes then takes about 110 bytes a key;
    // fullDiskKeepsTheOldFile checks that the size is reached.
    for (int k = 1; k < 600; ++k) {
        DisplayInfo info;
        info.setX(k);
        timeline->appendTimelineKey(new TimelineKey(info, k), true, true);
    }
}

// Lists the elements directly below the root in document order, duplicates included. Input that is
// not well formed gives a single "error: ..." entry, so a comparison with the expected names fails
// and shows the parser's reason.
QStringList rootChildren(const QByteArray& xml)
{
    QStringList names;
    QXmlStreamReader reader(xml);
    int depth = 0;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            // The depth is tested before it is raised, so the root is met at 0 and its children at
            // 1. For <a><b><c/></b><d/></a> the result is b and d, as c is met at 2.
            if (depth == 1)
                names << reader.name().toString();
            ++depth;
        } else if (reader.isEndElement()) {
            --depth;
        }
    }
    return reader.hasError() ? QStringList{"error: " + reader.errorString()} : names;
}

// Edits of the fixture's walk after which the torso's earlier snapshot key no longer holds.
enum WalkEdit { DeleteLaterTorsoKey, DeleteLaterMainlineKey, MoveLaterMainlineKey, ReparentLaterTorso };

// Expects the built fixture project: objects named torso and upper_arm, and a second key on both
// the mainline and the torso's timeline. Index 1 is the later key, and the lookups are used
// without a null check. The edit is passed as an int because it comes from a test data column.
void editWalk(KelxData& document, int edit)
{
    Animation* walk = document.entity(0)->animation(0);
    Object* torso = document.entity(0)->objectFromName(QStringLiteral("torso"));
    Timeline* torsoLine = walk->timelineFromObjectId(torso->id());
    MainlineKey* later = walk->mainlineKey(1);
    switch (edit) {
    case DeleteLaterTorsoKey:
        document.pushUndo(new DeleteTimelineKeyCommand(torsoLine->key(1)));
        break;
    case DeleteLaterMainlineKey:
        document.pushUndo(new DeleteMainlineKeyCommand(later));
        break;
    // The braces are required: C++ does not allow a switch to jump to a later label past the
    // initialisation of a local in the same scope.
    case MoveLaterMainlineKey: {
        KeyTimeChangeInstructionSet moves;
        // The key is identified by its present time, so the instruction reads as a move from that
        // time to 700.
        moves.appendChange(0, later->currentTime(), 700);
        walk->setLinesToMovedLinesCommand(moves);
        break;
    }
    // The torso must have a parent bone in this key, since that parent's unmapped info is read
    // directly. The command gets this info for the present parent and for upper_arm, both taken
    // before anything is changed.
    case ReparentLaterTorso: {
        ObjectRef* ref = later->refFromId(torso->id(), -1);
        Object* upperArm = document.entity(0)->objectFromName(QStringLiteral("upper_arm"));
        ObjectRef* upper = later->refFromId(upperArm->id(), -1);
        document.pushUndo(new ChangeParentingCommand(*later, nullptr, ref, upper, ref->parentBoneRef()->unmappedInfo(),
                                                     upper->unmappedInfo(), false));
        break;
    }
    default:
        break;
    }
}

}

class TestProjectSave : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Isolation comes first, before a setting is touched. The two switches set afterwards are
        // the state the tests below start from.
        TestSupport::isolateSettings();
        KelvaneSettings::prettifyXML = true;
        KelvaneSettings::showMessageAboutSavingToTheWrongDirectory = true;
    }

    void givenNameIsWrittenCompletely()
    {
        ProjectFolderFixture project;
        fillProject(project);
        // The mixed-case suffix shows that a name given by the caller is accepted in either case
        // and kept as it is spelled. A name from the dialog is treated differently, see
        // saveDialogNames.
        const QString target = project.path("Hero.KeLx");
        // With an older file in place the save has to replace content, not just create a file.
        QVERIFY(putBytes(target, "old"));

        QVERIFY(project.document.saveFile(project.document.filePath(), target, false, false));
        QCOMPARE(project.document.projectFileName, target);
        const QByteArray written = fileBytes(target);
        QVERIFY(written.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kelvane_data"));
        // The two folders are the root folder holding a.png and the sounds folder, both written
        // before the entity.
        QCOMPARE(rootChildren(written), QStringList({"folder", "folder", "entity"}));
        // A suppression left over from the save would hold back later autosaves, which are refused
        // while one is in force, as autoSaveWaitsWhileSuppressed shows.
        QCOMPARE(KelvaneSettings::autoSaveSuppressionQueue.size(), 0);
        // Nothing but the project itself is left in the folder.
        QCOMPARE(QDir(project.document.filePath()).entryList({"*.KeLx*", "*.kelx*"}, QDir::Files),
                 QStringList{"Hero.KeLx"});
    }

    // A name the save cannot write leaves whatever was there and says so.
    void failedSaveKeepsTheOldFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("error");
        QTest::newRow("unknown extension") << "hero.txt" << "Error: Cannot write file ";
        QTest::newRow("no extension") << "hero" << "Error: Cannot write file ";
        QTest::newRow("missing folder, json") << "nowhere/hero.kelj" << "Error: Cannot write file ";
        QTest::newRow("missing folder") << "nowhere/hero.kelx" << "Error: Cannot write file ";
    }
    void failedSaveKeepsTheOldFile()
    {
        QFETCH(QString, name);
        QFETCH(QString, error);
        ProjectFolderFixture project;
        fillProject(project);
        const QString target = project.path(name);
        // The result is not checked because in the "nowhere" rows the folder does not exist and
        // nothing can be put there.
        putBytes(target, "precious");
        // A recognisable earlier name makes it visible if a failed save takes over the new one.
        project.document.projectFileName = QStringLiteral("before.kelx");

        StderrCapture errors;
        QVERIFY(!project.document.saveFile(project.document.filePath(), target, false, false));
        // Only the start of the message is compared, up to and including the path, which leaves
        // the reason after it open.
        QVERIFY2(errors.text().startsWith(error + target), qPrintable(errors.text()));
        // The old content can be compared only where it could be written, so rows whose folder
        // does not exist skip this check.
        if (QFileInfo(target).dir().exists())
            QCOMPARE(fileBytes(target), QByteArray("precious"));
        QCOMPARE(project.document.projectFileName, QStringLiteral("before.kelx"));
        QCOMPARE(KelvaneSettings::autoSaveSuppressionQueue.size(), 0);
    }

    // On a full disk no form replaces the file: the save answers false with
    // the system's reason and leaves no temporary file behind.
    void fullDiskKeepsTheOldFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("autoSave");
        QTest::newRow("xml") << "hero.kelx" << false;
        QTest::newRow("json") << "hero.kelj" << false;
        QTest::newRow("autosave") << "hero.autosave.kelx" << true;
    }
    void fullDiskKeepsTheOldFile()
    {
        QFETCH(QString, name);
        QFETCH(bool, autoSave);
        ProjectFolderFixture project;
        fillProject(project);
        // The project must be much larger than the limit set below, so that the save fails while
        // writing its content.
        growProject(project.document);
        const QString target = project.path(name);
        // Short enough to stay below the limit and unlike what a save writes, so a partly replaced
        // file cannot be mistaken for it.
        const QByteArray old("<kelvane_data generator=\"the project as it was\"/>\n");
        QVERIFY(putBytes(target, old));
        const QDir folder(project.document.filePath());
        // Hidden files are listed too, so a temporary file with a leading dot would be noticed.
        // The list is taken after the old file is written, so that file belongs to both lists.
        const QStringList before = folder.entryList(QDir::Files | QDir::Hidden);

        // The outcome is handed back as one text: arg turns the bool into 0 or 1, and the captured
        // error output follows the bar. A refused save therefore starts with "0|".
        const QString answer = withFileSizeLimit(12345, [&]() {
            StderrCapture errors;
            const bool saved = project.document.saveFile(project.document.filePath(), target, false, autoSave);
            return QStringLiteral("%1|%2").arg(saved).arg(errors.text());
        });
        // Exceeding a file size limit is reported as EFBIG, while a disk that is really full gives
        // ENOSPC; the expected reason follows the limit used here.
        QCOMPARE(answer, "0|Error: Cannot write file " + target + ": " + qt_error_string(EFBIG) + "\n");
        QCOMPARE(fileBytes(target), old);
        QCOMPARE(folder.entryList(QDir::Files | QDir::Hidden), before);
        // Without the limit the same save goes through.
        QVERIFY(project.document.saveFile(project.document.filePath(), target, false, autoSave));
        // A finished file above 65536 bytes proves that the limit of 12345 was really in the way
        // of the first attempt.
        QVERIFY2(fileBytes(target).size() > 65536, qPrintable(QString::number(fileBytes(target).size())));
    }

    // The XML twin of a JSON save is a copy: the save answers for the
    // project file, and a twin that cannot be written is reported apart.
    void jsonSaveWithTwin_data()
    {
        QTest::addColumn<bool>("twinBlocked");
        QTest::newRow("twin written") << false;
        QTest::newRow("twin blocked") << true;
    }
    void jsonSaveWithTwin()
    {
        QFETCH(bool, twinBlocked);
        ProjectFolderFixture project;
        fillProject(project);
        const QString projectFile = project.path("hero.kelj");
        const QString twin = project.path("hero.kelx");
        // A directory with the twin's name keeps a file from being written there, while the
        // project file beside it is unaffected.
        if (twinBlocked)
            QVERIFY(QDir(project.document.filePath()).mkdir("hero.kelx"));
        ScriptedPrompts prompts;
        KelvaneSettings::alsoSaveKelxWithKelj = true;
        StderrCapture errors;
        const bool saved = project.document.saveFile(project.document.filePath(), projectFile, false, false);
        // Switched off before the first check, because a failing QVERIFY leaves the method at once
        // and would leave the twin on for later tests.
        KelvaneSettings::alsoSaveKelxWithKelj = false;

        QVERIFY(saved);
        QCOMPARE(project.document.projectFileName, projectFile);
        QCOMPARE(Json::decodeBytes(fileBytes(projectFile)).value("entity").toList().size(), 1);
        // isFile is false for the blocking directory as well as for an absent file, so one
        // comparison serves both rows.
        QCOMPARE(QFileInfo(twin).isFile(), !twinBlocked);
        // A blocked twin is reported twice, as a warning through the prompts and on the error
        // output, though the save still answers true.
        QCOMPARE(prompts.warnings.size(), twinBlocked ? 1 : 0);
        if (twinBlocked) {
            QVERIFY2(prompts.warnings.first().contains(twin), qPrintable(prompts.warnings.first()));
            QVERIFY2(errors.text().startsWith("Error: Cannot write file " + twin + ": "), qPrintable(errors.text()));
        }
    }

    // The dialog's name gets the extension of the chosen filter unless it ends
    // in one already (with exact case).
    void saveDialogNames_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("written");
        QTest::newRow("bare, xml filter") << "hero" << "kelx/xml file (*.kelx)" << "hero.kelx";
        // An extension already in the name wins over the filter, so this project is saved as .kelx
        // although the .kelj filter is chosen.
        QTest::newRow("kelx kept") << "hero.kelx" << "kelj/json file (*.kelj)" << "hero.kelx";
        // The comparison is by exact case: .KELX does not count and .kelx is added after it,
        // giving hero.KELX.kelx.
        QTest::newRow("upper case is no extension") << "hero.KELX" << "kelx/xml file (*.kelx)" << "hero.KELX.kelx";
    }
    void saveDialogNames()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, filter);
        QFETCH(QString, written);
        ProjectFolderFixture project;
        fillProject(project);
        ScriptedPrompts prompts;
        // The scripted name and filter are what the dialog will answer, so both must be in place
        // before the save is called.
        prompts.saveFileNames << project.path(chosen);
        prompts.saveFilters << filter;

        // The empty target name is what makes saveFile ask for one.
        QVERIFY(project.document.saveFile(project.document.filePath(), QString(), false, false));
        QCOMPARE(project.document.projectFileName, project.path(written));
        QVERIFY(QFileInfo::exists(project.path(written)));
        // The prompts record a dialog as its title, a bar and the folder it starts in.
        QCOMPARE(prompts.saveDialogs, QStringList{"Save Kelvane Project|" + project.document.filePath()});
        QVERIFY(prompts.homeWarnings.isEmpty());
    }

    // Without prompts installed (no window) the file choice answers as a
    // cancel at once.
    void cancelledDialogSavesNothing_data()
    {
        QTest::addColumn<bool>("scripted");
        QTest::newRow("cancelled") << true;
        QTest::newRow("no prompts installed") << false;
    }
    void cancelledDialogSavesNothing()
    {
        QFETCH(bool, scripted);
        ProjectFolderFixture project;
        fillProject(project);
        // The pointer stays null in the second row, so no prompts are created there and the count
        // of dialogs below is checked only for the scripted row.
        QScopedPointer<ScriptedPrompts> prompts(scripted ? new ScriptedPrompts : nullptr);
        project.document.projectFileName = QStringLiteral("before.kelx");
        QVERIFY(!project.document.saveFile(project.document.filePath(), QString(), false, false));
        if (scripted)
            QCOMPARE(prompts->saveDialogs.size(), 1);
        QCOMPARE(project.document.projectFileName, QStringLiteral("before.kelx"));
        QCOMPARE(QDir(project.document.filePath()).entryList({"*.kelx"}, QDir::Files), QStringList());
    }

    // Saving outside the project folder asks first; only an explicit answer saves.
    void folderWarning_data()
    {
        QTest::addColumn<QList<int>>("choices");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<QString>("written");
        QTest::addColumn<int>("dialogs");
        // The choices are the numbers of the warning's answers: 0 for closing it, 1 for saving
        // there anyway, 2 for going back to the project folder. An empty written name means that
        // no file is expected.
        QTest::newRow("closed warning") << QList<int>{0} << QStringList{"elsewhere/hero"} << false << "" << 1;
        QTest::newRow("save here anyway") << QList<int>{1} << QStringList{"elsewhere/hero"} << true
                                          << "elsewhere/hero.kelx" << 1;
        // The first dialog answers elsewhere/hero, the warning sends the user back, and the second
        // dialog answers hero. That makes two dialogs and one file, hero.kelx in the project
        // folder.
        QTest::newRow("back home, then save there")
            << QList<int>{2} << QStringList{"elsewhere/hero", "hero"} << true << "hero.kelx" << 2;
        // Just one name is scripted here, so the second dialog finds none left and answers as a
        // cancel.
        QTest::newRow("back home, then cancel") << QList<int>{2} << QStringList{"elsewhere/hero"} << false << "" << 2;
    }
    void folderWarning()
    {
        QFETCH(QList<int>, choices);
        QFETCH(QStringList, names);
        QFETCH(bool, saved);
        QFETCH(QString, written);
        QFETCH(int, dialogs);
        ProjectFolderFixture project;
        fillProject(project);
        QDir(project.document.filePath()).mkdir(QStringLiteral("elsewhere"));
        ScriptedPrompts prompts;
        for (int choice : choices)
            prompts.homeChoices << Prompts::HomeDirectoryChoice(choice);
        for (const QString& name : names)
            prompts.saveFileNames << project.path(name);

        // The folder passed in is where the first dialog starts. It does not decide what counts as
        // the project folder: that is the document's own path, where the second dialog opens.
        QCOMPARE(project.document.saveFile(QStringLiteral("/tmp"), QString(), false, false), saved);
        QCOMPARE(prompts.saveDialogs.size(), dialogs);
        // Taking the first warning is valid in each row, because the first name in all four lies
        // in the elsewhere folder.
        QCOMPARE(prompts.homeWarnings.first(), project.path("elsewhere/"));
        if (dialogs > 1)
            QCOMPARE(prompts.saveDialogs.at(1), "Save Kelvane Project|" + project.document.filePath());
        // Both places are checked in every row, so a file that lands in the wrong one fails the
        // test even if the save returns the expected value.
        QCOMPARE(QFileInfo::exists(project.path("elsewhere/hero.kelx")), written == "elsewhere/hero.kelx");
        QCOMPARE(QFileInfo::exists(project.path("hero.kelx")), written == "hero.kelx");
        if (saved)
            QCOMPARE(project.document.projectFileName, project.path(written));
    }

    // Choosing a project file to save: the save dialog through the prompts,
    // and a warning only for a folder other than the project folder.
    void fileChoiceWarnsAboutOtherFolders_data()
    {
        QTest::addColumn<bool>("warningOn");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QList<int>>("choices");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("warnings");
        QTest::newRow("project folder") << true << QStringList{"hero"} << QList<int>{} << "hero.kelx" << 0;
        QTest::newRow("warning off") << false << QStringList{"elsewhere/hero"} << QList<int>{} << "elsewhere/hero.kelx"
                                     << 0;
        QTest::newRow("saved there") << true << QStringList{"elsewhere/hero.kelj"} << QList<int>{1}
                                     << "elsewhere/hero.kelj" << 1;
        QTest::newRow("warning closed") << true << QStringList{"elsewhere/hero"} << QList<int>{0} << "" << 1;
        QTest::newRow("back home") << true << QStringList{"elsewhere/hero", "hero"} << QList<int>{2} << "hero.kelx"
                                   << 1;
        // With no name scripted the dialog answers as a cancel, so the warning is not reached and
        // the result is empty.
        QTest::newRow("cancelled") << true << QStringList{} << QList<int>{} << "" << 0;
    }
    void fileChoiceWarnsAboutOtherFolders()
    {
        QFETCH(bool, warningOn);
        QFETCH(QStringList, names);
        QFETCH(QList<int>, choices);
        QFETCH(QString, answer);
        QFETCH(int, warnings);
        // The elsewhere folder is not created in this test: the choice is made from the path
        // alone.
        ProjectFolderFixture project;
        KelxData& document = project.document;
        ScriptedPrompts prompts;
        for (const QString& name : names)
            prompts.saveFileNames << project.path(name);
        for (int choice : choices)
            prompts.homeChoices << Prompts::HomeDirectoryChoice(choice);
        KelvaneSettings::showMessageAboutSavingToTheWrongDirectory = warningOn;

        // Called directly and not through saveFile, so the chosen path can be checked without a
        // file being written.
        const QString chosen = document.getKelxKeljFileSaveWithWarningAboutDirectory(nullptr, "/tmp/start");
        KelvaneSettings::showMessageAboutSavingToTheWrongDirectory = true;
        // An empty answer has to be compared with an empty string, since project.path would turn
        // it into the path of the folder.
        QCOMPARE(chosen, answer.isEmpty() ? QString() : project.path(answer));
        // Builds a list with as many copies of the folder as warnings are expected: none for 0, a
        // single entry for 1.
        QCOMPARE(prompts.homeWarnings, QVector<QString>(warnings, project.path("elsewhere/")).toList());
        QStringList dialogs{"Save Kelvane Project|/tmp/start"};
        // Two scripted names mean that the user was sent back, and the second dialog then starts
        // in the document's folder instead of the one passed in.
        if (names.size() > 1)
            dialogs << "Save Kelvane Project|" + document.filePath();
        QCOMPARE(prompts.saveDialogs, dialogs);
        // Choosing writes nothing.
        QCOMPARE(QDir(document.filePath()).entryList(QDir::Files), QStringList());
    }

    void folderWarningCheckBoxIsRemembered()
    {
        ProjectFolderFixture project;
        fillProject(project);
        QDir(project.document.filePath()).mkdir(QStringLiteral("elsewhere"));
        ScriptedPrompts prompts;
        // Two names but a single answer are scripted, because the second save goes to the same
        // folder and must no longer ask.
        prompts.saveFileNames << project.path("elsewhere/a") << project.path("elsewhere/b");
        prompts.homeChoices << Prompts::SaveHereAnyway;
        // Zero answers the check box as cleared, which turns the warning off from the next save
        // on.
        prompts.warnAgainAfterHomeWarning = 0;
        QVERIFY(project.document.saveFile(QString(), QString(), false, false));
        QVERIFY(project.document.saveFile(QString(), QString(), false, false));
        QCOMPARE(prompts.homeWarnings.size(), 1);
        // The choice has to reach both the switch in memory, which the second save obeyed, and the
        // stored settings.
        QVERIFY(!KelvaneSettings::showMessageAboutSavingToTheWrongDirectory);
        QCOMPARE(QSettings().value("showMessageAboutSavingToTheWrongDirectory").toBool(), false);
        KelvaneSettings::showMessageAboutSavingToTheWrongDirectory = true;
    }

    void autoSaveWaitsWhileSuppressed()
    {
        ProjectFolderFixture project;
        fillProject(project);
        const QString target = project.path("hero.autosave.kelx");
        KelvaneSettings::startSuppressAutoSave();
        const bool saved = project.document.saveFile(project.document.filePath(), target, false, true);
        // Ended before the first check, so that a failure here does not leave autosaves held back
        // in later tests.
        KelvaneSettings::endSuppressAutoSave();
        QVERIFY(!saved);
        QVERIFY(!QFileInfo::exists(target));
    }

    void autoSaveNeverReplacesTheProjectFile()
    {
        ProjectFolderFixture project;
        fillProject(project);
        const QString target = project.path("hero.autosave.kelx");
        putBytes(target, "the project");
        // What protects the file is its being the document's current project file. The same name
        // is accepted as an autosave target in the next test, where the project is called
        // hero.kelx.
        project.document.projectFileName = target;
        StderrCapture errors;
        QVERIFY(!project.document.saveFile(project.document.filePath(), target, false, true));
        QCOMPARE(fileBytes(target), QByteArray("the project"));
    }

    // An edit during the autosave starts it again; the file holds the edit.
    void autoSaveRestartsAfterAnEdit()
    {
        ProjectFolderFixture project;
        fillProject(project);
        const QString target = project.path("hero.autosave.kelx");
        // The project must have a name other than the autosave's target, or the autosave would be
        // refused. The name is compared again at the end, since an autosave does not take over the
        // project name.
        project.document.projectFileName = project.path("hero.kelx");
        // The edit comes between two turns, once the autosave has told its first progress.
        QStringList messages;
        // Set before the command is pushed, so a message shown in the meantime, or by the
        // restarted autosave, cannot rename the entity a second time.
        bool edited = false;
        connect(project.window.statusBar(), &QStatusBar::messageChanged, [&](const QString& message) {
            messages << message;
            if (!edited) {
                edited = true;
                project.undoStack.push(new RenameCommand(&project.document, QStringLiteral("villain")));
            }
        });

        // The save has to run as a job here: its turns return to the event loop, where the edit is
        // noticed before the file is finished.
        QVERIFY(autoSaveAsJob(project.document, target));
        const QByteArray written = fileBytes(target);
        // The new name must be there and the old one gone, so the file does not mix content from
        // before and after the edit.
        QVERIFY(written.contains("name=\"villain\""));
        QVERIFY(!written.contains("name=\"hero\""));
        // The closing root tag shows that the restarted save was written to its end; trimming
        // allows for a final line break.
        QVERIFY(written.trimmed().endsWith("</kelvane_data>"));
        QVERIFY(messages.contains(QStringLiteral("Changes made. Restarting AutoSave...")));
        QCOMPARE(project.document.projectFileName, project.path("hero.kelx"));
        QCOMPARE(KelvaneSettings::autoSaveSuppressionQueue.size(), 0);
        // An autosave removes nothing from the document and pushes nothing.
        QCOMPARE(project.undoStack.count(), 1);
    }

    // Clearing the document between the autosave's turns abandons it: the last
    // autosave stays as it was.
    void autoSaveStopsWhenTheDocumentIsCleared()
    {
        ProjectFolderFixture project;
        fillProject(project);
        const QString target = project.path("hero.autosave.kelx");
        putBytes(target, "last autosave");
        // Keeps later messages from clearing the document again.
        bool cleared = false;
        connect(project.window.statusBar(), &QStatusBar::messageChanged, [&]() {
            if (!cleared) {
                cleared = true;
                project.document.clear();
            }
        });

        QVERIFY(!autoSaveAsJob(project.document, target));
        QVERIFY(cleared);
        QCOMPARE(fileBytes(target), QByteArray("last autosave"));
        // The pattern also matches names that go on after .kelx, so a temporary file named after
        // the target would show up in the list.
        QCOMPARE(QDir(project.document.filePath()).entryList({"*.kelx*"}, QDir::Files),
                 QStringList{"hero.autosave.kelx"});
    }

    // A cancel (a close of the program) between the autosave's turns stops it:
    // the last autosave stays as it was and nothing else is left in the folder.
    void autoSaveCancelledWritesNothing()
    {
        ProjectFolderFixture project;
        fillProject(project);
        const QString target = project.path("hero.autosave.kelx");
        putBytes(target, "last autosave");
        const QString folder = project.document.filePath();
        // Set after saveFile inside the job, so it shows that the cancelled save returned to its
        // caller and the job's function ran to its end.
        bool returned = false;
        SteppedJob job(QStringLiteral("AutoSave"), [&]() {
            project.document.saveFile(folder, target, false, true);
            returned = true;
        });
        // Cancelled once it has shown its first progress, half way through.
        QObject::connect(project.window.statusBar(), &QStatusBar::messageChanged, &job, &LongJob::cancel);
        job.start();
        // Spins the event loop until the job stops, which gives the job its turns and lets the
        // status message trigger the cancel.
        QTRY_VERIFY(!job.isRunning());
        QCOMPARE(job.outcome(), LongJob::Cancelled);
        QVERIFY(returned);
        QCOMPARE(fileBytes(target), QByteArray("last autosave"));
        QCOMPARE(QDir(folder).entryList({"*.kelx*"}, QDir::Files), QStringList{"hero.autosave.kelx"});
        QCOMPARE(KelvaneSettings::autoSaveSuppressionQueue.size(), 0);
    }

    void autoSaveProgressText()
    {
        ProjectFolderFixture project;
        KelxData& document = project.document;
        // Passed by reference and counted up by the calls: the text is shown with the present
        // count, then the count grows by one. Four calls from 0 therefore show 0, 1, 2 and 3 dots.
        int dots = 0;
        QStringList shown;
        for (int percent : {0, 25, 50, 75}) {
            document.updateAutoSaveStatus(dots, percent);
            shown << project.window.statusBar()->currentMessage();
        }
        QCOMPARE(shown, QStringList({"AutoSaving (0%)", "AutoSaving (25%).", "AutoSaving (50%)..",
                                     "AutoSaving (75%)..."}));
        // At 5 the count starts over, so the row of dots does not grow without end.
        dots = 5;
        document.updateAutoSaveStatus(dots, 10);
        QCOMPARE(dots, 0);
        // While the restart message stands, the count is not raised. From 0 an ordinary call would
        // leave 1, as the loop above shows, so a count still at 0 tells the two cases apart.
        project.window.statusBar()->showMessage(QStringLiteral("Changes made. Restarting AutoSave..."));
        document.updateAutoSaveStatus(dots, 10);
        QCOMPARE(dots, 0);
    }

    // Sprite-sheet folders carry their sheet's number whether or not the
    // sheet is loaded; the root folder has no name.
    void folderTable_data()
    {
        QTest::addColumn<bool>("sheetLoaded");
        QTest::newRow("sheet loaded") << true;
        QTest::newRow("sheet not loaded") << false;
    }
    void folderTable()
    {
        QFETCH(bool, sheetLoaded);
        ProjectFolderFixture project;
        fillProject(project);
        KelxData& document = project.document;
        // Without indentation the folder table is one unbroken string and can be compared as a
        // whole.
        KelvaneSettings::prettifyXML = false;
        // A sprite in a sheet is asked for by the sheet's path in angle brackets followed by its
        // own name. This call and the next one create folders 2 and 3, in that order.
        File* arm = document.file(QStringLiteral("<sheets/hero.json>/arm.png"), true);
        File* b = document.file(QStringLiteral("images/b.png"), true);
        Timeline* timeline = document.entity(0)->animation(0)->timeline(0);
        for (File* file : {arm, b}) {
            // The key count gives free times: with one key present the first new key goes to 100,
            // and with two the next goes to 200.
            TimelineKey* key = new TimelineKey(DisplayInfo(), 100 * timeline->keyCount());
            key->fileInfo().setFile(file);
            timeline->appendTimelineKey(key, true, true);
        }
        if (!sheetLoaded)
            document.spriteSheetCollection()->clear();
        // Confirms that the row has set up the state it is named after, before the save is judged
        // by it.
        QCOMPARE(document.folder(QStringLiteral("<sheets/hero.json>"))->spriteSheet() != nullptr, sheetLoaded);

        const QString target = project.path("hero.kelx");
        QVERIFY(document.saveFile(document.filePath(), target, false, false));
        KelvaneSettings::prettifyXML = true;
        const QByteArray written = fileBytes(target);
        // Cuts out the part from the sheet list to the first entity. indexOf gives -1 when nothing
        // is found, so the check below also fails if one of the two is absent.
        const int start = written.indexOf("<atlas>");
        const int end = written.indexOf("<entity");
        QVERIFY(start > 0 && end > start);
        // The atlas number in folder 2 is the position of its sheet in the list above it, and the
        // folder's name is written empty. The arm's size is taken from its pixmap, while the other
        // two images have fixed sizes.
        QCOMPARE(QString::fromUtf8(written.mid(start, end - start)),
                 QStringLiteral("<atlas><i name=\"sheets/hero.json\"/></atlas>"
                                "<folder id=\"0\">"
                                "<file id=\"0\" name=\"a.png\" width=\"8\" height=\"8\" pivot_x=\"0\" pivot_y=\"1\"/>"
                                "</folder>"
                                "<folder id=\"1\" name=\"sounds\">"
                                "<file id=\"0\" name=\"sounds/step.wav\" type=\"sound\"/></folder>"
                                "<folder id=\"2\" name=\"\" atlas=\"0\">"
                                "<file id=\"0\" name=\"arm.png\" width=\"%1\" height=\"%2\" pivot_x=\"0\" "
                                "pivot_y=\"1\"/></folder>"
                                "<folder id=\"3\" name=\"images\">"
                                "<file id=\"0\" name=\"images/b.png\" width=\"4\" height=\"4\" pivot_x=\"0\" "
                                "pivot_y=\"1\"/></folder>")
                     .arg(arm->pixmap().width())
                     .arg(arm->pixmap().height()));
    }

    // The absolute pose of a sprite reference of the first mainline key; a key
    // without an image names no folder and file.
    void absolutePose_data()
    {
        QTest::addColumn<bool>("withImage");
        QTest::addColumn<QString>("attributes");
        // The key is at 100, 50 with its pivot in the middle of a 40 by 20 image. Half the width
        // is taken off x, 100 - 20 = 80; y is written with its sign turned and half the height
        // added, -50 + 10 = -40.
        QTest::newRow("image") << true
                               << "name=\"body\" folder=\"0\" file=\"0\" abs_x=\"80\" abs_y=\"-40\" abs_angle=\"360\" "
                                  "abs_scale_x=\"1\" abs_scale_y=\"1\" abs_a=\"1\"";
        // Without an image there is no size to shift by, so the position stays 100 and -50.
        QTest::newRow("no image") << false
                                  << "name=\"body\" abs_x=\"100\" abs_y=\"-50\" abs_angle=\"360\" abs_scale_x=\"1\" "
                                     "abs_scale_y=\"1\" abs_a=\"1\"";
    }
    void absolutePose()
    {
        QFETCH(bool, withImage);
        QFETCH(QString, attributes);
        ProjectFolderFixture project;
        project.writeImage(QStringLiteral("parts/wide.png"), ProjectFolderFixture::solid(40, 20, 0xff0000ff));
        KelxData& document = project.document;
        Entity* entity = new Entity(false);
        document.appendEntity(entity, -1);
        Object* sprite = new Object(QStringLiteral("body"), SpriteObjectType);
        entity->appendObject(sprite, -1, true);
        Animation* animation = new Animation(QStringLiteral("pose"), false);
        entity->appendAnimation(animation);
        Timeline* timeline = animation->appendObjectAsTimeline(sprite);
        // The second key at 500 exists so that the count at the end can show that it carries no
        // pose.
        for (int time : {0, 500}) {
            MainlineKey* mainKey = new MainlineKey;
            animation->appendMainlineKey(mainKey, time, true, true, false);
            DisplayInfo info;
            info.setX(100);
            info.setY(50);
            TimelineKey* key = new TimelineKey(info, time);
            if (withImage)
                key->fileInfo().setFile(document.file(QStringLiteral("parts/wide.png"), true));
            // Set after the file, so the centred pivot stands whatever setFile puts into the key.
            key->displayInfo().setPivot(0.5, 0.5, false);
            timeline->appendTimelineKey(key, true, true);
            mainKey->appendRef(timeline, -1);
        }
        KelvaneSettings::saveAbsoluteAnimationPoseData = true;
        const bool saved = document.saveFile(document.filePath(), project.path("pose.kelx"), false, false);
        KelvaneSettings::saveAbsoluteAnimationPoseData = false;
        QVERIFY(saved);
        const QByteArray written = fileBytes(project.path("pose.kelx"));
        // The expected text runs from the reference's id to its timeline, so the order of the
        // attributes is tested along with their values.
        QVERIFY2(written.contains("<object_ref id=\"0\" " + attributes.toUtf8() + " timeline=\"0\""),
                 written.constData());
        // Only the first mainline key carries the pose.
        QCOMPARE(written.count("abs_x"), 1);
    }

    // A save leaves nothing behind for the next one: after save, edit, save
    // the second file is what a first save of the edited project writes, and
    // it reads back to the same project.
    void editAfterASaveIsWrittenAsIfFresh_data()
    {
        QTest::addColumn<int>("edit");
        QTest::addColumn<QString>("form");
        QTest::addColumn<bool>("autoSave");
        const QVector<QPair<int, QString>> edits{{DeleteLaterTorsoKey, "delete the later torso key"},
                                                 {DeleteLaterMainlineKey, "delete the later mainline key"},
                                                 {MoveLaterMainlineKey, "move the later mainline key"},
                                                 {ReparentLaterTorso, "reparent the later torso"}};
        // Four edits in two forms make eight rows; the autosave row below is the ninth.
        for (const auto& edit : edits) {
            for (const QString form : {"kelx", "kelj"})
                QTest::newRow(qPrintable(edit.second + " as " + form)) << edit.first << form << false;
        }
        // The cast is needed because the column is declared as int and Qt Test checks the type of
        // the data; in the loop the pair has already converted the value.
        QTest::newRow("delete the later torso key after an autosave")
            << int(DeleteLaterTorsoKey) << "kelx" << true;
    }
    void editAfterASaveIsWrittenAsIfFresh()
    {
        QFETCH(int, edit);
        QFETCH(QString, form);
        QFETCH(bool, autoSave);
        // Holds the reference: the bytes of a project that is built, edited and saved just once.
        // The block ends that project's life before the second one is built.
        QByteArray fresh;
        {
            ProjectFolderFixture project;
            copyTree(TestSupport::fixturePath("project"), project.document.filePath(), {".kelx", ".kelj"});
            FixtureProject::build(project.document);
            editWalk(project.document, edit);
            const QString target = project.path("fresh." + form);
            QVERIFY(project.document.saveFile(project.document.filePath(), target, false, false));
            fresh = fileBytes(target);
        }
        ProjectFolderFixture project;
        KelxData& document = project.document;
        copyTree(TestSupport::fixturePath("project"), document.filePath(), {".kelx", ".kelj"});
        FixtureProject::build(document);
        // In the autosave row the earlier save is an autosave, which must leave as little behind
        // in the document as an ordinary one.
        const QString first = project.path(autoSave ? "hero.autosave.kelx" : "first." + form);
        QVERIFY(document.saveFile(document.filePath(), first, false, autoSave));
        // The same edit as on the reference project, with a save before it as the only difference.
        // Anything that save kept in the document and used again would show in the second file.
        editWalk(document, edit);
        const QString second = project.path("second." + form);
        QVERIFY(document.saveFile(document.filePath(), second, false, false));
        const QByteArray written = fileBytes(second);
        QVERIFY(!written.isEmpty());
        QVERIFY2(written == fresh, qPrintable(firstDifference(written, fresh)));

        // The last part compares a reopened and resaved copy with the same reference, so reading
        // must restore everything that the writer depends on.
        document.clear();
        QVERIFY(document.openFile(second));
        const QString third = project.path("third." + form);
        QVERIFY(document.saveFile(document.filePath(), third, false, false));
        QVERIFY2(fileBytes(third) == fresh, qPrintable(firstDifference(fileBytes(third), fresh)));
    }

    // A name JSON holds and XML cannot: the .kelx save and the autosave fail
    // and say which name, the autosave in the status bar; .kelj keeps it.
    void nameXmlCannotHold_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("control character") << QString("ar") + QChar(0x1) + "m" << "ar\\u0001m";
        QTest::newRow("lone surrogate") << QString("ar") + QChar(0xD800) + "m" << "ar\\ud800m";
        QTest::newRow("U+FFFE") << QString("arm") + QChar(0xFFFE) << "arm\\ufffe";
        // A proper pair of surrogates encodes one character above U+FFFF and is allowed, unlike
        // the lone half two rows up.
        QTest::newRow("surrogate pair") << QString("arm") + QString::fromUcs4(U"\U0001F600") << QString();
        QTest::newRow("tab and line end") << QString("a\tr\nm") << QString();
    }
    void nameXmlCannotHold()
    {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        ProjectFolderFixture project;
        fillProject(project);
        KelxData& document = project.document;
        // The name is set on the object, yet the reason expected below places it at the timeline,
        // which is written with its object's name.
        document.entity(0)->object(0)->setName(name);
        // The project is named so that the autosave below goes to another file and is not refused
        // for replacing it.
        document.projectFileName = project.path("hero.kelx");
        const bool holds = shown.isEmpty();

        // Where the name stands follows it in brackets.
        const QRegularExpression reason(
            QStringLiteral("the name \"%1\" \\(entity/animation/timeline/name\\) cannot be stored in the XML form "
                           "\\(\\.kelx\\); save the project as \\.kelj")
                .arg(QRegularExpression::escape(shown)));
        StderrCapture errors;
        QCOMPARE(document.saveFile(document.filePath(), project.path("hero.kelx"), false, false), holds);
        // The message must be there exactly when the save fails, so names that can be stored are
        // also checked for raising no complaint.
        QCOMPARE(errors.text().contains(reason), !holds);
        QCOMPARE(document.saveFile(document.filePath(), project.path("hero.autosave.kelx"), false, true), holds);
        const QString status = project.window.statusBar()->currentMessage();
        QCOMPARE(status.startsWith(QStringLiteral("AutoSave failed: ")) && status.contains(reason), !holds);

        // Saved in every row, as the JSON form has to bring back each of these names unchanged.
        QVERIFY(document.saveFile(document.filePath(), project.path("hero.kelj"), false, false));
        document.clear();
        QVERIFY(document.openFile(project.path("hero.kelj")));
        QCOMPARE(document.entity(0)->object(0)->name(), name);
    }

    // Folder and sheet names read from a file that would leave the project
    // folder are written back cleaned, inside it.
    void unsafeFolderNamesAreWrittenCleaned_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QString>("cleanFolder");
        QTest::addColumn<QString>("cleanSheet");
        QTest::newRow("up and out") << "../../etc" << "../../x.json" << "etc" << "x.json";
        QTest::newRow("absolute") << "/var/tmp" << "/var/x.json" << "var/tmp" << "var/x.json";
        // Going up stops at the project folder: the first ".." cancels a, the second has nothing
        // left to cancel and is dropped, and b remains.
        QTest::newRow("out through a folder") << "a/../../b" << "s/../../../x.json" << "b" << "x.json";
        // The drive is removed, with either kind of slash after it, so what remains is a relative
        // name.
        QTest::newRow("drive") << "C:\\temp" << "C:/x.json" << "temp" << "x.json";
        QTest::newRow("already clean") << "parts" << "sheets/x.json" << "parts" << "sheets/x.json";
    }
    void unsafeFolderNamesAreWrittenCleaned()
    {
        QFETCH(QString, folder);
        QFETCH(QString, sheet);
        QFETCH(QString, cleanFolder);
        QFETCH(QString, cleanSheet);
        ProjectFolderFixture project;
        project.writeImage(QStringLiteral("a.png"), ProjectFolderFixture::solid(8, 8, 0xff00ff00));
        QByteArray content = fileBytes(TestSupport::fixturePath("malformed/base.kelx"));
        // Folder 1 carries the name under test and folder 2 points to the sheet by its number.
        // Their ids leave 0 to the folder that the base file already has.
        const QByteArray extra = "<atlas><i name=\"" + sheet.toUtf8() + "\"/></atlas><folder id=\"1\" name=\""
            + folder.toUtf8() + "\"/><folder id=\"2\" name=\"\" atlas=\"0\"/>";
        content.replace("<folder id=\"0\">", extra + "<folder id=\"0\">");
        const QString source = project.path("source.kelx");
        QVERIFY(putBytes(source, content));
        KelxData& document = project.document;
        document.clear();
        QVERIFY(document.openFile(source));
        KelvaneSettings::prettifyXML = false;
        const bool saved = document.saveFile(document.filePath(), project.path("clean.kelx"), false, false);
        // Put back before the check, which would leave the method on failure with the compact form
        // still on.
        KelvaneSettings::prettifyXML = true;
        QVERIFY(saved);
        const QByteArray written = fileBytes(project.path("clean.kelx"));
        QVERIFY2(written.contains("<atlas><i name=\"" + cleanSheet.toUtf8() + "\"/></atlas>"), written.constData());
        QVERIFY2(written.contains("name=\"" + cleanFolder.toUtf8() + "\""), written.constData());
        // Searches the whole file, so an uncleaned name would be found in whatever element it was
        // written.
        QVERIFY(!written.contains(".."));
        QVERIFY(!written.contains("C:"));

        // What was written cleaned reads back and writes the same.
        document.clear();
        QVERIFY(document.openFile(project.path("clean.kelx")));
        KelvaneSettings::prettifyXML = false;
        QVERIFY(document.saveFile(document.filePath(), project.path("again.kelx"), false, false));
        KelvaneSettings::prettifyXML = true;
        QCOMPARE(fileBytes(project.path("again.kelx")), written);
    }

    // A renumbering table writes its own folders, and every file reference
    // the project writes goes through it.
    void renumberedCopy()
    {
        ProjectFolderFixture project;
        fillProject(project);
        KelxData& document = project.document;
        File* a = document.file(QStringLiteral("a.png"), true);
        File* step = document.file(QStringLiteral("sounds/step.wav"), true);
        KelvaneSettings::prettifyXML = false;
        FolderFileReplacemer table;
        // The order of these calls sets the new numbers: sounds becomes folder 0 and the root
        // folder 1, the reverse of the document's own table. A reference that bypassed the table
        // would therefore carry the wrong number.
        table.autoAppendReplacementFile2(step->address());
        table.autoAppendReplacementFile2(a->address());

        const QString target = project.path("copy.kelx");
        QVERIFY(document.saveFile(document.filePath(), target, false, false, &table));
        KelvaneSettings::prettifyXML = true;
        const QByteArray written = fileBytes(target);
        // The table writes the root folder with the name ".", whereas an ordinary save leaves the
        // name out, as folderTable shows.
        QVERIFY(written.contains("<folder id=\"0\" name=\"sounds\"><file id=\"0\" name=\"sounds/step.wav\" "
                                 "type=\"sound\"/></folder><folder id=\"1\" name=\".\"><file id=\"0\" "
                                 "name=\"a.png\""));
        // The sprite's key uses a.png, which is file 0 of folder 0 in the document and file 0 of
        // folder 1 in the copy.
        QVERIFY2(written.contains("folder=\"1\" file=\"0\""), written.constData());
        QVERIFY(!written.contains("<atlas>"));
        // The document keeps its own table.
        QCOMPARE(document.folder(0)->name(false), QStringLiteral("."));
    }
};

QTEST_MAIN(TestProjectSave)
#include "tst_projectsave.moc"
