/*
 * Merges a second project into an open one on disk and checks what arrives, what is refused and
 * what the user is told. Before each test row a new window, undo stack, document and prompt script
 * are built over emptied folders, and they are taken down afterwards. A test writes the other
 * project, queues the answer to the merge question, runs the import with a copy mode, then
 * compares folder trees, file entries, entities, undo history and recorded prompts. The answer has
 * to be queued first, because the question comes up during the import call itself.
 */
#include <QtTest>

#include <QAction>
#include <QDialogButtonBox>
#include <QDirIterator>
#include <QPushButton>
#include <QUndoStack>

#include <memory>

#include "app/kelvanewindow.h"
#include "canvas/editorcontext.h"
#include "document/file.h"
#include "document/folder.h"
#include "document/kelxdata.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/kelvanesettings.h"
#include "model/object.h"
#include "model/timeline.h"
#include "model/timelinekey.h"
#include "panels/importprojectdialog.h"
#include "support/fifoguard.h"
#include "support/projectiohelpers.h"
#include "support/scriptedprompts.h"
#include "support/testsupport.h"

namespace {

// An entity with one sprite key showing file 0 of folder 0.
QString entityXml(const QString& name, bool emptyTimeline = false)
{
    // Passing both arguments to one arg() call fills the two places in a single pass, so a name
    // containing a percent sequence would not be expanded again. With emptyTimeline the animation
    // gains a second timeline without keys, which no object_ref points at; the cancel test uses it
    // as a file that needs repairs.
    return QStringLiteral("<entity id=\"0\" name=\"%1\"><animation id=\"0\" name=\"idle\" length=\"1000\">"
                          "<mainline><key id=\"0\"><object_ref id=\"0\" timeline=\"0\" key=\"0\" z_index=\"0\"/>"
                          "</key></mainline><timeline id=\"0\" name=\"body\"><key id=\"0\">"
                          "<object folder=\"0\" file=\"0\" x=\"10\" y=\"20\"/></key></timeline>%2"
                          "</animation></entity>")
        .arg(name, emptyTimeline ? QStringLiteral("<timeline id=\"1\" obj=\"0\" name=\"ghost\"/>") : QString());
}

// Only the opening literal goes through arg(), so percent signs in the folders or entities stay as
// they are. The folders come before the entities, whose keys refer to them by folder and file
// number.
QByteArray projectXml(const QString& folders, const QString& entities, bool pixels = false)
{
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kelvane_data kelx_version=\"1.0\"%1>")
                .arg(pixels ? QStringLiteral(" pixel_mode=\"1\"") : QString())
            + folders + entities + QStringLiteral("</kelvane_data>\n"))
        .toUtf8();
}

// The picture of folder 0 has its own pivot: x 0.25, and y 0.75 counted from the bottom, which the
// document holds as 1 - 0.75 = 0.25. Folder 1 has an empty name, so its b.png lies directly in the
// project folder and shows how each copy mode treats top-level files.
const QString standardFolders = QStringLiteral(
    "<folder id=\"0\" name=\"arms\"><file id=\"0\" name=\"arms/a.png\" width=\"4\" height=\"4\" pivot_x=\"0.25\" "
    "pivot_y=\"0.75\"/></folder><folder id=\"1\" name=\"\"><file id=\"0\" name=\"b.png\" width=\"2\" height=\"2\"/>"
    "</folder>");

// Lists directories as well as files, relative to root and sorted, so a test can compare the whole
// layout with one list and notice an empty folder left behind. Links to directories are listed but
// not entered, since the iterator is not told to follow them.
QStringList fileTree(const QString& root)
{
    QStringList names;
    QDirIterator it(root, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        names << QDir(root).relativeFilePath(it.next());
    names.sort();
    return names;
}

// Changes nothing when done or undone. It just gives the undo stack a countable entry, so a test
// can tell a cleared history from an untouched one.
class UndoMarker : public QUndoCommand
{
public:
    UndoMarker() : QUndoCommand(QStringLiteral("earlier edit")) {}
};

}

