// KelxData's saving: the save procedure with its file choice and folder warning, and the autosave.
#include "document/kelxdata.h"

#include <QFileInfo>
#include <QPointer>
#include <QSettings>


#include "document/projectsavejob.h"
#include "document/projectwriter.h"
#include "document/prompts.h"
#include "document/safefilewriter.h"
#include "document/sharedfunctions.h"
#include "document/steppedworker.h"
#include "model/animation.h"
#include "model/editorfeedback.h"
#include "model/entity.h"
#include "model/kelvanesettings.h"
#include "model/mainlinekey.h"
#include "model/objectref.h"
#include "model/timeline.h"
#include "model/timelinekey.h"

namespace {

const char* const RESTART_TEXT = "Changes made. Restarting AutoSave...";
// An autosave that keeps being overtaken by edits gives up after this many starts.
const int MAX_AUTOSAVE_STARTS = 50;

bool isProjectExtension(const QString& fileName)
{
    const QString extension = fileName.right(4).toLower();
    return extension == QLatin1String("kelx") || extension == QLatin1String("kelj");
}

// Compares the paths with their links resolved, so a link to the file is the
// file. A path that cannot be resolved is taken for the same file.
bool sameFile(const QString& a, const QString& b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    const QString resolvedA = resolvedFilePath(a);
    const QString resolvedB = resolvedFilePath(b);
    return resolvedA.isEmpty() || resolvedB.isEmpty() || resolvedA == resolvedB;
}

// An autosave runs unasked: its failure goes to the status bar as well, until the next message.
bool reportAutoSaveError(const QString& fileName, const QString& error)
{
    // Told from the window's thread, when the autosave runs as a job.
    SteppedWorker::onOwner([fileName, error]() {
        reportWriteError(fileName, error);
        EditorFeedback::current().showStatusMessage(QObject::tr("AutoSave failed: %1").arg(error), 0);
    });
    return false;
}

QString unheldNameError(const QString& name)
{
    return QObject::tr("the name %1 cannot be stored in the XML form (.kelx); save the project as .kelj")
        .arg(name);
}

}

void KelxData::prepareDynamicSaves(Animation* animation)
{
    if (!animation)
        return;
    // Only this write's snapshots count: an abandoned or restarted write may have left some.
    ProjectWriter::dropDynamicSaves(animation);
    for (int m = 0; m < animation->mainlineKeyCount(); ++m) {
        MainlineKey* mainKey = animation->mainlineKey(m);
        for (int r = 0; mainKey && r < mainKey->refCount(); ++r) {
            ObjectRef* ref = mainKey->ref(r);
            if (!ref)
                continue;
            TimelineKey* key = ref->timelineKey(true, true, false);
            Timeline* timeline = key ? key->parentTimeline() : nullptr;
            ObjectRef* following = nullptr;
            if (timeline) {
                const int index = timeline->indexOfChild(key);
                const int last = timeline->keyCount() - 1;
                TimelineKey* next = nullptr;
                if (index >= 0 && index < last)
                    next = timeline->key(index + 1);
                else if (index == last && index > 0 && animation->loopingType() == Animation::Looping)
                    next = timeline->key(0);
                following = next ? next->ref() : nullptr;
            }
            ref->dynamicBInfo(following, true, nullptr, false);
        }
    }

    int ordinary = 0;
    int events = 0;
    int sounds = 0;
    for (int t = 0; t < animation->timelineCount(); ++t) {
        Timeline* timeline = animation->timeline(t);
        if (!timeline)
            continue;
        const int count = timeline->keyCount();
        TimelineKey* last = count > 0 ? timeline->key(count - 1) : nullptr;
        int counter = last && last->dynamicSave().snapshot() ? 1 : 0;
        for (int k = 0; k < count; ++k) {
            TimelineKey* key = timeline->key(k);
            if (!key)
                continue;
            DynamicKeySave& save = key->dynamicSave();
            if (TimelineKey* snapshot = save.snapshot()) {
                // Numbering drops the snapshot; it goes back as a copy with its stored time.
                TimelineKey* kept = new TimelineKey(*snapshot, snapshot->storedTime());
                save.init(counter);
                save.setSave(kept);
                counter += 2;
            } else {
                save.init(counter);
                counter += 1;
            }
        }
        if (timeline->isSound())
            timeline->setWriteIndex(sounds++);
        else if (timeline->isEvent())
            timeline->setWriteIndex(events++);
        else
            timeline->setWriteIndex(ordinary++);
    }
}

