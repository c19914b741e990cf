/*
 * Lets the user pick a ratio, previews it on the main canvas and saves a scaled copy of the open
 * project in another folder. The constructor remembers what the canvas showed and which file the
 * project belongs to, and the destructor puts both back. Saving checks the target, lists the files
 * with their new paths and hands them to a ResizedCopyJob, whose last step calls back here to
 * scale the project, write it and undo the scaling. The dialog deletes itself when it is
 * cancelled, when a save is refused or when the job ends.
 */
#include "export/saveresizedproject.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QUndoCommand>
#include <QVBoxLayout>

#include <climits>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "canvas/editorcontext.h"
#include "canvas/entityinstance.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/kelvanegraphicsview.h"
#include "document/commands/payloads/timekeydisplayinfochangecommand.h"
#include "document/commands/structure/editobjectcommand.h"
#include "document/file.h"
#include "document/filereadlimits.h"
#include "document/folder.h"
#include "document/kelxdata.h"
#include "document/pictures/imagelimits.h"
#include "document/prompts.h"
#include "document/safefilewriter.h"
#include "document/sharedfunctions.h"
#include "export/picturewait.h"
#include "export/resizedcopyjob.h"
#include "model/animation.h"
#include "model/editorfeedback.h"
#include "model/entity.h"
#include "model/object.h"
#include "model/timeline.h"
#include "model/timelinekey.h"

namespace {

// Writes path as a file of folder: never through a link at its name, nor through
// a linked folder that leads out of it.
bool writeImage(const QString& path, const QString& folder, const QImage& image, QString* error)
{
    // The file is committed only if opening and encoding both worked. The writer's own error comes
    // first, with a general text for an encoder that failed on its own. error must not be null.
    SafeFileWriter writer;
    const QByteArray format = QFileInfo(path).suffix().toLatin1();
    if (writer.openInside(path, folder)
        && image.save(writer.device(), format.isEmpty() ? nullptr : format.constData()) && writer.commit())
        return true;
    *error = writer.failed() ? writer.errorString() : QObject::tr("the image could not be written");
    // Gives up whatever was written so far, so that no partial image takes the file's place.
    writer.cancel();
    return false;
}

}

SaveResizedProject::SaveResizedProject(QWidget* parent, KelxData* kelx) : QDialog(parent)
{
    KelvaneCanvasScene* scene = kelx ? EditorContext::mainScene : nullptr;
    EntityInstance* instance = scene ? scene->entityInstance(-1) : nullptr;
    if (!instance || !instance->animation()) {
        // Nothing to resize on this canvas: the dialog ends as soon as it runs.
        deleteLater();
        QTimer::singleShot(0, this, &QDialog::reject);
        return;
    }
    // Set only once there is an animation to show. A null document tells the destructor and the
    // slots that there is nothing to preview or restore.
    document = kelx;
    setUpForm();
    // Read before the list is filled, because selecting its first row already switches the canvas
    // to another animation.
    timeWhenOpened = instance->currentTime(false);
    // Kept as an address and looked up again on closing, when the animation may no longer be
    // found.
    animationWhenOpened = instance->animation()->address();
    bonesShownWhenOpened = scene->showBones;
    projectFileWhenOpened = document->projectFileName;
    projectFolderWhenOpened = document->filePath();
    scene->showBones = false;
    scene->update();

    fillEntityWidget();
    if (ui.entityWidget->count() > 0)
        ui.entityWidget->setCurrentRow(0);
    // Still needed after the selection above: with an empty list, or a first entity without an
    // animation, the slot returns without refreshing.
    refreshView();
}

