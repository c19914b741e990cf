// The main window's project file commands: new, open, recent files, import,
// repair, the save commands and autosave.
#include "app/kelvanewindow.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLayout>
#include <QMessageBox>
#include <QPointer>
#include <QSettings>
#include <QTimer>
#include <QUrl>

#include <memory>

#include "app/batchconvert.h"
#include "app/saveoptionsdialog.h"
#include "document/file.h"
#include "document/folder.h"
#include "document/kelxdata.h"
#include "document/pictures/pictureloader.h"
#include "document/projectopenjob.h"
#include "document/projectsavejob.h"
#include "document/prompts.h"
#include "document/sharedfunctions.h"
#include "document/steppedjob.h"
#include "model/editorfeedback.h"
#include "packing/folderfilereplacemer.h"
#include "panels/importprojectdialog.h"

namespace {

QString projectFilter()
{
    return QObject::tr("all Kelvane files (*.kelx *.kelj);;kelx Files (*.kelx);;kelj files (*.kelj)");
}

// After a failed save to a .kelx name because the XML form cannot hold the
// project's name unheld: says which, and offers the JSON form beside it. The
// name of the JSON file to save, or empty when the user declines.
QString saveAsJsonInstead(const QString& fileName, const QString& unheld)
{
    if (fileName.right(5).toLower() != QLatin1String(".kelx") || unheld.isEmpty())
        return QString();
    const QString json = fileName.left(fileName.size() - 4) + QStringLiteral("kelj");
    const QString text = QObject::tr("The name %1 cannot be stored in a .kelx file. Save the project as %2 instead?")
                             .arg(unheld, QDir::toNativeSeparators(json));
    if (!Prompts::instance()->confirm(QObject::tr("Save Project"), text))
        return QString();
    return json;
}

QString lastDirectory()
{
    return QSettings().value(QStringLiteral("lastDirectory"), QStringLiteral(".")).toString();
}

// The project file the user picks to open or import, starting in folder (the
// last directory when empty); empty when cancelled.
QString chooseProjectFile(const QString& folder)
{
    const QString start = folder.isEmpty() ? lastDirectory() : folder;
    const QStringList chosen =
        Prompts::instance()->openFileNames(QObject::tr("Open Kelvane Project"), start, projectFilter());
    return chosen.isEmpty() ? QString() : chosen.first();
}

}

void KelvaneWindow::setupKelx(const QString& name)
{
    kelx = new KelxData(undoStack, name, this);
}

QMessageBox* KelvaneWindow::saveChangesBox(const QString& reason)
{
    return new QMessageBox(QMessageBox::Warning, tr("Save changes?"),
                           tr("You have unsaved changes, would you like to save before ") + reason + QLatin1Char('?'),
                           QMessageBox::Save | QMessageBox::No | QMessageBox::Cancel, this);
}

bool KelvaneWindow::verifySaveChanged(const QString& reason, std::function<void()> afterSave)
{
    if (undoStack->isClean())
        return true;
    const std::unique_ptr<QMessageBox> box(saveChangesBox(reason));
    const int answer = box->exec();
    if (answer == QMessageBox::Save) {
        // The save runs as a job and the command waits: it goes on, from the loop, once the
        // project has been saved. A save that failed or was cancelled keeps the changes.
        saveProject([this, afterSave]() {
            if (afterSave)
                QTimer::singleShot(0, this, afterSave);
        });
        return false;
    }
    return answer == QMessageBox::No;
}

void KelvaneWindow::on_actionNew_Project_triggered()
{
    KelvaneSettings::hasMissingImages = false;
    KelvaneSettings::missingImageFullPaths.clear();
    if (!verifySaveChanged(QStringLiteral("creating a new project"), [this]() { on_actionNew_Project_triggered(); }))
        return;
    QMessageBox notice(QMessageBox::Information, QString(), tr("Choose the root folder for your project."),
                       QMessageBox::Ok | QMessageBox::Cancel);
    notice.setInformativeText(tr("Choose a folder that contains the only images you want for your project. The "
                                 "images can be in subfolders as well."));
    notice.setDefaultButton(QMessageBox::Ok);
    // A cancel at either question leaves the open project as it was.
    if (notice.exec() != QMessageBox::Ok)
        return;
    QString folder = Prompts::instance()->existingDirectory(tr("Choose a new project folder."), QString());
    if (folder.isEmpty())
        return;
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // The old animation stops playing, and gives the docks back, before it goes.
    if (timelineDockWidget->isPlaying())
        timelineDockWidget->playPauseButton->click();
    kelx->clear();
    kelx->projectFileName.clear();
    kelx->setFilePath(folder);
    kelx->projectFileName = kelx->filePath();
    openWindowsAndInit(true);
    actionSave_Project->setEnabled(true);
    setKelvaneWindowTitle(false);
    KelvaneSettings::shownMissingImagesOnceForThisFile = false;
}