// QtTest calls init and cleanup around each data row, not just around each test function, so no
// row sees the files, entities or prompts of the one before it.
class TestProjectImport : public QObject
{
    Q_OBJECT

private:
    // Shared by all rows and therefore emptied at the start of each one; the tests keep everything
    // they write below it.
    QTemporaryDir root;
    KelvaneWindow* window = nullptr;
    QUndoStack* undoStack = nullptr;
    KelxData* document = nullptr;
    // Takes the scripted answers in okCancelAnswers and keeps the shown texts in okCancelWarnings
    // and warnings, each recorded as the title, a bar and the message.
    ScriptedPrompts* prompts = nullptr;

    // The open project and the other one are siblings below the root, so a name such as
    // "../escaped" would land in the root itself, where a listing shows it.
    QString projectDir() const { return root.path() + "/project"; }
    QString otherDir() const { return root.path() + "/other"; }

    // A single colour per picture makes the bytes of two files differ, so comparing bytes tells
    // which picture was copied. A failing QVERIFY here marks the test as failed but returns from
    // this helper only; the calling test runs on.
    static void writePng(const QString& path, QRgb colour)
    {
        QDir().mkpath(QFileInfo(path).path());
        QImage image(4, 4, QImage::Format_ARGB32);
        image.fill(colour);
        QVERIFY(image.save(path, "PNG"));
    }

    // The other project: arms/a.png and b.png and the project file name.
    QString writeOther(const QString& name, const QByteArray& xml, const QString& folder = QString())
    {
        // Without a folder argument the project goes to otherDir(). The pictures are blue for
        // arms/a.png and green for b.png, and the returned path is what the import is given.
        const QString dir = folder.isEmpty() ? otherDir() : folder;
        writePng(dir + "/arms/a.png", qRgba(0, 0, 255, 255));
        writePng(dir + "/b.png", qRgba(0, 255, 0, 255));
        const QString path = dir + "/" + name;
        putBytes(path, xml);
        return path;
    }

    // Objects released with deleteLater() are normally freed when control returns to the event
    // loop, which does not happen in the middle of a test. Sending the DeferredDelete events by
    // hand frees them at a known point.
    void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

private slots:
    void initTestCase()
    {
        TestSupport::isolateSettings();
        // Set once for the whole run: neither init nor cleanup touches it, unlike the pixel-art
        // mode.
        KelvaneSettings::showMessageAboutMissingImages = false;
    }

    void init()
    {
        // Removes the root directory itself along with its contents; the mkpath calls below create
        // it again with two empty project folders.
        QDir(root.path()).removeRecursively();
        QDir().mkpath(projectDir());
        QDir().mkpath(otherDir());
        window = new KelvaneWindow;
        // The action carries the object name by which the cancel test finds it again through the
        // window. The window is its parent and deletes it.
        QAction* pixelAction = new QAction(window);
        pixelAction->setObjectName(QStringLiteral("actionPixel_Art_Mode"));
        pixelAction->setCheckable(true);
        window->addAction(pixelAction);
        undoStack = new QUndoStack;
        // The document is given pointers to the stack and the window, so both have to exist before
        // it and outlive it.
        document = new KelxData(undoStack, QStringLiteral("r10"), window);
        document->setFilePath(projectDir());
        // These two statics are shared by the whole program. They must point at this row's objects
        // before an import runs, and are reset before those objects are deleted.
        EditorContext::mainWindow = window;
        KelvaneWindow::kelx = document;
        KelvaneSettings::pixelArtMode = false;
        prompts = new ScriptedPrompts;
    }

    void cleanup()
    {
        // Postponed deletions run first, while the document, stack and window that the dying
        // objects may refer to still exist.
        flushDeletes();
        delete prompts;
        // The statics are cleared before anything they point to goes away; then the document is
        // deleted ahead of the stack and window it was built on.
        KelvaneWindow::kelx = nullptr;
        EditorContext::mainWindow = nullptr;
        delete document;
        delete undoStack;
        delete window;
        KelvaneSettings::pixelArtMode = false;
    }

