#include <QtTest>
#include <QAction>
#include <QDialog>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QDialogButtonBox>
#include <QDirIterator>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>

#include <memory>

#include "app/batchconvert.h"
#include "app/kelvanewindow.h"
#include "canvas/defaultpivotjob.h"
#include "canvas/editorcontext.h"
#include "canvas/kelvanecanvasscene.h"
#include "document/batchconversionjob.h"
#include "document/file.h"
#include "document/commands/animation/renameanimationcommand.h"
#include "document/kelxdata.h"
#include "document/longjob.h"
#include "document/projectopenjob.h"
#include "document/pictures/pictureloader.h"
#include "document/ui/jobprogresswindow.h"
#include "export/exportjob.h"
#include "export/exporttobakedframesdialog.h"
#include "export/exporttopngdialog.h"
#include "export/saveresizedproject.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/object.h"
#include "model/timeline.h"
#include "model/timelinekey.h"
#include "packing/packingsearchjob.h"
#include "packing/ui/imagepackingdialog.h"
#include "support/editorstart.h"
#include "support/gateddecodes.h"
#include "support/heldroom.h"
#include "support/largeproject.h"
#include "support/heldsaves.h"
#include "support/nextmodal.h"
#include "support/progresswindow.h"
#include "support/scriptedprompts.h"
#include "support/smallframes.h"
#include "support/testsupport.h"
#include "support/windowmanagerrun.h"

// Last: X11's macros clash with Qt's names.
#include "support/managerclose.h"

namespace {

// Every file below folder, hidden ones too.
QStringList filesBelow(const QString& folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    return found;
}

// A sprite animation of lines x keys keys that follow the file's pivot.
void addFollowers(KelxData* document, File* file, int lines, int keys)
{
    Entity* entity = document->entity(0);
    auto* animation = new Animation(QStringLiteral("followers"));
    entity->appendAnimation(animation);
    for (int l = 0; l < lines; ++l) {
        auto* object = new Object(QStringLiteral("follower%1").arg(l), SpriteObjectType);
        entity->appendObject(object, -1, true);
        Timeline* line = animation->appendObjectAsTimeline(object);
        for (int k = 0; k < keys; ++k) {
            DisplayInfo pose;
            pose.setPivotFile(file);
            auto* key = new TimelineKey(pose, 10 * k);
            key->fileInfo().setFile(file);
            line->appendTimelineKey(key, false, false);
        }
    }
}

// Closes the program the way a row names: the window manager's close of the window or of the
// progress, or Ctrl+Q in the progress.
bool closeBy(const QString& close, QWidget* window, QWidget* progress)
{
    if (close == QLatin1String("manager to the window"))
        return closeAsTheManagerAsks(window->winId());
    if (close == QLatin1String("manager to the progress"))
        return closeAsTheManagerAsks(progress->winId());
    progress->activateWindow();
    QTest::keyClick(progress, Qt::Key_Q, Qt::ControlModifier);
    return true;
}

const QString EXAMPLE = QStringLiteral(KELVANE_FIXTURES_DIR "/../../resources/example");

// ---- Pack Images searching ----
// Pack Images' searches for the settings held on their workers while it lives.
struct SearchesHeld
{
    SearchesHeld() { PackingSearchJob::holdSearches(true); }
    ~SearchesHeld() { PackingSearchJob::holdSearches(false); }
    SearchesHeld(const SearchesHeld&) = delete;
    SearchesHeld& operator=(const SearchesHeld&) = delete;
};
// ---- end of Pack Images searching ----

// Pack Images from the menu over a project of many pictures, with the budget's room held
// once they have loaded: its dialog shows and its read waits, the loop turning meanwhile.
bool startPackImagesRead(KelvaneWindow* window, const QString& folder, std::unique_ptr<HeldRoom>& room,
                         QPointer<ImagePackingDialog>& packing)
{
    KelxData* document = KelvaneWindow::kelx;
    QImage picture(64, 48, QImage::Format_ARGB32);
    for (int i = 0; i < 600; ++i) {
        picture.fill(qRgba(i % 256, 40, 200, 255));
        const QString name = QStringLiteral("many/p%1.png").arg(i, 4, 10, QLatin1Char('0'));
        QDir().mkpath(QFileInfo(folder + QLatin1Char('/') + name).path());
        if (!picture.save(folder + QLatin1Char('/') + name) || !document->file(name, true))
            return false;
    }
    if (!QTest::qWaitFor([document]() { return !document->pictureLoader()->busy(); }, 120000))
        return false;
    room = std::make_unique<HeldRoom>();
    window->actionGenerate_SpriteSheets_for_project_images->trigger();
    packing = window->findChild<ImagePackingDialog*>();
    return room->held && packing && packing->isVisible() && packing->readingJob();
}

}