void KelvaneWindow::on_actionLoad_Project_triggered()
{
    if (!verifySaveChanged(QStringLiteral("loading a project"), [this]() { on_actionLoad_Project_triggered(); }))
        return;
    const QString chosen = chooseProjectFile(kelx->filePath());
    if (!chosen.isEmpty())
        openProjectFile(chosen);
}

void KelvaneWindow::openProjectFile(const QString& path)
{
    // One open at a time: a later one takes its place.
    if (openJob)
        openJob->cancel();
    // The canvas draws the project once it is in, not each step of its building.
    canvas->holdScene(true);
    // Each pose of the showing would refill the panels that follow the canvas: they fill once, at its end.
    canvas->scene()->holdRefreshedInstances(true);
    // The views let go of the document as it is emptied; nothing saves it while it is read.
    kelx->clear();
    kelx->projectFileName.clear();
    kelx->setFilePath(QString());
    auto* job = new ProjectOpenJob(kelx, path, this);
    openJob = job;
    showingPart = 0;
    showingDone = false;
    job->addStep([this]() { return showOpenedProjectStep(); });
    job->start();
    EditorFeedback::current().showJob(job);
    // After the progress's own: it goes before the outcome is told.
    connect(job, &LongJob::ended, this, [this, job](LongJob::Outcome outcome) { projectOpened(job, outcome); });
}

ProjectOpenJob* KelvaneWindow::runningOpen() const
{
    return openJob;
}

void KelvaneWindow::projectOpened(ProjectOpenJob* job, int outcome)
{
    job->deleteLater();
    if (openJob == job)
        openJob = nullptr;
    if (!openJob) {
        canvas->holdScene(false);
        // An open ended within the showing's steps gives what they held.
        canvas->scene()->holdPoses(false);
        canvas->scene()->holdRefreshedInstances(false);
    }
    // Held since the start when the open ended before its docks showed.
    enableUpdates();
    const QString path = job->fileName();
    if (outcome == LongJob::Succeeded) {
        // An edit made while the docks settled is unsaved.
        actionSave_Project->setEnabled(!undoStack->isClean());
        addRecentFile(path);
    } else {
        kelx->projectFileName.clear();
        kelx->setFilePath(QString());
        // An open cancelled between the docks' arrangement and their show lets go of their sizes.
        if (!pendingDockSizes.isEmpty() && !arrangementSettling)
            settleArrangementSoon();
        showNoProject();
    }
    KelxData::showPixelArtMode();
    setKelvaneWindowTitle(false);
    if (outcome == LongJob::Failed)
        showStatusBarMessage(tr("Could not open %1: the project could not be read.").arg(path), 0);
    if (outcome == LongJob::Succeeded && playWhenOpened)
        startPlayback();
    playWhenOpened = false;
}

bool KelvaneWindow::showOpenedProjectStep()
{
    if (!showingDone) {
        showingDone = !openWindowsAndInitStep(false);
        // Shown whole: what is left waits on the window manager's arrangement of the docks,
        // a while in which a click already finds the menus and the canvas.
        if (showingDone)
            releaseHold(openJob);
        return true;
    }
    // The window is handed over, and the open told ended, once the docks' first
    // arrangement has let go of the sizes it set.
    if (!pendingDockSizes.isEmpty() || arrangementSettling)
        return true;
    if (QLayout* arrangement = layout())
        arrangement->activate();
    return false;
}

void KelvaneWindow::playOnceOpened()
{
    if (openJob)
        playWhenOpened = true;
    else
        startPlayback();
}