void KelxData::updateAutoSaveStatus(int& dots, int percent)
{
    if (!EditorFeedback::current().hasStatusBar())
        return;
    if (EditorFeedback::current().currentStatusMessage() == QLatin1String(RESTART_TEXT))
        return;
    QString text = QStringLiteral("AutoSaving");
    if (percent >= 0)
        text += QStringLiteral(" (") + QString::number(percent) + QStringLiteral("%)");
    text += QString(dots, QLatin1Char('.'));
    EditorFeedback::current().showStatusMessage(text, 400);
    if (++dots >= 6)
        dots = 0;
}

int KelxData::warnAboutNonHomeDirectory(QString directory)
{
    if (!KelvaneSettings::showMessageAboutSavingToTheWrongDirectory)
        return Prompts::SaveHereAnyway;
    if (projectFolder.endsWith(QLatin1Char('/')) && !directory.endsWith(QLatin1Char('/')))
        directory += QLatin1Char('/');
    if (directory == projectFolder)
        return Prompts::SaveHereAnyway;
    bool showAgain = KelvaneSettings::showMessageAboutSavingToTheWrongDirectory;
    const Prompts::HomeDirectoryChoice choice = Prompts::instance()->navigatingAwayFromHome(directory, &showAgain);
    if (showAgain != KelvaneSettings::showMessageAboutSavingToTheWrongDirectory) {
        KelvaneSettings::showMessageAboutSavingToTheWrongDirectory = showAgain;
        QSettings settings;
        settings.setValue(QStringLiteral("showMessageAboutSavingToTheWrongDirectory"), showAgain);
    }
    return choice;
}

QString KelxData::getKelxKeljFileSaveWithWarningAboutDirectory(QWidget* parent, QString directory)
{
    // The prompts put their dialogs over the main window themselves.
    Q_UNUSED(parent);
    // Each "back to the project folder" shows the dialog again; a user who
    // keeps choosing it never gets here more often than this.
    for (int round = 0; round < 100; ++round) {
        QString filter;
        QString fileName = Prompts::instance()->saveFileName(
            tr("Save Kelvane Project"), directory, tr("kelx/xml file (*.kelx);;kelj/json file (*.kelj)"), &filter);
        if (fileName.isEmpty())
            return QString();
        const QString ending = fileName.right(5);
        if (ending != QLatin1String(".kelx") && ending != QLatin1String(".kelj"))
            fileName += filter.contains(QLatin1String("kelj")) ? QStringLiteral(".kelj") : QStringLiteral(".kelx");
        switch (warnAboutNonHomeDirectory(QFileInfo(fileName).path())) {
        case Prompts::SaveHereAnyway:
            return fileName;
        case Prompts::NavigateBackHome:
            if (!projectFolder.isEmpty())
                directory = projectFolder;
            continue;
        default:
            return QString();
        }
    }
    return QString();
}

bool KelxData::saveFile(QString directory, QString fileName, bool legacy, bool autoSave,
                        FolderFileReplacemer* replacer, PNGPacker* packer, QVector<QVector<QSize>>* sizes)
{
    Q_UNUSED(legacy);
    // Another save, an open or an import is rewriting the project.
    if (autoSave && KelvaneSettings::suppressAutoSave())
        return false;
    KelvaneSettings::AutoSaveSuppressor suppression;

    if (fileName.isEmpty()) {
        if (autoSave)
            return false;
        fileName = getKelxKeljFileSaveWithWarningAboutDirectory(nullptr, directory);
        if (fileName.isEmpty())
            return false;
    }
    if (!isProjectExtension(fileName)) {
        reportWriteError(fileName, tr("the name does not end in .kelx or .kelj"));
        return false;
    }
    if (autoSave) {
        if (sameFile(fileName, projectFileName))
            return reportAutoSaveError(fileName, tr("an autosave never replaces the project file"));
        // Links included: an autosave never writes a file outside the project folder.
        if (!resolvesInsideFolder(fileName, projectFolder))
            return reportAutoSaveError(fileName, tr("an autosave is written only inside the project folder"));
        if (fileName.right(4).toLower() != QLatin1String("kelx"))
            return reportAutoSaveError(fileName, tr("autosaves are written in the XML form"));
        return autoSaveKelxFile(fileName);
    }

    dropEmptyTimelines(true);
    // The project file and its twin are one save: the unused files go once.
    const ProjectWriter::PruneOnce pruneOnce(this);
    const bool json = fileName.right(4).toLower() == QLatin1String("kelj");
    const bool written = writeProjectFile(fileName, json, replacer, packer, sizes, nullptr);
    if (json && KelvaneSettings::alsoSaveKelxWithKelj) {
        // The XML twin is a copy: the save answers for the project file alone.
        const QString twin = fileName.left(fileName.size() - 4) + QStringLiteral("kelx");
        QString error;
        if (!writeProjectFile(twin, false, replacer, packer, sizes, &error) && written)
            Prompts::instance()->warning(tr("Save Project"),
                                         tr("The project was saved as %1, but its XML copy %2 could not be "
                                            "written: %3")
                                             .arg(fileName, twin, error));
    }
    if (written)
        projectFileName = fileName;
    return written;
}