    // Each copy mode lays the other project's files out in its own way,
    // registers them under those names and points the imported keys at them.
    void copyModes_data()
    {
        // Mode 0 keeps the relative paths, mode 1 puts them into a folder named after the project
        // file, and mode 2 puts that name and an underscore in front of the first path part. From
        // hero.kelx, arms/a.png becomes arms/a.png, hero/arms/a.png or hero_arms/a.png.
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("tree");
        QTest::addColumn<QString>("arm");
        QTest::newRow("same paths") << 0 << QStringList{"arms", "arms/a.png", "b.png"} << "arms/a.png";
        QTest::newRow("subfolder") << 1 << QStringList{"hero", "hero/arms", "hero/arms/a.png", "hero/b.png"}
                                   << "hero/arms/a.png";
        QTest::newRow("prefixed") << 2 << QStringList{"hero_arms", "hero_arms/a.png", "hero_b.png"}
                                  << "hero_arms/a.png";
    }
    void copyModes()
    {
        QFETCH(int, mode);
        QFETCH(QStringList, tree);
        QFETCH(QString, arm);
        const QString path = writeOther("hero.kelx", projectXml(standardFolders, entityXml("walker")));
        // With one entry on the stack, the count of 0 checked at the end proves that the merge
        // emptied the history, as its prompt announces.
        undoStack->push(new UndoMarker);
        prompts->okCancelAnswers << true;

        document->importFileIntoCurrentProject(path, mode);

        // The whole prompt is compared, including the run of 21 spaces, so a change of wording or
        // layout in the import has to be made here too.
        QCOMPARE(prompts->okCancelWarnings,
                 QStringList{"Merge Projects?|Are you sure you want to merge hero.kelx and all of it's images into "
                             "this project?\n    " + QString(21, ' ') + "This action cannot be undone."});
        QCOMPARE(prompts->warnings, QStringList());
        QCOMPARE(fileTree(projectDir()), tree);
        QCOMPARE(fileBytes(projectDir() + "/" + arm), fileBytes(otherDir() + "/arms/a.png"));
        File* entry = document->file(arm, false);
        QVERIFY(entry);
        QCOMPARE(entry->defaultPivotX(), 0.25);
        // The file stores y from the bottom.
        QCOMPARE(entry->defaultPivotY(), 0.25);
        QCOMPARE(document->entityCount(), 1);
        TimelineKey* key = document->entity(0)->animation(0)->timeline(0)->key(0);
        // Compares pointers, not names: the key must refer to the entry owned by the open
        // document, not to one of the same name in the document the import read from.
        QCOMPARE(key->fileInfo().file(false), entry);
        QCOMPARE(undoStack->count(), 0);
        // Carries out any deletion the import postponed, so the repeated check reads the key after
        // the temporary objects are gone.
        flushDeletes();
        // The references survive the temporary document.
        QCOMPARE(key->fileInfo().file(false), entry);
    }

    // A file already in the project keeps its bytes and entry; the imported
    // keys use that entry, which takes the imported default pivot.
    void existingFileIsKept()
    {
        // Red here and blue in the other project, so an overwritten file would show in its bytes.
        writePng(projectDir() + "/arms/a.png", qRgba(255, 0, 0, 255));
        const QByteArray before = fileBytes(projectDir() + "/arms/a.png");
        // The entry is registered before the import so that its address can be compared
        // afterwards; a second entry under the same name would also raise the folder's file count
        // above 1.
        File* existing = document->file(QStringLiteral("arms/a.png"), true);
        QVERIFY(existing);
        const QString path = writeOther("hero.kelx", projectXml(standardFolders, entityXml("walker")));
        prompts->okCancelAnswers << true;

        document->importFileIntoCurrentProject(path, 0);

        QCOMPARE(fileBytes(projectDir() + "/arms/a.png"), before);
        QCOMPARE(document->folder(QStringLiteral("arms"))->fileCount(), 1);
        QCOMPARE(document->file(QStringLiteral("arms/a.png"), false), existing);
        QCOMPARE(existing->defaultPivotX(), 0.25);
        QCOMPARE(existing->defaultPivotY(), 0.25);
        QCOMPARE(document->entity(0)->animation(0)->timeline(0)->key(0)->fileInfo().file(false), existing);
    }

