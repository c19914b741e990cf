// KelxData's import: merging another project file into the open one.
#include "document/kelxdata.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUndoStack>

#include <iostream>
#include <memory>

#include "document/file.h"
#include "document/filereadlimits.h"
#include "document/folder.h"
#include "document/prompts.h"
#include "document/sharedfunctions.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/kelvanesettings.h"
#include "model/timelinekey.h"

namespace {

QString cleanedAbsolute(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

bool isUnder(const QString& path, const QString& folder)
{
    return path.startsWith(folder + QLatin1Char('/'));
}

// Compares both the cleaned and the symlink-resolved forms, so neither a
// "/../" nor a link hides that the file is inside the folder.
bool fileInsideFolder(const QString& fileName, const QString& folder)
{
    return isUnder(cleanedAbsolute(fileName), cleanedAbsolute(folder)) || resolvesInsideFolder(fileName, folder);
}

// Cleans a name taken from the imported project into a path relative to the
// project folder; false when it would land outside that folder, by its text
// or through a link on the way.
bool cleanDestination(QString* relative, const QString& projectFolder)
{
    if (relative->isEmpty() || relative->startsWith(QLatin1Char('<')) || !KelxData::cleanRelativePath(relative))
        return false;
    const QString absolute = QDir::cleanPath(projectFolder + QLatin1Char('/') + *relative);
    return (absolute == projectFolder || isUnder(absolute, projectFolder))
        && resolvesInsideFolder(absolute, projectFolder);
}

// Whether source may be copied from the imported project: a regular file that,
// with its links resolved, is inside that project's folder. A missing file is
// left to the copy, which fails quietly; anything else is reported.
bool copyableSource(const QString& source, const QString& otherFolder)
{
    const QFileInfo info(source);
    if (!info.exists() && !info.isSymLink())
        return true;
    QString reason;
    if (!resolvesInsideFolder(source, otherFolder))
        reason = QStringLiteral("it leads outside the imported project's folder");
    else if (!info.isFile())
        reason = QStringLiteral("it is not a regular file");
    else
        return true;
    std::cerr << "Error: Cannot import file " << source.toLocal8Bit().constData() << ": "
              << reason.toLocal8Bit().constData() << std::endl;
    return false;
}

// The copies' sub-entity keys still name animations of the imported
// document, which goes away; each is pointed at the copy of its animation.
void pointSubEntityKeysAtCopies(const QVector<Entity*>& copies, const QHash<Animation*, Animation*>& copied)
{
    for (Entity* entity : copies) {
        entity->forEachTimelineKey([&copied](TimelineKey* key) {
            if (qAsConst(*key).entityInfo().animationAddress().isEmpty())
                return;
            AddressWrapper& played = key->entityInfo().animationAddress();
            Animation* target = copied.value(played->animation());
            played = target ? target->address() : Address();
        });
    }
}

}

void KelxData::importFileIntoCurrentProject(QString fileName, int mode)
{
    KelvaneSettings::AutoSaveSuppressor suppression;
    Prompts* prompts = Prompts::instance();

    if (projectFolder.isEmpty()) {
        prompts->warning(tr("Import Project"),
                         tr("This project has no folder yet. Save it before importing another project into it."));
        return;
    }
    const QString home = cleanedAbsolute(projectFolder);
    if (fileInsideFolder(fileName, projectFolder)) {
        prompts->warning(tr("Import Project"),
                         tr("%1 is inside this project's folder, so its files already belong to this project. "
                            "Nothing was copied.")
                             .arg(QDir::toNativeSeparators(fileName)));
        return;
    }

    // The reader refuses a pipe, a device or a huge file before a byte is read;
    // the user is told what it says, not only the error stream.
    const FileReadLimits::Refusal refusal = FileReadLimits::check(fileName);
    if (refusal != FileReadLimits::Allowed) {
        prompts->warning(tr("Import Project"), tr("Cannot read %1: %2. Nothing was imported.")
                                                   .arg(QDir::toNativeSeparators(fileName),
                                                        FileReadLimits::reason(refusal, tr("a project"))));
        return;
    }

    // The other project is read on its own undo stack and without a window,
    // so its open neither reaches this project's history nor its pixel mode.
    const bool pixels = KelvaneSettings::pixelArtMode;
    QUndoStack* otherUndo = new QUndoStack;
    // Ends with this call, its loader with it: nothing of it outlives the merge.
    const std::unique_ptr<KelxData> guard(new KelxData(otherUndo, documentName, nullptr));
    KelxData* other = guard.get();
    otherUndo->setParent(other);
    other->openFile(fileName);
    otherUndo->clear();
    applyPixelArtMode(pixels);

    const QFileInfo chosen(fileName);
    const QString base = chosen.baseName();
    const QString shownName = base + QLatin1Char('.') + chosen.suffix();
    const QString question = tr("Are you sure you want to merge ") + shownName
        + tr(" and all of it's images into this project?\n") + QString(shownName.size() / 2, QLatin1Char(' '))
        + QStringLiteral("                     ") + tr("This action cannot be undone.");
    if (!prompts->okCancelWarning(tr("Merge Projects?"), question))
        return;

    const QString otherFolder =
        other->filePath().isEmpty() ? chosen.absolutePath() + QLatin1Char('/') : other->filePath();
    const QString subfolder = mode == 1 && !base.isEmpty() ? base + QLatin1Char('/') : QString();
    QStringList refused;
    if (mode == 1) {
        QString created = base;
        if (cleanDestination(&created, home))
            QDir().mkpath(home + QLatin1Char('/') + created);
        else if (!base.isEmpty())
            refused << base;
    }

    for (int f = 0; f < other->folderCount(); ++f) {
        Folder* folder = other->folder(f);
        if (!folder)
            continue;
        QString folderName = folder->name(false);
        // Frames of a sprite sheet are no files of their own; the sheet list is not taken over.
        if (folderName.startsWith(QLatin1Char('<')))
            continue;
        if (!KelxData::cleanRelativePath(&folderName)) {
            refused << folder->name(false);
            continue;
        }
        QString target = subfolder
            + (mode == 2 && folderName != QLatin1String(".") ? base + QLatin1Char('_') + folderName : folderName);
        if (!cleanDestination(&target, home)) {
            refused << folderName;
            continue;
        }
        QDir().mkpath(home + QLatin1Char('/') + target);

        for (int i = 0; i < folder->fileCount(); ++i) {
            File* imported = folder->file(i);
            if (!imported)
                continue;
            QString relative = imported->fileName(false);
            if (!KelxData::cleanRelativePath(&relative) || relative.startsWith(QLatin1Char('<'))) {
                refused << imported->fileName(false);
                continue;
            }
            QString destination = subfolder + (mode == 2 ? base + QLatin1Char('_') + relative : relative);
            if (!cleanDestination(&destination, home)) {
                refused << imported->fileName(false);
                continue;
            }
            const QString target = home + QLatin1Char('/') + destination;
            const QString source = otherFolder + relative;
            // An existing file is never overwritten; a failed copy leaves the entry missing.
            if (copyableSource(source, otherFolder)) {
                QDir().mkpath(QFileInfo(target).path());
                QFile::copy(source, target);
            }

            File* entry = file(destination, true);
            if (!entry)
                continue;
            other->replaceFileReferences(imported->address(), entry->address(), false);
            entry->setDefaultPivotX(imported->defaultPivotX());
            entry->setDefaultPivotY(imported->defaultPivotY());
        }
    }

    QVector<Entity*> copies;
    QHash<Animation*, Animation*> copiedAnimations;
    for (int e = 0; e < other->entityCount(); ++e) {
        Entity* imported = other->entity(e);
        if (!imported)
            continue;
        Entity* copy = new Entity(false);
        appendEntity(copy, -1);
        copy->setTo(*imported, false);
        copy->setName(uniqueName(imported->name(), entityNames(copy)));
        copies.append(copy);
        for (int a = 0; a < imported->animationCount() && a < copy->animationCount(); ++a)
            copiedAnimations.insert(imported->animation(a), copy->animation(a));
        emitEntityAnimationStructureChanged();
    }
    pointSubEntityKeysAtCopies(copies, copiedAnimations);

    if (undo)
        undo->clear();

    if (!refused.isEmpty()) {
        prompts->warning(tr("Import Project"),
                         tr("These names of the imported project lead outside this project's folder and were "
                            "not copied:\n%1")
                             .arg(refused.join(QLatin1Char('\n'))));
    }
}