SaveResizedProject::~SaveResizedProject()
{
    if (!document)
        return;
    if (KelvaneCanvasScene* scene = EditorContext::mainScene) {
        if (EntityInstance* instance = scene->entityInstance(-1)) {
            const QTime stamp = KelvaneSettings::updateStamp();
            if (Animation* shown = animationWhenOpened->animation())
                instance->setCurrentAnimation(shown, stamp);
            // Follows the animation, since the remembered time belongs to it. The identity
            // placement takes the preview's scale off the canvas.
            instance->setCurrentTime(timeWhenOpened, false, false, false, false, stamp,
                                     EntityInstance::identityInfo(), nullptr, 0.0);
        }
        scene->showBones = bonesShownWhenOpened;
        scene->update();
    }
    // However the dialog ends, the open project goes on pointing at its own file and folder and
    // not at the copy.
    document->setFilePath(projectFolderWhenOpened);
    document->projectFileName = projectFileWhenOpened;
}

void SaveResizedProject::setUpForm()
{
    ui.setupUi(this);

    // Clicked comes before accepted and rejected: the save runs while the dialog is open.
    connect(ui.buttonBox, &QDialogButtonBox::clicked, this, &SaveResizedProject::performSaveOrQuit);
    connect(ui.buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui.buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Covers Escape and the window's close button, which click no button of the box. Asking for
    // deletion more than once does no harm.
    connect(this, &QDialog::rejected, this, &QObject::deleteLater);
    connect(ui.ratioSpinBox, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            &SaveResizedProject::ratioChanged);
    // Connected before the constructor fills the list, so that its first selection already goes
    // through the slot.
    connect(ui.entityWidget->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &SaveResizedProject::entitySelectionChanged);
}

// Shows the ratio through the placement of the canvas instance alone; the project's data is not
// changed. With the box checked, 0.5 draws the animation at half size from time 0, and unchecked
// it is drawn unscaled.
void SaveResizedProject::refreshView()
{
    KelvaneCanvasScene* scene = document ? EditorContext::mainScene : nullptr;
    EntityInstance* instance = scene ? scene->entityInstance(-1) : nullptr;
    if (!instance)
        return;
    DisplayInfo placement = EntityInstance::identityInfo();
    if (ui.previewCheckBox->isChecked()) {
        placement.setScaleX(ui.ratioSpinBox->value());
        placement.setScaleY(ui.ratioSpinBox->value());
    }
    instance->setCurrentTime(0, false, false, false, false, KelvaneSettings::updateStamp(), placement, nullptr, 0.0);
}

void SaveResizedProject::ratioChanged(double)
{
    refreshView();
}

void SaveResizedProject::fillEntityWidget()
{
    ui.entityWidget->clear();
    for (int e = 0; document && e < document->entityCount(); ++e) {
        if (Entity* entity = document->entity(e)) {
            auto* item = new QListWidgetItem(entity->name(), ui.entityWidget);
            // The row cannot stand in for the index, as null entities get no row: if entity 1 is
            // null, row 1 holds index 2.
            item->setData(Qt::UserRole, e);
        }
    }
}

void SaveResizedProject::entitySelectionChanged(QItemSelection newItem, QItemSelection)
{
    KelvaneCanvasScene* scene = document ? EditorContext::mainScene : nullptr;
    // Clearing the list or the selection also ends up here, with nothing newly selected.
    if (!scene || newItem.isEmpty() || newItem.first().indexes().isEmpty())
        return;
    QListWidgetItem* item = ui.entityWidget->item(newItem.first().indexes().first().row());
    if (!item)
        return;
    // By its place in the document, so that like-named entities are told apart.
    Entity* entity = document->entity(item->data(Qt::UserRole).toInt());
    EntityInstance* instance = scene->entityInstance(-1);
    // The name is compared as well, because the index was stored when the list was filled and may
    // by now lead to another entity. An entity without a first animation leaves the canvas as it
    // is.
    if (!entity || entity->name() != item->text() || !instance || !entity->animation(0))
        return;
    instance->setCurrentAnimation(entity->animation(0), KelvaneSettings::updateStamp());
    refreshView();
}

void SaveResizedProject::performSaveOrQuit(QAbstractButton* buttonClicked)
{
    // Runs before the box's accepted or rejected. Deletion is deferred in both branches, so those
    // signals still find the dialog.
    if (buttonClicked == ui.buttonBox->button(QDialogButtonBox::Save))
        saveResizedProject();
    else
        deleteLater();
}

// Checks and questions come first, the copying last. Every return before the job exists calls
// deleteLater itself; from then on the job's ended handler does it. The dialog has to outlive this
// method, because it owns the job and holds the values that the save puts back.
void SaveResizedProject::saveResizedProject()
{
    const double ratio = ui.ratioSpinBox->value();
    Prompts* prompts = Prompts::instance();
    if (projectFolderWhenOpened.isEmpty()) {
        prompts->warning(tr("Cannot save a resized project"),
                         tr("The project has no folder yet.\nPlease save the project before saving a resized copy."));
        deleteLater();
        return;
    }
    // The resized copies are drawn from the pictures: the launcher waited for those on their way.
    if (!PictureWait::allArrived(document)) {
        deleteLater();
        return;
    }

    const QString startFolder = !document->filePath().isEmpty()
        ? document->filePath()
        : QSettings().value(QStringLiteral("lastDirectory"), QStringLiteral(".")).toString();
    const QString filters = tr("kelx/xml file (*.kelx);;kelj/json file (*.kelj)");
    QString fileName;
    // Asks again until the folder is acceptable or the user cancels, which leaves fileName empty.
    for (;;) {
        QString filter;
        fileName = prompts->saveFileName(tr("Save Kelvane Project"), startFolder, filters, &filter);
        if (fileName.isEmpty())
            break;
        // A name without a known ending gets one from the chosen filter: "copy" becomes copy.kelj
        // under the kelj filter and copy.kelx otherwise.
        const QString extension = fileName.right(4).toLower();
        if (extension != QLatin1String("kelx") && extension != QLatin1String("kelj"))
            fileName += filter.contains(QLatin1String("kelj")) ? QStringLiteral(".kelj") : QStringLiteral(".kelx");
        const QString folder = folderPathWithSlash(QFileInfo(fileName).absolutePath());
        // Also refused: a folder that is the project's through a link.
        if (folder.indexOf(projectFolderWhenOpened) < 0 && !resolvesInsideFolder(folder, projectFolderWhenOpened))
            break;
        prompts->warning(tr("Cannot save a resized project here"),
                         tr("You cannot save a resized project to the current project folder or it's subfolders.\n"
                            "Please choose a folder outside of the project folder."));
    }
    if (fileName.isEmpty()) {
        deleteLater();
        return;
    }
    // The project writer would follow a link at the copy's name.
    const QString copyProblem = SafeFileWriter::destinationProblem(fileName, QFileInfo(fileName).absolutePath());
    if (!copyProblem.isEmpty()) {
        prompts->warning(tr("Resized project not saved"), copyProblem);
        deleteLater();
        return;
    }

    // Files nothing uses and whose image is gone are dropped first, so that the
    // sizes stay with their files when the save writes the table.
    document->removeUnusedFiles();
    // sizes[f][i] belongs to file i of folder f. A null folder adds an empty list, and a null file
    // or one that is no image adds 0 by 0, so that the positions stay in step. An image recorded
    // as 200 by 100 becomes 100 by 50 at ratio 0.5, rounded as the job rounds.
    QVector<QVector<QSize>> sizes;
    for (int f = 0; f < document->folderCount(); ++f) {
        Folder* folder = document->folder(f);
        QVector<QSize> folderSizes;
        for (int i = 0; folder && i < folder->fileCount(); ++i) {
            File* file = folder->file(i);
            folderSizes.append(file && file->isImage() ? ResizedCopyJob::scaledSize(file->recordedSize(), ratio) : QSize(0, 0));
        }
        sizes.append(folderSizes);
    }
    // An empty list makes the job read the images as they are on disk.
    QStringList palettes;
    if (EntityInstance* instance = EditorContext::mainInstance()) {
        if (Entity* entity = instance->entity())
            palettes = entity->paletteSwaps;
    }

    // Where each file goes, and what may be replaced: asked before the copy starts.
    const QString targetPath = QFileInfo(fileName).absolutePath();
    const QDir target(targetPath);
    // Files refused here do not stop the copy; they are listed together with the job's own
    // failures when it has succeeded.
    QStringList failures;
    QVector<ResizedCopyJob::Item> items;
    bool overwriteAll = false;
    bool keepAll = false;
    for (int f = 0; f < document->folderCount(); ++f) {
        Folder* folder = document->folder(f);
        if (!folder)
            continue;
        // Sheet frames are written as plain images beside the sheet, as the saved copy names them.
        const bool sheet = !folder->spriteSheetName().isEmpty();
        QString folderName = sheetNameAsPlainPath(folder->name(false));
        // Cleans the name in place. A folder whose name cannot be made a relative path is skipped
        // with all its files.
        if (!KelxData::cleanRelativePath(&folderName)) {
            failures << tr("%1: the folder lies outside the project").arg(folder->name(false));
            continue;
        }
        // A folder of the copy that leads out of the chosen one (a link) gets nothing.
        const QString folderPath = folderName.isEmpty() ? target.path() : target.filePath(folderName);
        if (!resolvesInsideFolder(folderPath, target.path())) {
            failures << tr("%1: the folder leads out of %2").arg(folderName, QDir::toNativeSeparators(target.path()));
            continue;
        }
        for (int i = 0; i < folder->fileCount(); ++i) {
            File* file = folder->file(i);
            if (!file)
                continue;
            QString relative = sheetNameAsPlainPath(file->fileName(false));
            if (!KelxData::cleanRelativePath(&relative)) {
                failures << tr("%1: the file lies outside the project").arg(file->fileName(false));
                continue;
            }
            // Joined to the target and not to folderPath, as the file's name is taken from the
            // project's root. That is why each file is checked again here, although its folder has
            // passed.
            const QString path = target.path() + QLatin1Char('/') + relative;
            const QString problem = SafeFileWriter::destinationProblem(path, target.path());
            if (!problem.isEmpty()) {
                failures << QStringLiteral("%1: %2").arg(relative, problem);
                continue;
            }
            // After KeepAll only files that already exist are skipped; those new to the target are
            // still copied. A kept file does not count as a failure.
            if (!overwriteAll && QFileInfo::exists(path)) {
                if (keepAll)
                    continue;
                const Prompts::OverwriteChoice choice = prompts->overwriteFile(path);
                if (choice == Prompts::OverwriteAll)
                    overwriteAll = true;
                else if (choice == Prompts::KeepAll)
                    keepAll = true;
                // Any answer other than these two leaves the existing file in place, including the
                // one that sets keepAll.
                if (choice != Prompts::Overwrite && choice != Prompts::OverwriteAll)
                    continue;
            }
            items.append(ResizedCopyJob::Item{file, path, relative, sheet && file->isImage()});
        }
    }

    // The project is saved last, scaled for the save alone, so that the open project keeps
    // its values whatever the save pushes; the files go in place only once it is written.
    const QPointer<SaveResizedProject> self(this);
    // Runs from the job's last slice, long after this method has returned, so everything but the
    // dialog is captured by value, and the dialog through a guarded pointer.
    const auto save = [self, ratio, startFolder, fileName, sizes](QString* why) {
        if (!self)
            return false;
        // Not tested for null: the job's work has checked the same document just before calling
        // this.
        KelxData* document = self->document;
        // Owns the commands that scale the project. They are run directly and never pushed on an
        // undo stack here, so the scaling does not show up as steps the user could undo.
        std::vector<std::unique_ptr<QUndoCommand>> scaling;
        auto apply = [&scaling](QUndoCommand* command) {
            command->redo();
            scaling.emplace_back(command);
        };
        for (int e = 0; e < document->entityCount(); ++e) {
            Entity* entity = document->entity(e);
            if (!entity)
                continue;
            for (int o = 0; o < entity->objectCount(); ++o) {
                Object* object = entity->object(o);
                if (!object)
                    continue;
                // The new values are set on a copy and handed to a command, so that undo can bring
                // the old ones back. Of an object only the width and height of its default state
                // are scaled.
                Object copy(*object);
                DisplayInfo& state = copy.defaultState().displayInfo();
                state.setWidth(state.width() * ratio);
                state.setHeight(state.height() * ratio);
                apply(new EditObjectCommand(object, copy, QString()));
            }
            for (int a = 0; a < entity->animationCount(); ++a) {
                Animation* animation = entity->animation(a);
                for (int t = 0; animation && t < animation->timelineCount(); ++t) {
                    Timeline* timeline = animation->timeline(t);
                    for (int k = 0; timeline && k < timeline->keyCount(); ++k) {
                        TimelineKey* key = timeline->key(k);
                        if (!key)
                            continue;
                        // Only the position is scaled: a key at 40, -10 moves to 20, -5 at ratio
                        // 0.5. Its scale factors stay, because the images themselves get smaller
                        // and would otherwise be reduced twice.
                        DisplayInfo info = key->displayInfo();
                        info.setX(info.x() * ratio);
                        info.setY(info.y() * ratio);
                        apply(new TimeKeyDisplayInfoChangeCommand(*key, info, false));
                    }
                }
            }
        }
        // Captured values are const in this lambda, so saveFile is given a pointer to a local
        // copy.
        QVector<QVector<QSize>> folderSizes = sizes;
        const bool saved =
            document->saveFile(startFolder, fileName, false, false, nullptr, nullptr, &folderSizes);
        // Must come before projectFileName is put back below, after which it names the original
        // project again.
        if (saved)
            EditorFeedback::current().addRecentFile(document->projectFileName);
        // Undone newest first, so that each command finds the state it left behind, and whether or
        // not the save worked: the open project must not stay scaled.
        for (auto it = scaling.rbegin(); it != scaling.rend(); ++it)
            (*it)->undo();
        // The save may have turned both to the copy. They are put back at once, not only when the
        // dialog goes, since the job still has its files to commit.
        document->setFilePath(self->projectFolderWhenOpened);
        document->projectFileName = self->projectFileWhenOpened;
        if (!saved)
            *why = tr("%1 could not be written, so no resized images were copied.").arg(fileName);
        return saved;
    };
    // The dialog is the job's parent, so deleting it during the copy also destroys the job, whose
    // destructor cancels it.
    auto* job = new ResizedCopyJob(document, items, target.path(), ratio, palettes, save, this);
    job->start();
    // Comes before the connection below: slots run in the order they were connected, so whatever
    // showJob connects hears of the end first.
    EditorFeedback::current().showJob(job);
    // Told once the progress has gone; the dialog goes with the job.
    connect(job, &LongJob::ended, this, [this, job, fileName, failures](LongJob::Outcome outcome) {
        const QStringList left = failures + job->failures();
        // A failed job gives only its reason, since no copy was made and the list of skipped files
        // would say nothing. A cancelled one ends without a message.
        if (outcome == LongJob::Failed)
            Prompts::instance()->warning(tr("Resized project not saved"), job->failure());
        else if (outcome == LongJob::Succeeded && !left.isEmpty())
            Prompts::instance()->warning(
                tr("Resized project copy"),
                tr("The resized project was saved as %1, but these files could not be written:\n%2")
                    .arg(fileName, left.join(QLatin1Char('\n'))));
        // Takes the job along as a child. Deferred, because the job is still emitting ended.
        deleteLater();
    });
}

// Draws the source part of the scene into an image of the target's size, cut to whole pixels: a
// width of 100.7 gives 100.
void SaveResizedProject::exportPng(QRectF target, QRectF source, QString fileName)
{
    KelvaneCanvasScene* scene = document ? EditorContext::mainScene : nullptr;
    if (!scene)
        return;
    QImage image(int(target.width()), int(target.height()), QImage::Format_ARGB32_Premultiplied);
    // An empty or negative size, or one that cannot be allocated, gives a null image, and nothing
    // is written.
    if (image.isNull())
        return;
    // A new image holds undefined pixels, which would show wherever the scene draws nothing.
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is saved.
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        scene->render(&painter, target, source, Qt::IgnoreAspectRatio);
    }
    QString error;
    writeImage(fileName, QFileInfo(fileName).absolutePath(), image, &error);
}