    // Reading the other project, whether cleanly, with repairs or part-way,
    // and then cancelling leaves the project, its history and its pixel mode.
    void cancelKeepsEverything_data()
    {
        // Each row switches pixel mode on in the other project while the open one has it off, so a
        // value leaking out of the reading would be noticed.
        QTest::addColumn<QByteArray>("xml");
        QTest::newRow("clean") << projectXml(standardFolders, entityXml("walker"), true);
        QTest::newRow("empty timeline") << projectXml(standardFolders, entityXml("walker", true), true);
        QByteArray truncated = projectXml(standardFolders, entityXml("walker") + entityXml("runner"), true);
        // The cut ends in the second entity: 16 bytes of closing root tag and newline, 21 of
        // animation and entity tags, 11 of timeline, 6 of key and the last 6 of the object tag
        // make 60. The text stops right after "y=", with the first entity complete.
        truncated.chop(60);
        QTest::newRow("truncated") << truncated;
    }
    void cancelKeepsEverything()
    {
        QFETCH(QByteArray, xml);
        document->appendEmptyEntity();
        // Two entries with one undone give count 2 and index 1. Clearing the stack would leave 0
        // and 0, and pushing another command would replace the undone one and move the index to 2,
        // so either change is caught.
        undoStack->push(new UndoMarker);
        undoStack->push(new UndoMarker);
        undoStack->undo();
        const QString path = writeOther("hero.kelx", xml);
        const QStringList treeBefore = fileTree(projectDir());
        prompts->okCancelAnswers << false;

        document->importFileIntoCurrentProject(path, 0);

        // The question is asked for the truncated file as well; reading part-way does not by
        // itself end the import.
        QCOMPARE(prompts->okCancelWarnings.size(), 1);
        QCOMPARE(undoStack->count(), 2);
        QCOMPARE(undoStack->index(), 1);
        QCOMPARE(document->entityCount(), 1);
        QCOMPARE(document->folderCount(), 0);
        QCOMPARE(fileTree(projectDir()), treeBefore);
        // The setting and the menu action are checked separately, because either could be changed
        // without the other.
        QVERIFY(!KelvaneSettings::pixelArtMode);
        QVERIFY(!window->findChild<QAction*>(QStringLiteral("actionPixel_Art_Mode"))->isChecked());
    }

    // A completed merge does not take the other project's pixel mode over.
    void mergeKeepsPixelMode()
    {
        const QString path = writeOther("hero.kelx", projectXml(standardFolders, entityXml("walker"), true));
        prompts->okCancelAnswers << true;
        document->importFileIntoCurrentProject(path, 0);
        QCOMPARE(document->entityCount(), 1);
        QVERIFY(!KelvaneSettings::pixelArtMode);
    }