void KelvaneWindow::on_actionImport_Another_Project_Into_Current_triggered()
{
    const QString text = tr("We highly recommend backing up your entire project folder \n(including images and "
                            "sounds) \nbefore proceeding with a project import\n\nIf you have not already backed "
                            "up your project folder,\nplease press Cancel and do so now.\nOtherwise, press Ok to "
                            "continue");
    if (!Prompts::instance()->okCancelWarning(tr("Back up your project"), text))
        return;
    if (kelx->projectFileName.isEmpty())
        return;
    const QString chosen = chooseProjectFile(kelx->filePath());
    if (chosen.isEmpty())
        return;
    ImportProjectDialog* dialog = new ImportProjectDialog(this, kelx, chosen);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->exec();
}

void KelvaneWindow::on_actionLoad_and_Fix_Corrupt_File_triggered()
{
    if (!kelx || runningSave())
        return;
    const QString fileName = kelx->getKelxKeljFileSaveWithWarningAboutDirectory(this, kelx->filePath());
    if (fileName.isEmpty())
        return;
    // The table is taken before the save lets go of the files nothing uses.
    FolderFileReplacemer table;
    for (int f = 0; f < kelx->folderCount(); ++f) {
        Folder* folder = kelx->folder(f);
        for (int i = 0; folder && i < folder->fileCount(); ++i) {
            if (File* file = folder->file(i))
                table.autoAppendReplacementFile2(file->address());
        }
    }
    if (autoSaveJob)
        autoSaveJob->cancel();
    ProjectSaveJob* job = kelx->startSave(fileName, &table);
    if (!job) {
        reportSaveFailure(fileName);
        return;
    }
    saveJob = job;
    // The project is written as a copy: the changes stay unsaved, whatever the outcome.
    connect(job, &LongJob::ended, this, [this, job](LongJob::Outcome outcome) {
        job->deleteLater();
        if (outcome == LongJob::Failed)
            reportSaveFailure(job->fileName(), job->failure());
        else if (outcome == LongJob::Succeeded && !job->twinFailure().isEmpty())
            Prompts::instance()->warning(tr("Save Project"),
                                         tr("The project was saved as %1, but its XML copy %2 could not be "
                                            "written: %3")
                                             .arg(job->fileName(), job->twinName(), job->twinFailure()));
    });
    job->runFirstTurn();
}

void KelvaneWindow::on_actionOpen_Project_Folder_triggered()
{
    if (!kelx->filePath().isEmpty())
        QDesktopServices::openUrl(QUrl::fromLocalFile(kelx->filePath()));
}

void KelvaneWindow::on_actionBatch_Convert_Between_kelx_kelj_triggered()
{
    BatchConvert::showModal(this);
}

// Recent files and title

void KelvaneWindow::addRecentFile(const QString& path)
{
    recentFiles.removeAll(path);
    recentFiles.prepend(path);
    while (recentFiles.size() > RECENT_FILE_COUNT)
        recentFiles.removeLast();
    updateRecentFileActions();
}

void KelvaneWindow::updateRecentFileActions()
{
    for (int i = 0; i < RECENT_FILE_COUNT; ++i) {
        if (!recentFileActs[i])
            continue;
        recentFileActs[i]->setVisible(i < recentFiles.size());
        if (i < recentFiles.size())
            recentFileActs[i]->setText(recentFiles.at(i));
    }
}

void KelvaneWindow::openRecentFile()
{
    QAction* action = qobject_cast<QAction*>(sender());
    if (!action)
        return;
    const int index = action->data().toInt();
    if (index < 0 || index >= recentFiles.size())
        return;
    const QString path = recentFiles.at(index);
    // Once saved, the file picked is opened, wherever the save put it in the list.
    const auto openPicked = [this, path]() {
        if (path.isEmpty())
            setKelvaneWindowTitle(false);
        else if (undoStack->isClean())
            openProjectFile(path);
    };
    if (!verifySaveChanged(QStringLiteral("loading the project"), openPicked))
        return;
    if (path.isEmpty()) {
        setKelvaneWindowTitle(false);
        return;
    }
    openProjectFile(path);
}

void KelvaneWindow::setKelvaneWindowTitle(bool)
{
    const QString name = kelx->projectFileName.isEmpty() ? QStringLiteral("[Unsaved Project]") : kelx->projectFileName;
    setWindowTitle(QStringLiteral("Kelvane ") + QString(9, QLatin1Char(' ')) + name);
}

// Saving

void KelvaneWindow::openSaveBracket()
{
    KelvaneSettings::hasMissingImages = false;
    KelvaneSettings::missingImageFullPaths.clear();
    saveBracketFolder = kelx->filePath();
    saveBracketOpen = true;
}