ProjectSaveJob* KelxData::startSave(const QString& fileName, const FolderFileReplacemer* fileTable)
{
    if (!isProjectExtension(fileName)) {
        reportWriteError(fileName, tr("the name does not end in .kelx or .kelj"));
        return nullptr;
    }
    // Taken before the document is touched: an autosave between its turns gives up.
    auto* job = new ProjectSaveJob(this, fileName, this);
    if (fileTable)
        job->setFileTable(*fileTable);
    dropEmptyTimelines(true);
    // On the window's thread, where the views hear of it; the writer then leaves the files be.
    removeUnusedFiles();
    job->start();
    EditorFeedback::current().showJob(job);
    return job;
}

bool KelxData::writeProjectFile(const QString& fileName, bool json, FolderFileReplacemer* replacer,
                                PNGPacker* packer, QVector<QVector<QSize>>* sizes, QString* error)
{
    SafeFileWriter file;
    bool complete = false;
    // Only in the folder the name is in: never through a link at the name.
    if (file.openInside(fileName, QFileInfo(fileName).absolutePath(), QIODevice::WriteOnly | QIODevice::Text)) {
        if (json) {
            complete = saveFileAsJson(file.device(), replacer, packer, sizes);
        } else {
            ProjectWriter writer(this, replacer, packer, sizes);
            complete = writer.writeXml(file.device(), false) == ProjectWriter::Written;
        }
        complete = complete && file.commit();
    }
    if (complete)
        return true;
    file.cancel();
    QString reason = file.failed() ? file.errorString() : tr("the project could not be written");
    if (!json && !file.failed()) {
        const QString unheld = ProjectWriter(this, replacer, packer, sizes).firstTextXmlCannotHold();
        if (!unheld.isEmpty())
            reason = unheldNameError(unheld);
    }
    reportWriteError(fileName, reason);
    if (error)
        *error = reason;
    return false;
}

bool KelxData::autoSaveKelxFile(const QString& fileName)
{
    const QPointer<KelxData> self(this);
    const int startGeneration = generation();
    for (int start = 0; start < MAX_AUTOSAVE_STARTS; ++start) {
        SafeFileWriter file;
        if (!file.open(fileName, QIODevice::WriteOnly | QIODevice::Text))
            return reportAutoSaveError(fileName, file.errorString());
        ProjectWriter::Outcome outcome;
        {
            ProjectWriter writer(this, nullptr, nullptr, nullptr);
            outcome = writer.writeXml(file.device(), true);
        }
        if (outcome == ProjectWriter::Written && file.commit())
            return true;
        file.cancel();
        if (file.failed())
            return reportAutoSaveError(fileName, file.errorString());
        // The document was cleared, replaced or deleted between the autosave's turns.
        if (!self)
            return false;
        if (outcome == ProjectWriter::Abandon) {
            if (generation() != startGeneration || SteppedWorker::stopRequested())
                return false;
            const QString unheld = ProjectWriter(this, nullptr, nullptr, nullptr).firstTextXmlCannotHold();
            return unheld.isEmpty() ? false : reportAutoSaveError(fileName, unheldNameError(unheld));
        }
        SteppedWorker::onOwner(
            []() { EditorFeedback::current().showStatusMessage(QLatin1String(RESTART_TEXT), 1000); });
    }
    return false;
}

void KelxData::dropEmptyTimelines(bool withRefs)
{
    for (Entity* entity : QVector<Entity*>(entities)) {
        for (int a = 0; entity && a < entity->animationCount(); ++a) {
            if (Animation* animation = entity->animation(a))
                animation->deleteEmptyTimelines(withRefs);
        }
    }
}