// Under a window manager, a close asked while a job of the export side runs (the wait for
// pictures before an export, a bake or generating sheets, an export, a bake, a resized copy,
// the sheets' writing, the shift of a picture's pivot, the project's save) ends
// the program: the window closes, the job ends cancelled, nothing is left in the output
// folder, no decode or writer is left running, and nothing opens afterwards.
class TestExportJobsClose : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestSupport::isolateSettings(); }

    // Each job by every way to close.
    void closeDuringExportWait_data() { closeRows(); }
    void closeDuringExportWait() { play(QStringLiteral("closeDuringExportWait"), QStringLiteral("export wait")); }
    void closeDuringExport_data() { closeRows(); }
    void closeDuringExport() { play(QStringLiteral("closeDuringExport"), QStringLiteral("export")); }
    void closeDuringResizedCopy_data() { closeRows(); }
    void closeDuringResizedCopy() { play(QStringLiteral("closeDuringResizedCopy"), QStringLiteral("resized copy")); }
    void closeDuringSheetsWait_data() { closeRows(); }
    void closeDuringSheetsWait() { play(QStringLiteral("closeDuringSheetsWait"), QStringLiteral("sheets wait")); }
    void closeDuringPivotShift_data() { closeRows(); }
    void closeDuringPivotShift() { play(QStringLiteral("closeDuringPivotShift"), QStringLiteral("pivot shift")); }
    void closeDuringSheetWriting_data() { closeRows(); }
    void closeDuringSheetWriting() { play(QStringLiteral("closeDuringSheetWriting"), QStringLiteral("sheet writing")); }
    void closeDuringBakeWait_data() { closeRows(); }
    void closeDuringBakeWait() { play(QStringLiteral("closeDuringBakeWait"), QStringLiteral("bake wait")); }
    void closeDuringBake_data() { closeRows(); }
    void closeDuringBake() { play(QStringLiteral("closeDuringBake"), QStringLiteral("bake")); }
    // The save's close asks about the changes it did not save: No ends the program with the
    // project file as it was and no temporary file beside it.
    void closeDuringSave_data() { closeRows(); }
    void closeDuringSave() { play(QStringLiteral("closeDuringSave"), QStringLiteral("save")); }

    // Pack Images reading its pictures, its dialog up (modeless while it reads): the window's
    // close by every way ends the program; the dialog's own close ends the dialog and its read,
    // and the window's close after it the program.
    void closeDuringPackImagesRead_data()
    {
        closeRows();
        QTest::newRow("manager to the dialog") << QStringLiteral("manager to the dialog");
    }
    void closeDuringPackImagesRead()
    {
        play(QStringLiteral("closeDuringPackImagesRead"), QStringLiteral("pack images read"));
    }

    // ---- Pack Images searching ----
    // Pack Images packing its sheets for the settings on a worker (the search held there), its
    // dialog up and modeless: the window's close by every way ends the program.
    void closeDuringPackImagesSearch_data() { closeRows(); }
    void closeDuringPackImagesSearch()
    {
        play(QStringLiteral("closeDuringPackImagesSearch"), QStringLiteral("pack images search"));
    }
    // ---- end of Pack Images searching ----

    // Batch conversion: a folder's large project converted from the XML form, the close
    // landing while its target is written (the write held past its first step), or
    // while it waits for the project's pictures (their decodes held). The folder holds
    // what it held before, byte for byte: no target, no temporary file.
    void closeDuringConversion_data() { closeRows(); }
    void closeDuringConversion() { play(QStringLiteral("closeDuringConversion"), QStringLiteral("conversion")); }
    void closeDuringConversionWait_data() { closeRows(); }
    void closeDuringConversionWait()
    {
        play(QStringLiteral("closeDuringConversionWait"), QStringLiteral("conversion wait"));
    }

    // ---- A close taken back at "Save changes?" ----
    // The question comes before any job is touched: Cancel keeps the program, the changes and
    // the export, which goes on and writes its frames; an export that ends while the question
    // is up keeps its frames, whatever the answer.
    void closeTakenBack_data()
    {
        QTest::addColumn<QString>("when");
        QTest::addColumn<QString>("close");
        QTest::addColumn<QString>("answer");
        for (const char* close : {"manager to the window", "manager to the progress", "ctrl+q"})
            QTest::newRow(qPrintable(QStringLiteral("export, cancel, ") + QLatin1String(close)))
                << "export" << QString::fromLatin1(close) << "cancel";
        QTest::newRow("export wait, cancel") << "export wait" << "ctrl+q" << "cancel";
        QTest::newRow("export ended while asked, cancel") << "ended while asked" << "ctrl+q" << "cancel";
        QTest::newRow("export ended while asked, no") << "ended while asked" << "manager to the window" << "no";
    }
    void closeTakenBack()
    {
        if (WindowManagerRun::underManager()) {
            QFETCH(QString, when);
            QFETCH(QString, close);
            QFETCH(QString, answer);
            takeBack(when, close, answer);
            return;
        }
        const QString missing = WindowManagerRun::missing();
        if (!missing.isEmpty())
            QSKIP(qPrintable(missing));
        const QString failure = WindowManagerRun::playFunction(
            QStringLiteral("closeTakenBack:") + QString::fromLatin1(QTest::currentDataTag()), 240000);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }
    // ---- end of the close taken back ----

    // ---- The open's progress closed at the open's end ----
    // The project's open held at its last step, its progress up: the manager's close of the
    // progress, or Ctrl+Q in it, ends the program while the open still runs, and also when
    // it reaches the progress just after the open has ended and hidden it (given while it
    // showed, it comes after the loop's last turn of the open).
    void closeAtOpenEnd_data()
    {
        QTest::addColumn<QString>("close");
        QTest::addColumn<bool>("afterEnd");
        for (const char* close : {"manager to the progress", "ctrl+q"}) {
            QTest::newRow(qPrintable(QStringLiteral("at its last step, ") + QLatin1String(close)))
                << QString::fromLatin1(close) << false;
            QTest::newRow(qPrintable(QStringLiteral("just after its end, ") + QLatin1String(close)))
                << QString::fromLatin1(close) << true;
        }
    }
    void closeAtOpenEnd()
    {
        if (WindowManagerRun::underManager()) {
            QFETCH(QString, close);
            QFETCH(bool, afterEnd);
            closeAtTheOpenEnd(close, afterEnd);
            return;
        }
        const QString missing = WindowManagerRun::missing();
        if (!missing.isEmpty())
            QSKIP(qPrintable(missing));
        const QString failure = WindowManagerRun::playFunction(
            QStringLiteral("closeAtOpenEnd:") + QString::fromLatin1(QTest::currentDataTag()), 240000);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    // The menu bar takes a click as soon as the window shows with its project: what is left
    // of the open then (the docks' arrangement under the window manager) holds nothing.
    void menuOpensOnceShown()
    {
        if (WindowManagerRun::underManager()) {
            clickOnceShown();
            return;
        }
        const QString missing = WindowManagerRun::missing();
        if (!missing.isEmpty())
            QSKIP(qPrintable(missing));
        const QString failure = WindowManagerRun::playFunction(QStringLiteral("menuOpensOnceShown"), 240000);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }
    // ---- end of the open's end ----

private:
    // ---- The open's progress closed at the open's end ----
    void closeAtTheOpenEnd(const QString& close, bool afterEnd)
    {
        FolderCopy files(EXAMPLE);
        ScriptedPrompts prompts;
        EditorStart start({files.dir.filePath(QStringLiteral("walker.kelx"))}, QVariantMap(), false);
        KelvaneWindow* window = start.window;
        QPointer<ProjectOpenJob> open = window->runningOpen();
        QVERIFY(open);
        const bool managerClose = close == QLatin1String("manager to the progress");
        QPointer<JobProgressWindow> progress;
        // Held at its last step, the project shown; once let go, it ends with the manager's
        // close on its way to the progress.
        bool held = true;
        bool reached = false;
        bool sent = false;
        open->addStep([&]() {
            reached = true;
            if (held)
                return true;
            if (managerClose && progress)
                sent = closeAsTheManagerAsks(progress->winId());
            return false;
        });
        QList<LongJob::Outcome> outcomes;
        // After the progress's own: Ctrl+Q reaches the progress it has just hidden.
        connect(open, &LongJob::ended, this, [&](LongJob::Outcome outcome) {
            outcomes << outcome;
            if (afterEnd && !managerClose && progress) {
                QVERIFY(!progress->isVisible());
                // To the window's focus, as the X server hands it, with no turn of the loop between.
                QWidget* focus = progress->focusWidget();
                QTest::keyClick(focus ? focus : progress.data(), Qt::Key_Q, Qt::ControlModifier);
                sent = true;
            }
        });
        QVERIFY(QTest::qWaitForWindowExposed(window, 30000));
        QTRY_VERIFY_WITH_TIMEOUT(reached, 120000);
        progress = progressWindow();
        QVERIFY(progress);
        progress->showNow();
        QVERIFY(QTest::qWaitForWindowExposed(progress.data(), 30000));
        QTRY_VERIFY_WITH_TIMEOUT(!progress->windowHandle()->frameMargins().isNull(), 30000);
        QVERIFY(open->isRunning());
        if (afterEnd) {
            if (!managerClose) {
                progress->activateWindow();
                QVERIFY(QTest::qWaitForWindowActive(progress.data()));
            }
            held = false;
        } else {
            QVERIFY(closeBy(close, window, progress));
        }
        QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), 20000);
        QCOMPARE(outcomes, QList<LongJob::Outcome>{afterEnd ? LongJob::Succeeded : LongJob::Cancelled});
        QCOMPARE(sent, afterEnd);
        QVERIFY(LongJob::running().isEmpty());
    }

    void clickOnceShown()
    {
        FolderCopy files(EXAMPLE);
        ScriptedPrompts prompts;
        EditorStart start({files.dir.filePath(QStringLiteral("walker.kelx"))}, QVariantMap(), false);
        KelvaneWindow* window = start.window;
        QPointer<ProjectOpenJob> open = window->runningOpen();
        QVERIFY(open);
        // Its end held back once the project is shown.
        bool held = true;
        bool reached = false;
        open->addStep([&]() {
            reached = true;
            return held;
        });
        QVERIFY(QTest::qWaitForWindowExposed(window, 30000));
        QTRY_VERIFY_WITH_TIMEOUT(reached, 120000);
        QVERIFY(open->isRunning());
        QMenuBar* bar = window->QMainWindow::menuBar();
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(window->menuFile->menuAction()).center());
        QTRY_VERIFY_WITH_TIMEOUT(window->menuFile->isVisible(), 20000);
        window->menuFile->close();
        held = false;
        QTRY_VERIFY_WITH_TIMEOUT(!open || !open->isRunning(), 60000);
    }
    // ---- end of the open's end ----

    // Every conversion held once its first file's write has taken a step.
    struct HeldConversion
    {
        HeldConversion()
        {
            BatchConversionJob::setStepGate([this](int, BatchConversionFile::Stage stage, int steps) {
                held = held || (stage == BatchConversionFile::Writing && steps >= 1);
                return !held;
            });
        }
        ~HeldConversion() { BatchConversionJob::setStepGate({}); }
        HeldConversion(const HeldConversion&) = delete;
        HeldConversion& operator=(const HeldConversion&) = delete;

        bool held = false;
    };

    // The folder's projects converted from the XML form, chosen and confirmed through the
    // dialog the window's menu opens.
    static void startConversion(KelvaneWindow* window, ScriptedPrompts* prompts, const QString& folder)
    {
        prompts->directories << folder;
        prompts->confirmAnswers << true;
        QObject scope;
        onNextModal<BatchConvert>(&scope, [](BatchConvert* dialog) {
            QVERIFY(dialog->kelxToKeljRadio->isChecked() && dialog->directoriesButton->isChecked());
            QTest::mouseClick(dialog->buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
        });
        window->actionBatch_Convert_Between_kelx_kelj->trigger();
    }

    // ---- A close taken back at "Save changes?" ----
    void takeBack(const QString& when, const QString& close, const QString& answer)
    {
        FolderCopy files(EXAMPLE);
        QTemporaryDir out;
        ScriptedPrompts prompts;
        GatedDecodes decodes;
        if (when != QLatin1String("export wait"))
            decodes.open();
        EditorStart start({files.dir.filePath(QStringLiteral("walker.kelx"))});
        KelvaneWindow* window = start.window;
        QVERIFY(QTest::qWaitForWindowExposed(window));
        KelxData* document = KelvaneWindow::kelx;
        if (when != QLatin1String("export wait"))
            QTRY_VERIFY_WITH_TIMEOUT(!document->pictureLoader()->busy(), 60000);
        // Work not saved yet.
        Animation* walk = EditorContext::mainScene->animation();
        document->pushUndo(new RenameAnimationCommand(walk, QStringLiteral("run")));
        // Frames enough that the export still runs once the question is up; a few when the
        // pictures hold it.
        const int frames = when == QLatin1String("export wait") ? 10 : 1000;
        walk->setLength(qMax(walk->length(), frames));
        QList<LongJob::Outcome> outcomes;
        ExportJob::launch(window, smallFrames(), walk, out.filePath(QStringLiteral("f")),
                          {ExportRun::Job{walk, frames, 1}}, false, {},
                          [&outcomes](LongJob::Outcome outcome) { outcomes << outcome; });
        QTRY_VERIFY(!LongJob::running().isEmpty());
        QPointer<JobProgressWindow> progress = progressWindow();
        QVERIFY(progress);
        progress->showNow();
        QVERIFY(QTest::qWaitForWindowExposed(progress.data()));

        // Answered from the loop, as the user would: at once, or once the export has ended.
        const bool waitForTheEnd = when == QLatin1String("ended while asked");
        bool asked = false;
        bool runningWhenAnswered = false;
        QTimer answering;
        answering.setInterval(10);
        connect(&answering, &QTimer::timeout, this, [&]() {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || box->windowTitle() != QLatin1String("Save changes?"))
                return;
            asked = true;
            if (waitForTheEnd && outcomes.isEmpty())
                return;
            answering.stop();
            runningWhenAnswered = !LongJob::running().isEmpty();
            box->button(answer == QLatin1String("no") ? QMessageBox::No : QMessageBox::Cancel)->click();
        });
        answering.start();
        QVERIFY(closeBy(close, window, progress));
        QTRY_VERIFY_WITH_TIMEOUT(asked && !answering.isActive(), 120000);
        QCOMPARE(runningWhenAnswered, !waitForTheEnd);
        if (when == QLatin1String("export wait")) {
            // The pictures come after the answer: the export starts then.
            decodes.open();
        }
        QTRY_VERIFY_WITH_TIMEOUT(!outcomes.isEmpty(), 240000);
        QCOMPARE(outcomes, QList<LongJob::Outcome>{LongJob::Succeeded});
        QTRY_VERIFY(LongJob::running().isEmpty());
        QCOMPARE(filesBelow(out.path()).size(), frames);
        QCOMPARE(prompts.warnings, QStringList());
        if (answer == QLatin1String("no")) {
            QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), 20000);
        } else {
            // The program and the work kept.
            QVERIFY(window->isVisible());
            QCOMPARE(document->undoCount(), 1);
            QCOMPARE(walk->name(), QStringLiteral("run"));
        }
    }
    // ---- end of the close taken back ----

    static void closeRows()
    {
        QTest::addColumn<QString>("close");
        for (const char* close : {"manager to the window", "manager to the progress", "ctrl+q"})
            QTest::newRow(close) << QString::fromLatin1(close);
    }

    // The row under the window manager, in a copy of the program of its own.
    void play(const QString& function, const QString& job)
    {
        if (WindowManagerRun::underManager()) {
            QFETCH(QString, close);
            closeDuring(job, close);
            return;
        }
        const QString missing = WindowManagerRun::missing();
        if (!missing.isEmpty())
            QSKIP(qPrintable(missing));
        const QString failure = WindowManagerRun::playFunction(
            function + QLatin1Char(':') + QString::fromLatin1(QTest::currentDataTag()), 240000);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    void closeDuring(const QString& job, const QString& close)
    {
        const bool waits = job.endsWith(QLatin1String("wait"));
        FolderCopy files(EXAMPLE);
        QTemporaryDir out;
        ScriptedPrompts prompts;
        // The pictures held on their way for the waits; let through for the others.
        GatedDecodes decodes;
        if (!waits)
            decodes.open();
        EditorStart start({files.dir.filePath(QStringLiteral("walker.kelx"))});
        KelvaneWindow* window = start.window;
        QVERIFY(QTest::qWaitForWindowExposed(window));
        KelxData* document = KelvaneWindow::kelx;
        if (!waits)
            QTRY_VERIFY_WITH_TIMEOUT(!document->pictureLoader()->busy(), 60000);
        else
            QVERIFY(document->pictureLoader()->busy());

        File* leg = nullptr;
        QPointF legPivot;
        // The project's folder as it was before the save, and its save held in its write.
        QMap<QString, QByteArray> projectFiles;
        std::unique_ptr<HeldSaves> held;
        QObject questions;
        // Pack Images: its dialog, and the image budget's room held so that its read waits.
        std::unique_ptr<HeldRoom> room;
        QPointer<ImagePackingDialog> packing;
        // Its searches held on their workers, for the close while it searches.
        std::unique_ptr<SearchesHeld> searchesHeld;
        // The converted folder as it was, and the conversion's write held.
        std::unique_ptr<LargeProject> converted;
        QMap<QString, QByteArray> convertedFiles;
        std::unique_ptr<HeldConversion> heldConversion;
        if (job.startsWith(QLatin1String("conversion"))) {
            converted = std::make_unique<LargeProject>(300, 20);
            for (const QString& path : filesBelow(converted->dir.path()))
                convertedFiles.insert(path, TestSupport::fileBytes(path));
            if (!waits)
                heldConversion = std::make_unique<HeldConversion>();
            startConversion(window, &prompts, converted->dir.path());
            QTRY_VERIFY_WITH_TIMEOUT(!LongJob::running().isEmpty(), 60000);
            auto* conversion = qobject_cast<BatchConversionJob*>(LongJob::running().first());
            QVERIFY(conversion);
            if (waits)
                QTRY_COMPARE_WITH_TIMEOUT(conversion->stage(), BatchConversionFile::WaitingForPictures, 60000);
            else
                QTRY_VERIFY_WITH_TIMEOUT(heldConversion->held, 60000);
        } else if (job == QLatin1String("export wait")) {
            window->actionExport_To_PNG->trigger();
        } else if (job == QLatin1String("sheets wait")) {
            window->actionGenerate_SpriteSheets_for_project_images->trigger();
        } else if (job == QLatin1String("bake wait")) {
            window->actionExport_Baked_Project->trigger();
        } else if (job == QLatin1String("bake")) {
            // More frames than it poses before the close comes.
            EditorContext::mainScene->animation()->setLength(100000000);
            prompts.saveFileNames << out.filePath(QStringLiteral("walker.kelxb"));
            QObject scope;
            onNextModal<ExportToBakedFramesDialog>(&scope, [](ExportToBakedFramesDialog* dialog) {
                QTest::mouseClick(dialog->ui.buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
            });
            window->actionExport_Baked_Project->trigger();
            QTRY_VERIFY_WITH_TIMEOUT(!LongJob::running().isEmpty(), 60000);
            // Into its frames: the writer's worker is on its way.
            QTRY_VERIFY_WITH_TIMEOUT(LongJob::running().first()->value() > 0, 60000);
        } else if (job == QLatin1String("export")) {
            // More frames than it can draw before the close comes.
            Animation* walk = EditorContext::mainScene->animation();
            walk->setLength(100000000);
            ExportJob::launch(window, smallFrames(), walk, out.filePath(QStringLiteral("f")),
                              {ExportRun::Job{walk, 1000000, 1}}, false);
        } else if (job == QLatin1String("pivot shift")) {
            // More keys following the picture's pivot than it shifts before the close comes.
            leg = document->file(QStringLiteral("images/leg.png"), false);
            QVERIFY(leg);
            legPivot = QPointF(leg->defaultPivotX(), leg->defaultPivotY());
            addFollowers(document, leg, 100, 500);
            DefaultPivotJob::launchForFiles(document, document->undoStack(), QStringLiteral("pivot"),
                                            {{leg, QPointF(0.125, 0.875)}});
        } else if (job == QLatin1String("save")) {
            // Keys enough that the write takes more than its first step; the change unsaved.
            addFollowers(document, document->file(QStringLiteral("images/leg.png"), false), 100, 500);
            document->pushUndo(new RenameAnimationCommand(EditorContext::mainScene->animation(), QStringLiteral("run")));
            for (const QString& path : filesBelow(files.dir.path()))
                projectFiles.insert(path, TestSupport::fileBytes(path));
            held = std::make_unique<HeldSaves>(1);
            window->actionSave_Project->trigger();
            // In the middle of its write.
            QTRY_COMPARE(held->reached, 1);
            // The changes it did not save are let go when asked.
            onNextModal<QMessageBox>(&questions, [](QMessageBox* box) { box->button(QMessageBox::No)->click(); });
        } else if (job == QLatin1String("pack images read")) {
            QVERIFY(startPackImagesRead(window, files.dir.path(), room, packing));
        } else if (job == QLatin1String("pack images search")) {
            // ---- Pack Images searching ----
            searchesHeld = std::make_unique<SearchesHeld>();
            window->actionGenerate_SpriteSheets_for_project_images->trigger();
            QTRY_VERIFY_WITH_TIMEOUT((packing = window->findChild<ImagePackingDialog*>()) && packing->searchingJob(),
                                     60000);
            // ---- end of Pack Images searching ----
        } else if (job == QLatin1String("sheet writing")) {
            // More files to copy beside the sheets than it writes before the close comes.
            for (int i = 0; i < 5000; ++i) {
                const QString name = QStringLiteral("extra/s%1.wav").arg(i, 5, 10, QLatin1Char('0'));
                TestSupport::writeFileBytes(files.dir.filePath(name), "sound");
                QVERIFY(document->file(name, true));
            }
            const QString base = out.filePath(QStringLiteral("sheet.png"));
            window->actionGenerate_SpriteSheets_for_project_images->trigger();
            // The dialog shows itself, modeless, and reads its pictures first; then OK starts the writing.
            QPointer<ImagePackingDialog> dialog;
            QTRY_VERIFY_WITH_TIMEOUT((dialog = window->findChild<ImagePackingDialog*>()) && dialog->isVisible(), 60000);
            dialog->ui.saveSpriteSheetedProjectGroupBox->setChecked(true);
            // The base name typed, and the field left.
            QTest::keyClicks(dialog->ui.baseFileNameLineEdit, base);
            QTest::keyClick(dialog->ui.baseFileNameLineEdit, Qt::Key_Return);
            QPushButton* ok = dialog->ui.buttonBox->button(QDialogButtonBox::Ok);
            QTRY_VERIFY_WITH_TIMEOUT(ok->isEnabled(), 60000);
            QTest::mouseClick(ok, Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(dialog && dialog->writingJob(), 60000);
        } else {
            // More files than it copies before the close comes.
            for (int i = 0; i < 5000; ++i) {
                const QString name = QStringLiteral("extra/s%1.wav").arg(i, 5, 10, QLatin1Char('0'));
                TestSupport::writeFileBytes(files.dir.filePath(name), "sound");
                QVERIFY(document->file(name, true));
            }
            prompts.saveFileNames << out.filePath(QStringLiteral("copy.kelx"));
            QObject scope;
            onNextModal<SaveResizedProject>(&scope, [](SaveResizedProject* dialog) {
                QTest::mouseClick(dialog->ui.buttonBox->button(QDialogButtonBox::Save), Qt::LeftButton);
            });
            window->actionSave_As_Resized_Project_and_images->trigger();
            QTRY_VERIFY_WITH_TIMEOUT(!LongJob::running().isEmpty(), 60000);
        }
        QTRY_VERIFY(!LongJob::running().isEmpty());
        QList<LongJob::Outcome> outcomes;
        QList<QPointer<LongJob>> started;
        for (LongJob* running : LongJob::running()) {
            connect(running, &LongJob::ended, this, [&outcomes](LongJob::Outcome outcome) { outcomes << outcome; });
            started << running;
        }
        const int jobs = LongJob::running().size();

        // Windows of the editor's own that stay up (the curve floater) are no dialog the job opens.
        QList<QWidget*> upBefore;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->isVisible())
                upBefore << widget;
        QPointer<JobProgressWindow> progress = progressWindow();
        QVERIFY(progress);
        progress->showNow();
        QVERIFY(QTest::qWaitForWindowExposed(progress.data()));
        QVERIFY(!LongJob::running().isEmpty());
        if (close == QLatin1String("manager to the dialog")) {
            // The dialog and its read end; the program goes on until the window's close.
            QVERIFY(packing);
            QVERIFY(closeAsTheManagerAsks(packing->winId()));
            QTRY_VERIFY_WITH_TIMEOUT(!packing || !packing->isVisible(), 2000);
            QVERIFY(window->isVisible());
            QVERIFY(closeAsTheManagerAsks(window->winId()));
        } else {
            QVERIFY(closeBy(close, window, progress));
        }

        QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), 20000);
        QCOMPARE(outcomes, QVector<LongJob::Outcome>(jobs, LongJob::Cancelled).toList());
        // ---- Pack Images searching ----
        // The dialog went with its window, its search cancelled.
        if (searchesHeld) {
            QTRY_VERIFY(!packing || !packing->isVisible());
            searchesHeld.reset();
        }
        // ---- end of Pack Images searching ----
        // The Pack Images dialog went with its read, though it was up before the close.
        if (room) {
            QVERIFY(!packing || !packing->isVisible());
            // Gone, and with it the read's workers, their decodes stopped while the room is still held.
            QTRY_VERIFY(!packing);
            room->release();
        }
        QVERIFY(LongJob::running().isEmpty());
        QCOMPARE(filesBelow(out.path()), QStringList());
        // The project's folder holds what it held before the save, byte for byte.
        if (held) {
            QMap<QString, QByteArray> now;
            for (const QString& path : filesBelow(files.dir.path()))
                now.insert(path, TestSupport::fileBytes(path));
            QCOMPARE(now.keys(), projectFiles.keys());
            QVERIFY(now == projectFiles);
        }
        if (converted) {
            QMap<QString, QByteArray> now;
            for (const QString& path : filesBelow(converted->dir.path()))
                now.insert(path, TestSupport::fileBytes(path));
            QCOMPARE(now.keys(), convertedFiles.keys());
            QVERIFY(now == convertedFiles);
        }
        // The pivot and the keys shifted so far are taken back: no step is left to save.
        if (leg) {
            QCOMPARE(QPointF(leg->defaultPivotX(), leg->defaultPivotY()), legPivot);
            QCOMPARE(document->undoCount(), 0);
        }
        // Nothing opens after the close, not even once the held pictures have come; then no
        // decode and no writer is left running.
        decodes.open();
        QTRY_VERIFY(!document->pictureLoader()->busy());
        QTRY_COMPARE(QThreadPool::globalInstance()->activeThreadCount(), 0);
        // The bake's job has gone, and with it the worker thread it wrote on.
        if (job == QLatin1String("bake"))
            QTRY_VERIFY(!started.first());
        // So has the conversion's, with its dialog.
        if (converted)
            QTRY_VERIFY(!started.first());
        QTest::qWait(100);
        for (QWidget* widget : QApplication::topLevelWidgets())
            if ((qobject_cast<QDialog*>(widget) || qobject_cast<QMainWindow*>(widget)) && !upBefore.contains(widget))
                QVERIFY2(!widget->isVisible(), widget->metaObject()->className());
        QVERIFY(!progress || !progress->isVisible());
    }
};

QTEST_MAIN(TestExportJobsClose)
#include "tst_gl_exportjobsclose.moc"
