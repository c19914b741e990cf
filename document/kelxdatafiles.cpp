// KelxData's project files: unused, missing and reloaded images, character maps and palette swaps.
#include "document/kelxdata.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPointer>
#include <QSet>
#include <QSettings>

#include "charmaps/charactermap.h"
#include "document/file.h"
#include "document/folder.h"
#include "document/paletteswapjob.h"
#include "document/pictures/pictureloader.h"
#include "document/prompts.h"
#include "model/animation.h"
#include "model/editorqueries.h"
#include "model/entity.h"
#include "model/kelvanesettings.h"
#include "model/object.h"
#include "model/objecttype.h"
#include "model/timeline.h"
#include "model/timelinekey.h"

namespace {

// The file a key's record names in a saved project: only sprite, skin and
// triggering sound keys write theirs. What no record names cannot be read back.
File* writtenFile(TimelineKey* key)
{
    // A null key, or one without a timeline, gets type -1 and so yields no file.
    Timeline* timeline = key ? key->parentTimeline() : nullptr;
    const int type = timeline ? timeline->objectType() : -1;
    const bool written = type == SpriteObjectType || type == SkinObjectType
        || (type == SoundObjectType && key->soundInfo().trigger);
    return written ? key->fileInfo().file(false) : nullptr;
}

// The longest look at the files' presence in one step of an open.
const qint64 PRESENCE_SLICE_MILLISECONDS = 20;

bool filePresent(File* file)
{
    // A sound is looked up on disk, where a directory of that name does not count; other files
    // judge themselves.
    if (file->isSound())
        return QFileInfo(file->fullPath()).isFile();
    return file->fileStillValid();
}

}

// Gathers files from the timeline keys and from both sides of each character map instruction, so a
// file that no key shows still counts as used when a map names it. removeUnusedFiles spares what
// is in this set.
QSet<File*> KelxData::usedFiles()
{
    QSet<File*> used;
    for (Entity* entity : entities) {
        if (!entity)
            continue;
        entity->forEachTimelineKey([&used](TimelineKey* key) {
            if (File* file = writtenFile(key))
                used.insert(file);
        });
        for (const CharacterMap& map : entity->charMaps()) {
            for (const MapInstruction& instruction : map.instructions) {
                if (File* original = instruction.original->file(false))
                    used.insert(original);
                if (File* replacement = instruction.replacement->file(false))
                    used.insert(replacement);
            }
        }
    }
    return used;
}

// Returns true when the time slice ran out with files left, false once the folders are walked. The
// position lives in presentFolder and presentFile between calls. Only files found present are
// gathered; one that is not in the set is unproven, and removeUnusedFiles looks at it again.
bool KelxData::judgePresentFilesStep()
{
    // Begun again for a document emptied meanwhile.
    if (!presentJudging || presentGeneration != clearGeneration) {
        presentFiles.clear();
        presentFolder = 0;
        presentFile = 0;
        presentGeneration = clearGeneration;
        presentJudging = true;
    }
    QElapsedTimer slice;
    slice.start();
    while (presentFolder < folders.size()) {
        Folder* folder = folders.at(presentFolder);
        if (!folder || presentFile >= folder->fileCount()) {
            ++presentFolder;
            presentFile = 0;
            continue;
        }
        // Checked before each file, so one slow look can overrun the slice. If each file takes 15
        // ms, the checks come at 0, 15 and 30 ms, and the step stops after two files.
        if (slice.hasExpired(PRESENCE_SLICE_MILLISECONDS))
            return true;
        File* file = folder->file(presentFile++);
        if (file && filePresent(file))
            presentFiles.insert(file);
    }
    return false;
}