void KelvaneWindow::closeSaveBracket()
{
    if (!saveBracketOpen)
        return;
    saveBracketOpen = false;
    if (kelx->filePath() != saveBracketFolder)
        KelvaneSettings::shownMissingImagesOnceForThisFile = false;
    kelx->attemptMissingImageResolution();
}

void KelvaneWindow::reportSaveFailure(const QString& fileName, const QString& reason)
{
    const QString name = QDir::toNativeSeparators(fileName);
    Prompts::instance()->warning(
        tr("Save Project"),
        reason.isEmpty() ? tr("The project could not be saved to %1. Your changes are not saved yet.").arg(name)
                         : tr("The project could not be saved to %1: %2. Your changes are not saved yet.")
                               .arg(name, reason));
}

ProjectSaveJob* KelvaneWindow::runningSave() const
{
    return saveJob && saveJob->isRunning() ? saveJob.data() : nullptr;
}

bool KelvaneWindow::startSave(const QString& fileName, std::function<void(const QString&)> saved)
{
    // The autosave gives way: its worker is joined before the document is touched.
    if (autoSaveJob)
        autoSaveJob->cancel();
    ProjectSaveJob* job = kelx->startSave(fileName);
    if (!job) {
        reportSaveFailure(fileName);
        closeSaveBracket();
        return false;
    }
    saveJob = job;
    // After the progress's own: it goes before the outcome is told.
    connect(job, &LongJob::ended, this, [this, job, saved](LongJob::Outcome outcome) {
        job->deleteLater();
        // Cancelled, by the user or a close: nothing was written and the changes stay unsaved.
        if (outcome == LongJob::Cancelled)
            return;
        if (outcome == LongJob::Succeeded) {
            saved(job->fileName());
            if (!job->twinFailure().isEmpty())
                Prompts::instance()->warning(tr("Save Project"),
                                             tr("The project was saved as %1, but its XML copy %2 could not be "
                                                "written: %3")
                                                 .arg(job->fileName(), job->twinName(), job->twinFailure()));
            closeSaveBracket();
            return;
        }
        const QString json = saveAsJsonInstead(job->fileName(), job->unheldText());
        if (!json.isEmpty()) {
            startSave(json, saved);
            return;
        }
        reportSaveFailure(job->fileName(), job->failure());
        closeSaveBracket();
    });
    // A small project is saved before the command returns.
    job->runFirstTurn();
    return true;
}

void KelvaneWindow::on_actionSave_Project_triggered()
{
    saveProject(nullptr);
}

void KelvaneWindow::saveProject(std::function<void()> then)
{
    // One save at a time: a Save asked while one runs is the same save.
    if (runningSave())
        return;
    openSaveBracket();
    if (kelx->filePath().isEmpty() || kelx->filePath() == kelx->projectFileName || kelx->projectFileName.isEmpty()) {
        if (!saveFileAs(false, then))
            closeSaveBracket();
        return;
    }
    startSave(kelx->projectFileName, [this, then](const QString& written) {
        addRecentFile(written);
        undoStack->setClean();
        setKelvaneWindowTitle(false);
        if (then)
            then();
    });
}

bool KelvaneWindow::saveFileAs(bool legacy, std::function<void()> then)
{
    Q_UNUSED(legacy)
    if (runningSave())
        return false;
    const QString folder = kelx->filePath();
    const QString start = folder.isEmpty() ? lastDirectory() : folder;
    const QString name = kelx->getKelxKeljFileSaveWithWarningAboutDirectory(this, start);
    // A cancelled choice changes nothing.
    if (name.isEmpty())
        return false;
    return startSave(name, [this, folder, then](const QString&) {
        undoStack->setClean();
        kelx->setFilePath(QFileInfo(kelx->projectFileName).absolutePath());
        setKelvaneWindowTitle(false);
        addRecentFile(kelx->projectFileName);
        if (kelx->filePath() != folder)
            kelx->refreshAllPixmaps();
        if (then)
            then();
    });
}

void KelvaneWindow::on_actionSave_Project_As_triggered()
{
    if (runningSave())
        return;
    openSaveBracket();
    if (!saveFileAs(false))
        closeSaveBracket();
}

void KelvaneWindow::on_actionSave_Project_As_Legacy_triggered()
{
    if (runningSave())
        return;
    openSaveBracket();
    if (!saveFileAs(true))
        closeSaveBracket();
}