    // Folder names that lead out of the project folder create and copy
    // nothing outside it, and the user is told which names were refused.
    void hostileNamesAreRefused_data()
    {
        QTest::addColumn<QString>("folderName");
        QTest::addColumn<int>("mode");
        // Three names times three modes give nine rows. The nested name first enters a harmless
        // folder and then climbs two levels, so checking just the start of a name would miss it;
        // the backslash form needs the same refusal as the slash form.
        for (int mode = 0; mode < 3; ++mode) {
            const QByteArray m = QByteArray::number(mode);
            QTest::newRow("parent " + m) << "../escaped" << mode;
            QTest::newRow("nested parent " + m) << "arms/../../escaped" << mode;
            QTest::newRow("backslashes " + m) << "..\\escaped" << mode;
        }
    }
    void hostileNamesAreRefused()
    {
        QFETCH(QString, folderName);
        QFETCH(int, mode);
        // The hostile folder comes last with id 2, so the entity's key still means folder 0. A
        // single arg() fills both places of %1, the folder name and the file's path.
        const QString folders = standardFolders
            + QStringLiteral("<folder id=\"2\" name=\"%1\"><file id=\"0\" name=\"%1/c.png\"/></folder>")
                  .arg(folderName.toHtmlEscaped());
        // This picture lies inside the other project, which leaves the root with its two folders
        // and lets the listing below expose anything created beside them.
        writePng(otherDir() + "/escaped/c.png", qRgba(1, 2, 3, 255));
        const QString path = writeOther("hero.kelx", projectXml(folders, entityXml("walker")));
        prompts->okCancelAnswers << true;

        document->importFileIntoCurrentProject(path, mode);

        QCOMPARE(QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), (QStringList{"other", "project"}));
        for (const QString& name : fileTree(projectDir()))
            QVERIFY2(!name.contains("escaped"), qPrintable(name));
        // The refusal is reported in a single warning, and it does not stop the merge: the entity
        // and b.png are still expected, the latter under the name its mode gives.
        QCOMPARE(prompts->warnings.size(), 1);
        QVERIFY(prompts->warnings.first().contains("escaped"));
        // The rest of the project still arrives.
        QCOMPARE(document->entityCount(), 1);
        QCOMPARE(fileTree(projectDir()).contains(mode == 1 ? "hero/b.png" : mode == 2 ? "hero_b.png" : "b.png"), true);
    }

    // A link is followed only while it stays inside its own project: nothing
    // is written through a folder of the open project that leads elsewhere,
    // and nothing outside the imported project is copied in.
    void symlinksStayInside_data()
    {
        // link and linkTarget are relative to the root, and the first is replaced by a symbolic
        // link to the second. warned is text the warning must contain, and error is a path in the
        // other project that stderr must name; empty means nothing is reported.
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("linkTarget");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("tree");
        QTest::addColumn<QString>("warned");
        QTest::addColumn<QString>("error");
        QTest::newRow("open project's folder leads out")
            << "project/arms" << "outside/drop" << 0 << QStringList{"arms", "b.png"} << "arms" << "";
        // In mode 1 everything goes below hero, so this one link blocks b.png too and the tree
        // holds nothing but the link. In the prefixed row hero_b.png lies beside the linked folder
        // and still arrives.
        QTest::newRow("open project's subfolder leads out")
            << "project/hero" << "outside/drop" << 1 << QStringList{"hero"} << "hero" << "";
        QTest::newRow("open project's prefixed folder leads out")
            << "project/hero_arms" << "outside/drop" << 2 << QStringList{"hero_arms", "hero_b.png"} << "arms" << "";
        // The imported project's picture that leads out is no picture: it is named as unread.
        QTest::newRow("imported file leads out")
            << "other/arms/a.png" << "outside/a.png" << 0 << QStringList{"arms", "b.png"} << "a.png" << "arms/a.png";
        QTest::newRow("imported folder leads out")
            << "other/arms" << "outside" << 1 << QStringList{"hero", "hero/arms", "hero/b.png"} << "a.png" << "arms/a.png";
        QTest::newRow("imported file stays inside")
            << "other/arms/a.png" << "other/b.png" << 0 << QStringList{"arms", "arms/a.png", "b.png"} << "" << "";
    }
    void symlinksStayInside()
    {
        QFETCH(QString, link);
        QFETCH(QString, linkTarget);
        QFETCH(int, mode);
        QFETCH(QStringList, tree);
        QFETCH(QString, warned);
        QFETCH(QString, error);
        const QString outside = root.path() + "/outside";
        const QByteArray secret = "secret, not an image";
        // A secret file and an empty folder outside both projects.
        QDir().mkpath(outside + "/drop");
        QVERIFY(putBytes(outside + "/a.png", secret));
        const QString path = writeOther("hero.kelx", projectXml(standardFolders, entityXml("walker")));
        // writeOther has just made real files in some of these places, and QFile::link does not
        // replace an existing name. The first call clears a directory and the second a file; where
        // nothing exists both do nothing.
        QDir(root.path() + "/" + link).removeRecursively();
        QFile::remove(root.path() + "/" + link);
        QVERIFY(QFile::link(root.path() + "/" + linkTarget, root.path() + "/" + link));
        prompts->okCancelAnswers << true;

        // Has to exist before the import starts, as it is the import that writes the messages
        // looked for below.
        StderrCapture errors;
        document->importFileIntoCurrentProject(path, mode);

        QCOMPARE(fileTree(projectDir()), tree);
        // The project listing does not go through links, so the link's target is listed on its own
        // to show that nothing was written there.
        QCOMPARE(fileTree(outside), (QStringList{"a.png", "drop"}));
        QCOMPARE(fileBytes(outside + "/a.png"), secret);
        // Holds only for the row whose link stays inside: a.png leads to b.png there, so the copy
        // must have b.png's bytes.
        if (tree.contains("arms/a.png"))
            QCOMPARE(fileBytes(projectDir() + "/arms/a.png"), fileBytes(otherDir() + "/b.png"));
        QCOMPARE(prompts->warnings.size(), warned.isEmpty() ? 0 : 1);
        // An empty text is contained in any string and value(0) yields an empty string for an
        // empty list, so rows without a warning pass here and are decided by the count above.
        QVERIFY2(prompts->warnings.value(0).contains(warned), qPrintable(prompts->warnings.value(0)));
        if (error.isEmpty())
            QVERIFY2(!errors.text().contains("Cannot import"), qPrintable(errors.text()));
        else
            QVERIFY2(errors.text().contains("Cannot import file " + otherDir() + "/" + error),
                     qPrintable(errors.text()));
        // The entities arrive whatever happened to the files.
        QCOMPARE(document->entityCount(), 1);
    }

    // Only a file really inside the project folder is refused; a folder whose
    // path merely contains the project folder's text is not inside it.
    void chosenFileInsideProject_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("refused");
        QTest::newRow("subfolder") << "project/sub" << true;
        QTest::newRow("dotted into project") << "other/../project/sub" << true;
        QTest::newRow("dotted out of project") << "project/../other" << false;
        // For a root of /tmp/x the file lies in /tmp/x/mirror/tmp/x/project. The project path
        // /tmp/x/project occurs in that text, yet the folder is elsewhere, so a plain substring
        // test would refuse it wrongly.
        QTest::newRow("text contains project folder") << "mirror" << false;
        QTest::newRow("name starts like project") << "project_old" << false;
    }
    void chosenFileInsideProject()
    {
        QFETCH(QString, folder);
        QFETCH(bool, refused);
        // "mirror" holds a copy of the whole project path below it.
        const QString dir = folder == "mirror" ? root.path() + "/mirror" + projectDir() : root.path() + "/" + folder;
        QDir().mkpath(dir);
        const QString path = writeOther("hero.kelx", projectXml(standardFolders, entityXml("walker")), dir);
        undoStack->push(new UndoMarker);
        // Queued for the refused rows too, where it stays unused: the refusal has to come before
        // the question.
        prompts->okCancelAnswers << true;

        document->importFileIntoCurrentProject(path, 2);

        QCOMPARE(prompts->okCancelWarnings.size(), refused ? 0 : 1);
        QCOMPARE(prompts->warnings.size(), refused ? 1 : 0);
        QCOMPARE(document->entityCount(), refused ? 0 : 1);
        // A refused import leaves the marker on the stack, while a completed one empties it.
        QCOMPARE(undoStack->count(), refused ? 1 : 0);
        QCOMPARE(QFileInfo::exists(projectDir() + "/hero_b.png"), !refused);
    }

    // A project without a folder has nowhere to copy to.
    void projectWithoutFolder()
    {
        // The import must stop with one warning before it asks anything, although the other
        // project is readable and an OK is waiting.
        document->setFilePath(QString());
        const QString path = writeOther("hero.kelx", projectXml(standardFolders, entityXml("walker")));
        prompts->okCancelAnswers << true;
        document->importFileIntoCurrentProject(path, 0);
        QCOMPARE(prompts->okCancelWarnings.size(), 0);
        QCOMPARE(prompts->warnings.size(), 1);
        QCOMPARE(document->entityCount(), 0);
    }

    // A file the reader refuses is named with the reader's reason once OK is
    // pressed in the import dialog; nothing is asked or merged.
    void refusedFileIsReported_data()
    {
        // Opening a pipe for reading can wait without end for a writer, and /dev/zero never runs
        // out of bytes. The file's kind therefore has to be tested before its content is read.
        QTest::addColumn<bool>("pipe");
        QTest::newRow("pipe") << true;
        QTest::newRow("device") << false;
    }
    void refusedFileIsReported()
    {
        QFETCH(bool, pipe);
        const QString path = otherDir() + "/hero.kelx";
        // Stays null in the device row, which the later check allows for; in the pipe row it keeps
        // the guard alive until the test ends.
        std::unique_ptr<FifoGuard> guard;
        if (pipe) {
            guard.reset(new FifoGuard(path));
            QVERIFY(guard->isMade());
        } else {
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
        }
        prompts->okCancelAnswers << true;
        ImportProjectDialog* dialog = new ImportProjectDialog(window, document, path);
        // Qt deletes the dialog once it closes, so the test must not do so; cleanup runs the
        // postponed deletion.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->show();
        // The click is delivered synchronously, so the warnings can be checked on return.
        QTest::mouseClick(dialog->ui.buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);

        QCOMPARE(prompts->warnings,
                 QStringList{"Import Project|Cannot read " + path + ": not a regular file. Nothing was imported."});
        QCOMPARE(prompts->okCancelWarnings, QStringList());
        QVERIFY(!guard || !guard->readerRead());
        QCOMPARE(document->entityCount(), 0);
        QCOMPARE(fileTree(projectDir()), QStringList());
    }

    // Both project forms merge the same files and entities.
    void projectForms_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("xml") << "hero.kelx";
        QTest::newRow("json") << "hero.kelj";
    }
    void projectForms()
    {
        QFETCH(QString, name);
        // The fixture is copied into the other project's folder, and each target folder is made
        // first because QFile::copy does not create it.
        const QString source = TestSupport::fixturePath("project");
        QDirIterator it(source, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString from = it.next();
            const QString to = otherDir() + "/" + QDir(source).relativeFilePath(from);
            QDir().mkpath(QFileInfo(to).path());
            QVERIFY(QFile::copy(from, to));
        }
        prompts->okCancelAnswers << true;
        // Takes index 0, so the imported entities move to 1 and 2. References between them that
        // kept their old positions would then point at the wrong entity.
        document->appendEmptyEntity();

        document->importFileIntoCurrentProject(otherDir() + "/" + name, 1);
        flushDeletes();

        const QStringList tree = fileTree(projectDir());
        // The first "hero" is the folder made by mode 1 and the second is the fixture's own folder
        // of that name; the sound shows that files other than pictures are copied too.
        for (const char* file : {"hero/hero/body.png", "hero/hero/arm.png", "hero/sounds/step.wav"}) {
            QVERIFY2(tree.contains(file), qPrintable(tree.join(',')));
            QVERIFY(document->file(file, false));
        }
        QCOMPARE(document->entityCount(), 3);
        Entity* hero = document->entity(1);
        QCOMPARE(hero->name(), QStringLiteral("hero"));
        // The carried sub-entity plays the imported copy of its animation.
        Animation* walk = hero->animation(0);
        Timeline* pet = walk->timelineFromObjectId(hero->objectFromName(QStringLiteral("pet"))->id());
        // The address is tested for emptiness before it is followed. It must then lead to the
        // animation of the imported entity at index 2, compared by pointer.
        AddressWrapper& played = pet->key(0)->entityInfo().animationAddress();
        QVERIFY(!played.isEmpty());
        QCOMPARE(played->animation(), document->entity(2)->animation(0));
        QCOMPARE(prompts->warnings, QStringList());
        QCOMPARE(undoStack->count(), 0);
    }

    // Imported entities take free names, also among each other; the shown
    // name drops everything between the first and the last dot.
    void entitiesGetUniqueNames()
    {
        // With walker and walker_000 taken, the two imported walkers must become walker_001 and
        // walker_002; the second has to avoid the name just given to the first.
        document->appendEmptyEntity();
        document->entity(0)->setName(QStringLiteral("walker"));
        document->appendEmptyEntity();
        document->entity(1)->setName(QStringLiteral("walker_000"));
        const QString path =
            writeOther("hero.old.kelx", projectXml(standardFolders, entityXml("walker") + entityXml("walker")));
        prompts->okCancelAnswers << true;

        document->importFileIntoCurrentProject(path, 1);

        // The file is hero.old.kelx, but the prompt shows hero.kelx, and the folder made by mode 1
        // is plain hero.
        QVERIFY(prompts->okCancelWarnings.value(0).contains("merge hero.kelx and"));
        QStringList names;
        for (int e = 0; e < document->entityCount(); ++e)
            names << document->entity(e)->name();
        QCOMPARE(names, (QStringList{"walker", "walker_000", "walker_001", "walker_002"}));
        File* arm = document->file(QStringLiteral("hero/arms/a.png"), false);
        QVERIFY(arm);
        // Both imported entities showed the same picture, so both must share the one entry instead
        // of having one each.
        for (int e = 2; e < 4; ++e)
            QCOMPARE(document->entity(e)->animation(0)->timeline(0)->key(0)->fileInfo().file(false), arm);
    }
};

// The Q_OBJECT class is declared in this source file, so its generated moc code has to be included
// after it.
QTEST_MAIN(TestProjectImport)
#include "tst_projectimport.moc"