// A file goes only when it is both absent and unused. Present files stay even if nothing uses
// them, and absent ones still in use are reloaded instead. knownPresent may be null; it only saves
// repeated looks at the disk.
void KelxData::removeUnusedFiles(const QSet<File*>* knownPresent)
{
    QSet<File*> used;
    bool usedKnown = false;
    bool reloaded = false;
    for (int f = 0; f < folders.size();) {
        Folder* folder = folders.at(f);
        if (!folder) {
            ++f;
            continue;
        }
        bool removedAny = false;
        for (int i = 0; i < folder->fileCount();) {
            File* file = folder->file(i);
            if (!file || (knownPresent && knownPresent->contains(file)) || filePresent(file)) {
                ++i;
                continue;
            }
            // Gathering the used files walks every key, so it waits for the first absent file. The
            // set stays good for the rest of the loop, because only files outside it are deleted.
            if (!usedKnown) {
                used = usedFiles();
                usedKnown = true;
            }
            if (used.contains(file)) {
                file->refreshPixmapToFile(QString());
                reloaded = true;
                ++i;
                continue;
            }
            // Done before the deletion, while the file can still give its path. The flag drops
            // with the last listed path.
            if (KelvaneSettings::hasMissingImages) {
                const int missing = KelvaneSettings::missingImageFullPaths.indexOf(file->fullPath());
                if (missing >= 0) {
                    KelvaneSettings::missingImageFullPaths.remove(missing);
                    if (KelvaneSettings::missingImageFullPaths.isEmpty())
                        KelvaneSettings::hasMissingImages = false;
                }
            }
            // The index stays put because the next file moves into this place: with A, B and C,
            // removing B at 1 leaves C at 1.
            folder->deleteFile(i);
            removedAny = true;
        }
        // Only a folder emptied by this pass is deleted; one that was already empty stays. The
        // index is not advanced here either.
        if (removedAny && folder->fileCount() == 0) {
            deleteFolder(f);
            continue;
        }
        ++f;
    }
    if (reloaded) {
        // A used file that failed again was listed when it was read: each path is listed once.
        QVector<QString> listed;
        for (const QString& path : qAsConst(KelvaneSettings::missingImageFullPaths)) {
            if (!listed.contains(path))
                listed.append(path);
        }
        KelvaneSettings::missingImageFullPaths = listed;
        // One redraw for all the used files reloaded above.
        emit sceneChanged(true, false, true, false);
    }
}

void KelxData::attemptMissingImageResolution()
{
    if (!KelvaneSettings::hasMissingImages || !KelvaneSettings::showMessageAboutMissingImages
        || KelvaneSettings::shownMissingImagesOnceForThisFile)
        return;
    // Set before the prompt opens, so a call made while it is showing returns at once.
    KelvaneSettings::shownMissingImagesOnceForThisFile = true;
    // A file asked for again before the pictures were in (the open shows them all once more)
    // was listed again: each path is told once.
    QVector<QString> listed;
    // The set makes the lookup quick, while the list keeps the order in which paths were first
    // seen.
    QSet<QString> seen;
    for (const QString& path : qAsConst(KelvaneSettings::missingImageFullPaths)) {
        if (!seen.contains(path)) {
            seen.insert(path);
            listed.append(path);
        }
    }
    KelvaneSettings::missingImageFullPaths = listed;
    const bool showAgain = Prompts::instance()->missingImages(KelvaneSettings::missingImageFullPaths,
                                                              KelvaneSettings::showMessageAboutMissingImages);
    // The answer holds for this session and, through the settings, for later ones.
    KelvaneSettings::showMessageAboutMissingImages = showAgain;
    QSettings settings;
    settings.setValue(QStringLiteral("showMessageAboutMissingImages"), showAgain);
}

// Made on first request and owned by this document, so the connections below are made just once.
PictureLoader* KelxData::pictureLoader()
{
    if (!pictures) {
        pictures = new PictureLoader(this);
        // Each burst of arrivals poses the canvas again with the pictures it brought.
        connect(pictures, &PictureLoader::picturesArrived, this,
                [this]() { emit sceneChanged(false, false, true, true); });
        // A sheet read on the workers is kept before its frames take their pictures from it.
        connect(pictures, &PictureLoader::sheetRead, this,
                [this](const QString& key, quint64 read, const JsonSpriteSheet& sheet) {
                    spriteSheets.takeRead(key, read, sheet);
                });
        // Reports only if asked to beforehand; reportPictureProblems lowers the flag again, so one
        // request gives one report.
        connect(pictures, &PictureLoader::allArrived, this, [this]() {
            if (reportOnArrival)
                reportPictureProblems();
        });
    }
    return pictures;
}