QString KelvaneWindow::newVersionFileName(const QString& current)
{
    const QFileInfo info(current);
    QString extension = QLatin1Char('.') + info.suffix().toLower();
    QString stem = current.left(current.size() - extension.size());
    // A project named without the dot ("pkelx") keeps its whole name and gets the ending.
    if (extension != QLatin1String(".kelx") && extension != QLatin1String(".kelj")) {
        stem = current;
        extension = QLatin1Char('.') + current.right(4).toLower();
    }
    int versionNumber = -1;
    const QString tail = stem.right(4);
    bool numeric = false;
    const int parsed = tail.right(3).toInt(&numeric, 10);
    if (tail.size() == 4 && tail.startsWith(QLatin1Char('_')) && numeric) {
        versionNumber = parsed;
        stem.chop(4);
    }
    auto nameFor = [&](int number) {
        return number < 0 ? stem + extension : stem + paddedNumber(number, 3, QStringLiteral("_")) + extension;
    };
    QString candidate = current;
    while (QFile::exists(candidate)) {
        ++versionNumber;
        candidate = nameFor(versionNumber);
    }
    return nameFor(versionNumber);
}

void KelvaneWindow::on_actionSave_New_Version_triggered()
{
    if (runningSave())
        return;
    openSaveBracket();
    if (kelx->projectFileName.isEmpty() || kelx->projectFileName == kelx->filePath()) {
        if (!saveFileAs(false))
            closeSaveBracket();
        return;
    }
    startSave(newVersionFileName(kelx->projectFileName), [this](const QString& written) {
        kelx->projectFileName = written;
        addRecentFile(written);
        undoStack->setClean();
        setKelvaneWindowTitle(false);
    });
}

// Autosave

QString KelvaneWindow::autoSaveFileName(const QString& projectFileName, const QString& folder)
{
    if (projectFileName.isEmpty() || projectFileName.endsWith(QLatin1Char('/')))
        return folder + QStringLiteral("NewProject.autosave.kelx");
    const int dot = projectFileName.lastIndexOf(QLatin1Char('.'));
    const int slash = projectFileName.lastIndexOf(QLatin1Char('/'));
    const QString base = dot > slash ? projectFileName.left(dot) : projectFileName;
    return base + QStringLiteral(".autosave.kelx");
}

void KelvaneWindow::_on_autoSave_timeout()
{
    // A timeout while an autosave or the user's save still runs waits for the next one.
    if (!kelx || kelx->filePath().isEmpty() || (autoSaveJob && autoSaveJob->isRunning()) || runningSave())
        return;
    // Written in turns between the window's events: an edit meanwhile starts it again, and a
    // Save or an Open meanwhile keeps the name it set. A close cancels it, nothing written.
    const QPointer<KelxData> document(kelx);
    const QString folder = kelx->filePath();
    const QString name = autoSaveFileName(kelx->projectFileName, folder);
    auto* job = new SteppedJob(tr("AutoSave"), [document, folder, name]() {
        if (document)
            document->saveFile(folder, name, false, true);
    }, this);
    autoSaveJob = job;
    connect(job, &LongJob::ended, job, &QObject::deleteLater);
    job->start();
}

// Options

void KelvaneWindow::on_actionCustom_Save_Options_triggered()
{
    SaveOptionsDialog* dialog = new SaveOptionsDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->exec();
}

void KelvaneWindow::on_actionReset_all_Show_this_again_settings_triggered()
{
    QSettings settings;
    KelvaneSettings::showMessageAboutMissingImages = true;
    KelvaneSettings::shownMissingImagesOnceForThisFile = false;
    settings.setValue(QStringLiteral("showMessageAboutMissingImages"), true);
    KelvaneSettings::showMessageAboutSavingToTheWrongDirectory = true;
    settings.setValue(QStringLiteral("showMessageAboutSavingToTheWrongDirectory"), true);
    settings.setValue(QStringLiteral("showVideoHelpOnStartup"), true);
}

// ---- Edit and View commands ------------------------------------------------
// Placeholders until the edit and view commands move to files of their own.
// Undo and redo already step the project's stack.

void KelvaneWindow::on_actionUndo_triggered()
{
    undoStack->undo();
}
void KelvaneWindow::on_actionRedo_triggered()
{
    undoStack->redo();
}
void KelvaneWindow::on_actionCut_triggered() {}
// ---- end of the Edit and View commands ---------------------------------------