// False without a window or a canvas; refreshAllPixmaps then waits for the pictures itself.
bool KelxData::picturesArriveLater()
{
    return window && EditorQueries::current().canvas();
}

void KelxData::waitForPictures()
{
    // With no loader made yet there is nothing to wait for, and none is created for it.
    if (pictures)
        pictures->waitForAll();
}

// The path must have the form File::fullPath() gives, as reportPictureProblems looks refusals up
// by it.
void KelxData::noteRefusedPicture(const QString& path, const QString& reason)
{
    refusedPictures.insert(path, reason);
}

// Missing images are told first, then the refused ones in a single warning.
void KelxData::reportPictureProblems()
{
    reportOnArrival = false;
    attemptMissingImageResolution();
    // Only the refused pictures the project still holds are named.
    QStringList lines;
    for (Folder* folder : qAsConst(folders)) {
        for (int i = 0; folder && i < folder->fileCount(); ++i) {
            File* file = folder->file(i);
            // A null file gets the end iterator too, so the one test below covers both cases.
            const auto refused = file ? refusedPictures.constFind(file->fullPath()) : refusedPictures.constEnd();
            if (refused != refusedPictures.constEnd())
                lines.append(tr("%1: %2").arg(QDir::toNativeSeparators(refused.key()), refused.value()));
        }
    }
    // Cleared before the early return, so refusals of files no longer in the project do not linger
    // until the next report.
    refusedPictures.clear();
    if (lines.isEmpty())
        return;
    // Must come before the count is taken, or repeated lines would use up the named places.
    lines.removeDuplicates();
    // The text names the first few and tells how many more; the details name them all.
    const int named = 10;
    // With 13 lines the text names ten and adds "and 3 more"; with exactly 10 nothing is added.
    QStringList shown = lines.mid(0, named);
    if (lines.size() > named)
        shown.append(tr("and %n more", nullptr, lines.size() - named));
    const QString text = tr("These pictures are in the project folder but could not be loaded:\n\n%1")
                             .arg(shown.join(QLatin1Char('\n')));
    Prompts::instance()->detailedWarning(tr("Pictures Not Loaded"), text, lines.join(QLatin1Char('\n')));
}

// Reloads pictures and sounds folder by folder, then asks for a single redraw. A call made while
// one is running returns without effect.
void KelxData::refreshAllPixmaps()
{
    if (refreshingPixmaps)
        return;
    refreshingPixmaps = true;
    // The former value is put back afterwards, so a gathering begun by the caller goes on past
    // this call.
    const bool gathering = gatheringPictures;
    gatheringPictures = true;
    // No event is handled inside: the folders stay as they are while they are walked.
    for (Folder* current : QVector<Folder*>(folders)) {
        if (!current)
            continue;
        current->refreshAllPixmaps();
        reloadSounds(current);
    }
    refreshingPixmaps = false;
    gatheringPictures = gathering;
    // Where pictures cannot arrive later, they are waited for before the scene is told to change.
    // A caller that is still gathering is left to do its own waiting.
    if (!picturesArriveLater() && !gatheringPictures)
        waitForPictures();
    emit sceneChanged(true, false, true, false);
}

// The folder must not be null. Its names are collected first, so that the sound objects of all
// entities are walked once for the folder and not once for each file.
void KelxData::reloadSounds(Folder* folder)
{
    // Sound objects name their file by its full path or by its project name.
    QSet<QString> names;
    for (int i = 0; i < folder->fileCount(); ++i) {
        if (File* file = folder->file(i)) {
            names.insert(file->fullPath());
            names.insert(file->fileName(false));
        }
    }
    for (Entity* entity : qAsConst(entities)) {
        for (int o = 0; entity && o < entity->objectCount(); ++o) {
            Object* object = entity->object(o);
            if (object && object->isSound() && !object->soundFile().isEmpty() && names.contains(object->soundFile()))
                object->loadSound(object->soundFile(), true);
        }
    }
}

// Numbers images first and sounds after them, with one counter running through both passes. For
// a.png, b.wav and c.png in that order, a gets 0, c gets 1 and b gets 2.
void KelxData::setFileFlattenedSorts()
{
    int counter = 0;
    for (int pass = 0; pass < 2; ++pass) {
        const bool sounds = pass == 1;
        for (Folder* folder : folders) {
            for (int i = 0; folder && i < folder->fileCount(); ++i) {
                File* file = folder->file(i);
                if (file && file->isSound() == sounds)
                    file->setFlattenedSort(counter++);
            }
        }
    }
}

// Points each file's map target back at the file itself, which undoes whatever applyCharMap has
// set.
void KelxData::clearActiveCharMaps()
{
    for (Folder* folder : folders) {
        for (int i = 0; folder && i < folder->fileCount(); ++i) {
            if (File* file = folder->file(i))
                *file->charMapTarget() = file->address();
        }
    }
}

// Overwrites only the targets of originals that resolve to a file, so maps applied in turn add up
// and the last one wins for a shared original. Targets are not followed further: with A to B and B
// to C, A still shows B.
void KelxData::applyCharMap(CharacterMap& map)
{
    for (MapInstruction& instruction : map.instructions) {
        if (File* original = instruction.original->file(false))
            *original->charMapTarget() = instruction.replacement;
    }
}

void KelxData::applyPaletteSwaps(QStringList* paletteNames, bool onlyCanvasSprites)
{
    if (onlyCanvasSprites) {
        // A live preview: only the images the canvas sprites show are recoloured.
        if (!EditorQueries::current().canvas())
            return;
        // A null list of names is treated as an empty one, here and in the full pass below.
        const QStringList names = paletteNames ? *paletteNames : QStringList();
        for (File* file : EditorQueries::current().shownSpriteFiles())
            PaletteSwapJob::recolour(this, file, names);
        emit sceneChanged(true, false, true, false);
        return;
    }
    // All at once, with no progress: the user's own requests go through PaletteSwapJob.
    const QStringList names = paletteNames ? *paletteNames : QStringList();
    for (Folder* folder : qAsConst(folders)) {
        for (int i = 0; folder && i < folder->fileCount(); ++i)
            PaletteSwapJob::recolour(this, folder->file(i), names);
    }
    emit sceneChanged(true, false, true, false);
}

// Lists the files the object's keys name across all animations, in the order first met, followed
// by what the character maps put in their place. Each file appears once. Both entity and object
// must be non-null.
QVector<File*> KelxData::objectFrameFiles(Entity* entity, Object* object)
{
    QVector<File*> shown;
    for (int a = 0; a < entity->animationCount(); ++a) {
        Animation* animation = entity->animation(a);
        Timeline* timeline = animation ? animation->timelineFromObjectId(object->id()) : nullptr;
        for (int k = 0; timeline && k < timeline->keyCount(); ++k) {
            File* file = writtenFile(timeline->key(k));
            if (file && !shown.contains(file))
                shown.append(file);
        }
    }
    // Kept apart from the shown files so that the list being walked does not grow, and
    // replacements are not mapped in turn. If only A is shown and the maps hold A to B and B to C,
    // the result is A and B.
    QVector<File*> replacements;
    for (File* file : qAsConst(shown)) {
        for (CharacterMap& map : entity->charMaps()) {
            MapInstruction* instruction = map.mapFromOriginal(file->id());
            File* replacement = instruction ? instruction->replacement->file(false) : nullptr;
            if (replacement && !shown.contains(replacement) && !replacements.contains(replacement))
                replacements.append(replacement);
        }
    }
    return shown + replacements;
}
