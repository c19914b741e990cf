#include "document/kelxdata.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsView>
#include <QPointer>
#include <QProgressDialog>
#include <QSaveFile>
#include <QSettings>
#include <QStatusBar>
#include <QUndoStack>
#include <QXmlStreamReader>

#include <cmath>
#include <iostream>

#include "app/kelvanewindow.h"
#include "canvas/entityinstance.h"
#include "canvas/kelvanecanvasscene.h"
#include "charmaps/charactermap.h"
#include "document/commands/charmaps/editcharmapcommand.h"
#include "document/copy.h"
#include "document/file.h"
#include "document/folder.h"
#include "document/json.h"
#include "document/projectwriter.h"
#include "document/prompts.h"
#include "document/sharedfunctions.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/kelvanesettings.h"
#include "model/mainlinekey.h"
#include "model/modellists.h"
#include "model/object.h"
#include "model/objectref.h"
#include "model/timeline.h"
#include "model/timelinekey.h"
#include "packing/folderfilereplacemer.h"

namespace {

bool isSheetFrame(File* file)
{
    Folder* folder = file->parentFolder();
    return (folder && !folder->spriteSheetName().isEmpty()) || file->fileName(false).contains(QLatin1Char('<'));
}

bool filePresent(File* file)
{
    if (file->isSound())
        return QFileInfo(file->fullPath()).isFile();
    return file->fileStillValid();
}

}

KelxData::KelxData(QUndoStack* undoStack, const QString& name, KelvaneWindow* window)
    : QObject(nullptr), window(window), documentName(name), undo(undoStack)
{
    setCachedModel(this);
    spriteSheets.setDocument(this);
    if (name != QLatin1String("clipboard"))
        clipboard = new Copy(this);
}

KelxData::~KelxData()
{
    delete clipboard;
    clipboard = nullptr;
    clearAllLinksAndChildren();
}

void KelxData::clearAllLinksAndChildren()
{
    while (!entities.isEmpty()) {
        if (Entity* first = entities.first())
            delete first;
        else
            entities.removeFirst();
    }
    while (!folders.isEmpty()) {
        if (Folder* first = folders.first())
            delete first;
        else
            folders.removeFirst();
    }
}

void KelxData::removeChildItem(KelvaneModelItem* child)
{
    if (!child)
        return;
    bool removed = false;
    if (Entity* entity = child->toEntity())
        removed = entities.removeOne(entity);
    else if (child->kelvaneItemType() == FolderItem)
        removed = folders.removeOne(static_cast<Folder*>(child));
    if (removed)
        child->setNewParentItem(nullptr);
}

int KelxData::indexOfChild(const KelvaneModelItem* child) const
{
    if (!child)
        return -1;
    if (Entity* entity = child->toEntity())
        return entities.indexOf(entity);
    if (child->kelvaneItemType() == FolderItem)
        return folders.indexOf(static_cast<Folder*>(const_cast<KelvaneModelItem*>(child)));
    return -1;
}

void KelxData::pushUndo(QUndoCommand* command)
{
    if (!command)
        return;
    if (undo)
        undo->push(command);
    else
        delete command;
}

int KelxData::undoCount() const
{
    return undo ? undo->count() : 0;
}

KelvaneCanvasScene* KelxData::scene() const
{
    return KelvaneSettings::mainScene;
}

Entity* KelxData::currentEntity()
{
    KelvaneCanvasScene* canvas = scene();
    EntityInstance* instance = canvas ? canvas->entityInstance(-1) : nullptr;
    return instance ? instance->entity() : nullptr;
}

void KelxData::setCurrentEntity(const QModelIndex& index)
{
    currentEntityIndex = index;
    currentEntity();
}

void KelxData::refreshScene(bool first, bool second)
{
    if (KelvaneCanvasScene* canvas = scene())
        canvas->refresh(first, second, false, false);
}

void KelxData::fullRefresh()
{
    KelvaneCanvasScene* canvas = scene();
    if (!canvas || !canvas->entityInstance(-1))
        return;
    canvas->refresh(true, false, true, false);
}

int KelxData::copyType() const
{
    return clipboard ? clipboard->clipboardCopyType : 0;
}

void KelxData::updateRefCurrentInfo(bool flag)
{
    for (Entity* entity : entities) {
        if (entity)
            entity->updateRefCurrentInfo(flag);
    }
}

void KelxData::clear()
{
    clearEntities();
    clearFiles();
    if (undo) {
        undo->clear();
        undo->setClean();
    }
    tags.clearAllTags();
    // Sheets are keyed relative to the project folder; another project's would answer for this one's names.
    spriteSheets.clear();
}

void KelxData::setFilePath(const QString& folder)
{
    QString path = folder;
    if (!path.isEmpty()) {
        path.replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (!path.endsWith(QLatin1Char('/')))
            path += QLatin1Char('/');
    }
    projectFolder = path;
}

QString KelxData::validatePath(QString path, bool relative) const
{
    if (relative && !projectFolder.isEmpty())
        path.remove(projectFolder);
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return File::removeLeadingSlashes(path);
}

bool KelxData::cleanRelativePath(QString* path)
{
    if (!path || path->isEmpty())
        return true;
    // A sprite-sheet prefix "<sheet>/" stays as it is; the path after it must stay inside.
    const int bracket = path->lastIndexOf(QLatin1String(">/"));
    const QString prefix = path->startsWith(QLatin1Char('<')) && bracket >= 0 ? path->left(bracket + 2) : QString();
    const QString rest = path->mid(prefix.size());
    if (rest.startsWith(QLatin1Char('/')) || rest.contains(QLatin1Char('\\')) || QDir::isAbsolutePath(rest)
        || (rest.size() > 1 && rest.at(1) == QLatin1Char(':')))
        return false;
    const QString cleaned = rest.isEmpty() ? rest : QDir::cleanPath(rest);
    if (cleaned == QLatin1String("..") || cleaned.startsWith(QLatin1String("../")))
        return false;
    *path = prefix + cleaned;
    return true;
}

Folder* KelxData::folder(QString path) const
{
    path = validatePath(path, true);
    for (Folder* candidate : folders) {
        if (candidate && candidate->name(false) == path)
            return candidate;
    }
    return nullptr;
}

File* KelxData::file(QString path, bool create)
{
    if (path.isEmpty())
        return nullptr;
    QString relative = validatePath(path, true);
    if (!cleanRelativePath(&relative) || relative.isEmpty() || relative == QLatin1String("."))
        return nullptr;
    const int slash = relative.lastIndexOf(QLatin1Char('/'));
    const QString directory = slash < 0 ? QStringLiteral(".") : relative.left(slash);

    Folder* firstMatch = nullptr;
    for (Folder* candidate : folders) {
        if (!candidate || candidate->name(false) != directory)
            continue;
        if (!firstMatch)
            firstMatch = candidate;
        // Frames read from JSON are stored without their sheet prefix.
        const bool sheet = !candidate->spriteSheetName().isEmpty();
        for (int i = 0; i < candidate->fileCount(); ++i) {
            File* found = candidate->file(i);
            if (!found)
                continue;
            const QString name = found->fileName(false);
            if (name == relative || (sheet && name == removeBeginningBracketDirectory(relative)))
                return found;
        }
    }
    if (!create)
        return nullptr;

    const bool wav = relative.right(3).toLower() == QLatin1String("wav");
    int type = wav ? File::SoundType : File::ImageType;
    Folder* target = firstMatch;
    if (target) {
        if (!KelvaneSettings::pixmapFromFileName(relative).isNull())
            type = File::ImageType;
        else if (!wav)
            return nullptr;
    } else {
        target = new Folder(directory, false);
        appendFolder(target);
    }
    File* created = new File(relative, 0.0, 0.0, type, projectFolder, false);
    target->appendFile(created);
    *created->charMapTarget() = created->address();
    return created;
}

QStringList KelxData::fileNames(bool folderEntries, bool withDirectory, bool imagesOnly) const
{
    QStringList names;
    const QString prefix = withDirectory ? projectFolder : QString();
    for (Folder* folder : folders) {
        if (!folder)
            continue;
        if (folderEntries && folder->name(false) != QLatin1String(".")) {
            names.append(prefix + folder->name(false));
            continue;
        }
        for (int i = 0; i < folder->fileCount(); ++i) {
            File* file = folder->file(i);
            if (file && (!imagesOnly || file->isImage()))
                names.append(prefix + file->fileName(false));
        }
    }
    return names;
}

int KelxData::fullAnimationCount() const
{
    int count = 0;
    for (Entity* entity : entities) {
        for (int i = 0; entity && i < entity->animationCount(); ++i) {
            if (entity->animation(i))
                ++count;
        }
    }
    return count;
}

Entity* KelxData::entity(int index) const
{
    return itemAt(entities, index);
}

Entity* KelxData::entity(const QString& name) const
{
    for (Entity* candidate : entities) {
        if (candidate && candidate->name() == name)
            return candidate;
    }
    return nullptr;
}

Entity* KelxData::entityFromId(int id) const
{
    for (Entity* candidate : entities) {
        if (candidate && candidate->id() == id)
            return candidate;
    }
    return nullptr;
}

QVector<QString> KelxData::entityNames(Entity* except) const
{
    QVector<QString> names;
    names.reserve(entities.size());
    for (Entity* entity : entities) {
        if (entity && entity != except)
            names.append(entity->name());
    }
    return names;
}

void KelxData::appendEntity(Entity* entity, int index)
{
    if (!entity)
        return;
    const QString wanted = entity->name().isEmpty() ? QStringLiteral("entity_000") : entity->name();
    entity->setName(uniqueName(wanted, entityNames(nullptr)));
    if (index == -1 || index == entities.size())
        entities.append(entity);
    else if (index >= 0 && index < entities.size())
        entities.insert(index, entity);
    else
        return;
    entity->setNewParentItem(this);
}

void KelxData::appendEmptyEntity()
{
    appendEntity(new Entity(true), -1);
}

Entity* KelxData::removeEntity(int index)
{
    Entity* entity = this->entity(index);
    if (!entity)
        return nullptr;
    entities.removeAt(index == -1 ? entities.size() - 1 : index);
    entity->setNewParentItem(nullptr);
    return entity;
}

void KelxData::deleteEntity(int index)
{
    Entity* entity = this->entity(index);
    if (!entity) {
        if (index >= 0 && index < entities.size())
            entities.removeAt(index);
        return;
    }
    while (entity->animationCount() > 0) {
        const int before = entity->animationCount();
        entity->deleteAnimation(0);
        if (entity->animationCount() == before)
            break;
    }
    delete entity;
}

void KelxData::clearEntities()
{
    ++clearGeneration;
    while (!entities.isEmpty())
        deleteEntity(0);
}

Folder* KelxData::folder(int index) const
{
    return itemAt(folders, index);
}

Folder* KelxData::folderFromId(int id) const
{
    for (Folder* candidate : folders) {
        if (candidate && candidate->id() == id)
            return candidate;
    }
    return nullptr;
}

void KelxData::appendFolder(Folder* folder)
{
    if (!folder)
        return;
    folders.append(folder);
    folder->setNewParentItem(this);
}

void KelxData::removeFolder(Folder* folder)
{
    const int index = folders.indexOf(folder);
    if (index < 0)
        return;
    folders.removeAt(index);
    if (folder)
        folder->setNewParentItem(nullptr);
}

void KelxData::deleteFolder(int index)
{
    if (Folder* found = folder(index)) {
        delete found;
        return;
    }
    if (index >= 0 && index < folders.size())
        folders.removeAt(index);
}

void KelxData::clearFiles()
{
    ++clearGeneration;
    while (!folders.isEmpty()) {
        if (Folder* first = folders.first())
            delete first;
        else
            folders.removeFirst();
    }
}

File* KelxData::fileFromIds(int folderId, int fileId) const
{
    Folder* found = folderFromId(folderId);
    return found ? found->fileFromId(fileId) : nullptr;
}

File* KelxData::fileFromIndexes(int folderIndex, int fileIndex) const
{
    Folder* found = folder(folderIndex);
    return found ? found->file(fileIndex) : nullptr;
}

Animation* KelxData::animationFromNumericIndexes(int entityIndex, int animationIndex) const
{
    Entity* found = entity(entityIndex);
    return found ? found->animation(animationIndex) : nullptr;
}

Object* KelxData::objectFromNumericIndexes(int entityIndex, int objectIndex) const
{
    Entity* found = entity(entityIndex);
    return found ? found->object(objectIndex) : nullptr;
}

MainlineKey* KelxData::mainlineKeyFromNumericIndexes(int entityIndex, int animationIndex, int keyIndex) const
{
    Animation* found = animationFromNumericIndexes(entityIndex, animationIndex);
    return found ? found->mainlineKey(keyIndex) : nullptr;
}

Timeline* KelxData::timelineFromNumericIndexes(int entityIndex, int animationIndex, int timelineIndex) const
{
    Animation* found = animationFromNumericIndexes(entityIndex, animationIndex);
    return found ? found->timeline(timelineIndex) : nullptr;
}

TimelineKey* KelxData::keyFromNumericIndexes(int entityIndex, int animationIndex, int timelineIndex,
                                             int keyIndex) const
{
    Timeline* found = timelineFromNumericIndexes(entityIndex, animationIndex, timelineIndex);
    return found ? found->key(keyIndex) : nullptr;
}

Animation* KelxData::animationFromNames(const QString& entityName, const QString& animationName) const
{
    Entity* found = entity(entityName);
    return found ? found->animation(animationName) : nullptr;
}

Entity* KelxData::entityFromAddress(QVector<int> path)
{
    return path.isEmpty() ? nullptr : entityFromId(path.at(0));
}

Animation* KelxData::animationFromAddress(QVector<int> path)
{
    Entity* entity = path.size() < 2 ? nullptr : entityFromAddress(path);
    return entity ? entity->animationFromId(path.at(1)) : nullptr;
}

Object* KelxData::objectFromAddress(QVector<int> path)
{
    Entity* entity = path.size() < 2 ? nullptr : entityFromAddress(path);
    return entity ? entity->objectFromId(path.at(1)) : nullptr;
}

MainlineKey* KelxData::mainlineKeyFromAddress(QVector<int> path)
{
    Animation* animation = path.size() < 3 ? nullptr : animationFromAddress(path);
    return animation ? animation->mainlineKeyFromId(path.at(2)) : nullptr;
}

Timeline* KelxData::timelineFromAddress(QVector<int> path)
{
    Animation* animation = path.size() < 3 ? nullptr : animationFromAddress(path);
    return animation ? animation->timelineFromObjectId(path.at(2)) : nullptr;
}

TimelineKey* KelxData::keyFromAddress(QVector<int> path)
{
    Timeline* timeline = path.size() < 4 ? nullptr : timelineFromAddress(path);
    return timeline ? timeline->key(path.at(3)) : nullptr;
}

ObjectRef* KelxData::refFromAddress(QVector<int> path)
{
    MainlineKey* key = path.size() < 5 ? nullptr : mainlineKeyFromAddress(path);
    return key ? key->refFromTypeAndIndex(path.at(3), path.at(4)) : nullptr;
}

File* KelxData::fileFromAddress(QVector<int> path)
{
    return path.size() < 2 ? nullptr : fileFromIds(path.at(0), path.at(1));
}

QSet<File*> KelxData::usedFiles()
{
    QSet<File*> used;
    for (Entity* entity : entities) {
        if (!entity)
            continue;
        entity->forEachTimelineKey([&used](TimelineKey* key) {
            if (File* file = key->fileInfo().file(false))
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

void KelxData::removeUnusedFiles()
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
            if (!file || filePresent(file)) {
                ++i;
                continue;
            }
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
            if (KelvaneSettings::hasMissingImages) {
                const int missing = KelvaneSettings::missingImageFullPaths.indexOf(file->fullPath());
                if (missing >= 0) {
                    KelvaneSettings::missingImageFullPaths.remove(missing);
                    if (KelvaneSettings::missingImageFullPaths.isEmpty())
                        KelvaneSettings::hasMissingImages = false;
                }
            }
            folder->deleteFile(i);
            removedAny = true;
        }
        if (removedAny && folder->fileCount() == 0) {
            deleteFolder(f);
            continue;
        }
        ++f;
    }
    // One redraw for all the used files reloaded above.
    if (KelvaneCanvasScene* canvas = reloaded ? scene() : nullptr)
        canvas->refresh(true, false, true, false);
}

void KelxData::attemptMissingImageResolution()
{
    if (!KelvaneSettings::hasMissingImages || !KelvaneSettings::showMessageAboutMissingImages
        || KelvaneSettings::shownMissingImagesOnceForThisFile)
        return;
    KelvaneSettings::shownMissingImagesOnceForThisFile = true;
    const bool showAgain = Prompts::instance()->missingImages(KelvaneSettings::missingImageFullPaths,
                                                              KelvaneSettings::showMessageAboutMissingImages);
    KelvaneSettings::showMessageAboutMissingImages = showAgain;
    QSettings settings;
    settings.setValue(QStringLiteral("showMessageAboutMissingImages"), showAgain);
}

void KelxData::refreshAllPixmaps()
{
    if (refreshingPixmaps)
        return;
    refreshingPixmaps = true;
    const QPointer<KelxData> self(this);
    const int generation = clearGeneration;
    // Folders are fetched by position after every pass: the event loop runs
    // inside each folder's reload and may change the list.
    for (int f = 0; f < folders.size();) {
        Folder* current = folders.at(f);
        if (!current) {
            ++f;
            continue;
        }
        const Address guard = current->address();
        current->refreshAllPixmaps();
        if (!self)
            return;
        if (clearGeneration != generation)
            break;
        // A folder deleted meanwhile leaves its successor at the same position.
        if (guard.cachedNode())
            ++f;
    }
    refreshingPixmaps = false;
    if (KelvaneCanvasScene* canvas = scene())
        canvas->refresh(true, false, true, false);
}

void KelxData::replaceFileReferences(Address oldFile, Address newFile, bool undoable)
{
    const bool withUndo = undoable && undo;
    for (int e = 0; e < entities.size(); ++e) {
        Entity* entity = entities.at(e);
        if (!entity)
            continue;
        for (int m = 0; m < entity->charMaps().size(); ++m) {
            CharacterMap edited = entity->charMaps().at(m);
            bool changed = false;
            for (MapInstruction& instruction : edited.instructions) {
                if (*instruction.original == oldFile) {
                    instruction.original = newFile;
                    changed = true;
                }
                if (*instruction.replacement == oldFile) {
                    instruction.replacement = newFile;
                    changed = true;
                }
            }
            if (!changed)
                continue;
            if (withUndo)
                pushUndo(new EditCharMapCommand(entity, edited.name, edited));
            else
                entity->charMaps()[m] = edited;
        }
        File* replacement = newFile.file(false);
        entity->forEachTimelineKey([&](TimelineKey* key) {
            File* image = key->fileInfo().file(false);
            if (image && image->address() == oldFile)
                key->fileInfo().setFile(replacement);
            if (*key->displayInfo().pivotLink() == oldFile)
                key->displayInfo().pivotLink() = newFile;
        });
    }
}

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

void KelxData::clearActiveCharMaps()
{
    for (Folder* folder : folders) {
        for (int i = 0; folder && i < folder->fileCount(); ++i) {
            if (File* file = folder->file(i))
                *file->charMapTarget() = file->address();
        }
    }
}

void KelxData::applyCharMap(CharacterMap& map)
{
    for (MapInstruction& instruction : map.instructions) {
        if (File* original = instruction.original->file(false))
            *original->charMapTarget() = instruction.replacement;
    }
}

void KelxData::applyPaletteSwaps(QStringList* paletteNames, bool onlyCanvasSprites)
{
    KelvaneCanvasScene* canvas = scene();
    if (onlyCanvasSprites) {
        if (canvas)
            canvas->refresh(true, false, true, false);
        return;
    }
    int total = 0;
    for (Folder* folder : folders)
        total += folder ? folder->fileCount() : 0;
    QWidget* parent = canvas && !canvas->views().isEmpty() ? canvas->views().first() : nullptr;
    QProgressDialog progress(tr("Applying Palette Changes"), QString(), 0, total, parent);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(2);
    progress.setCancelButton(nullptr);
    progress.setValue(0);

    const QPointer<KelxData> self(this);
    const int generation = clearGeneration;
    int done = 0;
    // The progress dialog runs the event loop, so files are fetched by position each time.
    for (int f = 0; f < folders.size(); ++f) {
        for (int i = 0; folders.at(f) && i < folders.at(f)->fileCount(); ++i) {
            File* file = folders.at(f)->file(i);
            // Sheet frames, sounds, missing images and true-colour images keep their pictures.
            if (file && file->isImage() && !isSheetFrame(file) && File::checkFileIndexed(file->fullPath()))
                file->setPixmap(paletteChanges.applyPaletteChanges(file->fullPath(), paletteNames));
            progress.setValue(qMin(++done, total));
            if (!self || clearGeneration != generation)
                return;
        }
    }
    progress.setValue(total);
    if (canvas)
        canvas->refresh(true, false, true, false);
}

void KelxData::copyKeys(QVector<MainlineKey*> mainlineKeys, QVector<TimelineKey*> timelineKeys,
                        QVector<QPair<AddressWrapper, ValueLineHolder>> valueLines)
{
    if (Copy* copy = dynamic_cast<Copy*>(clipboard))
        copy->copyKeys(mainlineKeys, timelineKeys, valueLines);
}

void KelxData::emitEntityAnimationStructureChanged()
{
    fullRefresh();
    emit entityAnimationStructureChanged();
}

void KelxData::emitBoneStructureChanged()
{
    emit boneStructureChanged();
}

void KelxData::emitObjectNamesChanged()
{
    emit objectNamesChanged();
}

void KelxData::emitRefreshedCharMaps()
{
    emit refreshedCharMaps();
}

void KelxData::emitRefreshTimelines()
{
    emit refreshTimelines();
}

void KelxData::emitRefreshVariables()
{
    emit refreshVariables();
}

void KelxData::emitLayoutChanged()
{
    emit layoutChanged();
}

void KelxData::emitLayoutAboutToBeChanged()
{
    emit layoutAboutToBeChanged();
}

void KelxData::emitShowTimelineEditor(Entity* entity, LineId line)
{
    emit showTimelineEditor(entity, line);
}

void KelxData::emitShowTimelineEditor(Object* object, LineId line)
{
    emit showTimelineEditor(object, line);
}

void KelxData::emitShowTimelineEditor(Animation* animation, LineTimeId lineAndTime)
{
    emit showTimelineEditor(animation, lineAndTime);
}

void KelxData::emitShowTimelineEditor(Timeline* timeline, LineTimeId lineAndTime)
{
    emit showTimelineEditor(timeline, lineAndTime);
}

// ---------------------------------------------------------------------------
// Saving

namespace {

const char* const RESTART_TEXT = "Changes made. Restarting AutoSave...";
// An autosave that keeps being overtaken by edits gives up after this many starts.
const int MAX_AUTOSAVE_STARTS = 50;

bool isProjectExtension(const QString& fileName)
{
    const QString extension = fileName.right(4).toLower();
    return extension == QLatin1String("kelx") || extension == QLatin1String("kelj");
}

bool sameFile(const QString& a, const QString& b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    return QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
}

void reportWriteError(const QString& fileName, const QString& error)
{
    std::cerr << "Error: Cannot write file " << fileName.toLocal8Bit().constData() << ": "
              << error.toLocal8Bit().constData() << std::endl;
}

void showStatus(const QString& text, int milliseconds)
{
    if (KelvaneWindow* window = KelvaneSettings::mainWindow)
        window->statusBar()->showMessage(text, milliseconds);
}

}

Folder* KelxData::folderForReading(QString* name, int atlas, const QVector<QString>& sheets)
{
    if (!projectFolder.isEmpty())
        name->remove(projectFolder);
    *name = File::removeLeadingSlashes(*name);
    if (name->isEmpty())
        *name = QStringLiteral(".");
    if (atlas >= 0 && atlas < sheets.size() && !sheets.at(atlas).isEmpty()) {
        const QString sheet = QLatin1Char('<') + sheets.at(atlas) + QLatin1Char('>');
        // The sheet's top frames live in the folder named by the sheet alone.
        *name = *name == QLatin1String(".") ? sheet : sheet + QLatin1Char('/') + *name;
    }
    Folder* target = folder(*name);
    if (!target) {
        appendFolder(new Folder(QString(), false));
        target = folder(-1);
    }
    return target;
}

void KelxData::prepareDynamicSaves(Animation* animation)
{
    if (!animation)
        return;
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
    KelvaneWindow* main = KelvaneSettings::mainWindow;
    if (!main)
        return;
    if (main->statusBar()->currentMessage() == QLatin1String(RESTART_TEXT))
        return;
    QString text = QStringLiteral("AutoSaving");
    if (percent >= 0)
        text += QStringLiteral(" (") + QString::number(percent) + QStringLiteral("%)");
    text += QString(dots, QLatin1Char('.'));
    main->statusBar()->showMessage(text, 400);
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

QString KelxData::askProjectFileName(QString directory)
{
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
        fileName = askProjectFileName(directory);
        if (fileName.isEmpty())
            return false;
    }
    if (!isProjectExtension(fileName)) {
        reportWriteError(fileName, tr("the name does not end in .kelx or .kelj"));
        return false;
    }
    if (autoSave) {
        if (sameFile(fileName, projectFileName)) {
            reportWriteError(fileName, tr("an autosave never replaces the project file"));
            return false;
        }
        if (fileName.right(4).toLower() != QLatin1String("kelx")) {
            reportWriteError(fileName, tr("autosaves are written in the XML form"));
            return false;
        }
        return autoSaveKelxFile(fileName);
    }

    dropEmptyTimelines(true);
    bool written = false;
    if (fileName.right(4).toLower() == QLatin1String("kelx")) {
        written = writeKelxFile(fileName, replacer, packer, sizes);
    } else {
        written = writeKeljFile(fileName, replacer, packer, sizes);
        if (KelvaneSettings::alsoSaveKelxWithKelj) {
            const QString twin = fileName.left(fileName.size() - 4) + QStringLiteral("kelx");
            written = writeKelxFile(twin, replacer, packer, sizes) && written;
        }
    }
    if (written)
        projectFileName = fileName;
    return written;
}

bool KelxData::writeKelxFile(const QString& fileName, FolderFileReplacemer* replacer, PNGPacker* packer,
                             QVector<QVector<QSize>>* sizes)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        reportWriteError(fileName, file.errorString());
        return false;
    }
    ProjectWriter writer(this, replacer, packer, sizes);
    if (writer.writeXml(&file, false) != ProjectWriter::Written || file.error() != QFileDevice::NoError) {
        reportWriteError(fileName, file.errorString());
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        reportWriteError(fileName, file.errorString());
        return false;
    }
    return true;
}

bool KelxData::autoSaveKelxFile(const QString& fileName)
{
    const QPointer<KelxData> self(this);
    for (int start = 0; start < MAX_AUTOSAVE_STARTS; ++start) {
        QSaveFile file(fileName);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
            reportWriteError(fileName, file.errorString());
            return false;
        }
        ProjectWriter::Outcome outcome;
        {
            ProjectWriter writer(this, nullptr, nullptr, nullptr);
            outcome = writer.writeXml(&file, true);
        }
        if (outcome == ProjectWriter::Written) {
            if (file.error() != QFileDevice::NoError || !file.commit()) {
                reportWriteError(fileName, file.errorString());
                return false;
            }
            return true;
        }
        file.cancelWriting();
        // The document was cleared, replaced or deleted while the event loop ran.
        if (outcome == ProjectWriter::Abandon || !self)
            return false;
        showStatus(QLatin1String(RESTART_TEXT), 1000);
    }
    return false;
}

bool KelxData::writeKeljFile(const QString& fileName, FolderFileReplacemer* replacer, PNGPacker* packer,
                             QVector<QVector<QSize>>* sizes)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        reportWriteError(fileName, file.errorString());
        return false;
    }
    if (!saveFileAsJson(&file, replacer, packer, sizes) || file.error() != QFileDevice::NoError) {
        file.cancelWriting();
        reportWriteError(fileName, file.error() != QFileDevice::NoError ? file.errorString()
                                                                         : tr("the JSON form could not be written"));
        return false;
    }
    if (!file.commit()) {
        reportWriteError(fileName, file.errorString());
        return false;
    }
    return true;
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

// ---------------------------------------------------------------------------
// Opening

namespace {

void reportReadError(const char* prefix, const QString& fileName, const char* separator, const QString& error)
{
    std::cerr << prefix << fileName.toLocal8Bit().constData() << separator << error.toLocal8Bit().constData()
              << std::endl;
}

int countLines(QFile& file)
{
    int lines = 0;
    bool trailing = false;
    while (!file.atEnd()) {
        const QByteArray chunk = file.read(1 << 16);
        if (chunk.isEmpty())
            break;
        lines += chunk.count('\n');
        trailing = !chunk.endsWith('\n');
    }
    file.seek(0);
    return lines + (trailing ? 1 : 0);
}

// A child reader that leaves the stream where it found it would make the
// reading loop spin; such an element is skipped instead.
void stepPastIfStuck(QXmlStreamReader* stream, qint64 offset, QXmlStreamReader::TokenType token)
{
    if (!stream->atEnd() && stream->characterOffset() == offset && stream->tokenType() == token)
        skipUnknownElement(stream);
}

}

void KelxData::readDataFromKelx(QXmlStreamReader* stream)
{
    if (!stream)
        return;
    readPixelArtMode = false;
    if (stream->isStartElement() && stream->name() == QLatin1String("kelvane_data")) {
        const QXmlStreamAttributes root = stream->attributes();
        bool ok = false;
        const int mode = root.value(QLatin1String("pixel_mode")).toString().toInt(&ok, 10);
        const bool pixels = root.hasAttribute(QLatin1String("pixel_mode")) && ok && mode == 1;
        readPixelArtMode = pixels;
    }
    if (window && stream->isStartElement() && stream->name() == QLatin1String("kelvane_data")) {
        if (QAction* action = window->findChild<QAction*>(QStringLiteral("actionPixel_Art_Mode")))
            action->setChecked(readPixelArtMode);
        KelvaneSettings::pixelArtMode = readPixelArtMode;
    }
    stream->readNext();

    QVector<QString> sheets;
    FileIdMap fileIdMap;
    QMap<int, int> tagIdMap;
    int folderNumber = 0;
    while (!stream->atEnd()) {
        if (stream->isEndElement() && stream->name() == QLatin1String("kelvane_data")) {
            stream->readNext();
            break;
        }
        if (!stream->isStartElement()) {
            stream->readNext();
            continue;
        }
        const qint64 offset = stream->characterOffset();
        const QString element = stream->name().toString();
        if (element == QLatin1String("atlas")) {
            stream->readNextStartElement();
            while (!stream->atEnd() && stream->isStartElement() && stream->name() == QLatin1String("i")) {
                sheets.append(stream->attributes().value(QLatin1String("name")).toString());
                stream->skipCurrentElement();
                stream->readNext();
                if (!stream->atEnd() && !stream->isStartElement())
                    stream->readNext();
            }
        } else if (element == QLatin1String("folder")) {
            const QXmlStreamAttributes attributes = stream->attributes();
            stream->readNext();
            QString name = attributes.value(QLatin1String("name")).toString();
            int atlas = -1;
            if (attributes.hasAttribute(QLatin1String("atlas"))) {
                bool ok = false;
                atlas = attributes.value(QLatin1String("atlas")).toString().toInt(&ok, 10);
                if (!ok)
                    atlas = 0;
            }
            Folder* target = folderForReading(&name, atlas, sheets);
            target->loadFromStream(stream, name, fileIdMap, folderNumber);
            ++folderNumber;
        } else if (element == QLatin1String("tag_list")) {
            stream->readNext();
            tags.loadFromStream(stream, true, &tagIdMap);
        } else if (element == QLatin1String("entity")) {
            appendEntity(new Entity(false), -1);
            entity(-1)->loadFromStream(stream, fileIdMap, tagIdMap);
            stepPastIfStuck(stream, offset, QXmlStreamReader::StartElement);
        } else {
            skipUnknownElement(stream);
        }
    }
    deleteCorruptTimelines();
}

void KelxData::deleteCorruptTimelines()
{
    for (Entity* entity : QVector<Entity*>(entities)) {
        for (int a = 0; entity && a < entity->animationCount(); ++a) {
            Animation* animation = entity->animation(a);
            for (int t = 0; animation && t < animation->timelineCount();) {
                Timeline* timeline = animation->timeline(t);
                const int before = animation->timelineCount();
                if (timeline && timeline->isCorrupt())
                    animation->deleteTimelineCommand(t);
                // The next timeline has moved into this row only when one went.
                if (animation->timelineCount() == before)
                    ++t;
            }
        }
    }
}

void KelxData::resolveSubEntityAddresses()
{
    for (Entity* entity : qAsConst(entities)) {
        if (!entity)
            continue;
        entity->forEachTimelineKey([this](TimelineKey* key) {
            Timeline* timeline = key->parentTimeline();
            if (timeline && timeline->isSubEntity() && key->entityInfo().hasLoadPositions()) {
                // Positions that name nothing leave the key playing nothing.
                key->entityInfo().animationAddress() = Address();
                key->entityInfo().resolve(this);
            }
        });
    }
}

void KelxData::sortReadKeys()
{
    for (Entity* entity : qAsConst(entities)) {
        for (int a = 0; entity && a < entity->animationCount(); ++a) {
            Animation* animation = entity->animation(a);
            if (!animation)
                continue;
            bool sorted = true;
            for (int m = 1; sorted && m < animation->mainlineKeyCount(); ++m) {
                MainlineKey* previous = animation->mainlineKey(m - 1);
                MainlineKey* current = animation->mainlineKey(m);
                sorted = !previous || !current || previous->currentTime() <= current->currentTime();
            }
            if (!sorted)
                animation->sortMainlineKeysByTime(-1);
            for (int t = 0; t < animation->timelineCount(); ++t) {
                Timeline* timeline = animation->timeline(t);
                bool keysSorted = true;
                for (int k = 1; timeline && keysSorted && k < timeline->keyCount(); ++k) {
                    TimelineKey* previous = timeline->key(k - 1);
                    TimelineKey* current = timeline->key(k);
                    keysSorted = !previous || !current || previous->time(true) <= current->time(true);
                }
                if (!keysSorted)
                    timeline->sortKeysByTime(-1);
            }
        }
    }
}

bool KelxData::openFile(QString fileName)
{
    KelvaneSettings::hasMissingImages = false;
    KelvaneSettings::missingImageFullPaths.clear();
    KelvaneSettings::AutoSaveSuppressor suppression;
    projectFileName = fileName;

    auto fail = [this]() {
        clear();
        projectFileName.clear();
        setFilePath(QString());
        return false;
    };

    const QString extension = fileName.right(4).toLower();
    const bool xml = extension == QLatin1String("kelx");
    if (!xml && extension != QLatin1String("kelj")) {
        reportReadError("Error: Cannot read file-", fileName, ": ", tr("not a .kelx or .kelj project"));
        return fail();
    }
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        reportReadError("Error: Cannot read file-", fileName, ": ", file.errorString());
        return fail();
    }
    const int lines = countLines(file);

    QProgressDialog* panel = nullptr;
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        panel = new QProgressDialog(tr("Loading ") + fileName, QString(), 0, lines, window);
        panel->setWindowModality(Qt::WindowModal);
        panel->setWindowFlags(Qt::FramelessWindowHint);
        panel->raise();
        panel->setMinimumDuration(2000);
        KelvaneWindow::progDiag = panel;
    }
    setFilePath(QFileInfo(fileName).path());

    QString parseError;
    if (xml) {
        QXmlStreamReader reader(&file);
        while (!reader.atEnd() && !reader.isStartElement())
            reader.readNext();
        if (reader.isStartElement()) {
            if (reader.name() == QLatin1String("kelvane_data")) {
                readDataFromKelx(&reader);
                dropEmptyTimelines(false);
            } else {
                reader.raiseError(tr("Not a Kelvane file"));
            }
        }
        while (!reader.atEnd())
            reader.readNext();
        if (reader.hasError())
            parseError = reader.errorString();
    } else {
        const QMap<QString, QVariant> root = Json::decodeBytes(file.readAll());
        if (!Json::lastError().isEmpty())
            parseError = Json::lastError();
        else if (!readDataFromKelj(root))
            parseError = tr("Not a Kelvane file");
    }
    file.close();

    if (panel) {
        KelvaneWindow::progDiag = nullptr;
        delete panel;
    }
    if (!parseError.isEmpty()) {
        reportReadError("Error: Failed to parse file", fileName, ":", parseError);
        return fail();
    }
    if (file.error() != QFileDevice::NoError) {
        reportReadError("Error: Cannot read file", fileName, ":", file.errorString());
        return fail();
    }
    resolveSubEntityAddresses();
    sortReadKeys();
    removeUnusedFiles();
    updateRefCurrentInfo(true);
    KelvaneSettings::shownMissingImagesOnceForThisFile = false;
    attemptMissingImageResolution();
    if (undo)
        undo->clear();
    return true;
}

QVector<File*> KelxData::objectFrameFiles(Entity* entity, Object* object)
{
    QVector<File*> shown;
    for (int a = 0; a < entity->animationCount(); ++a) {
        Animation* animation = entity->animation(a);
        Timeline* timeline = animation ? animation->timelineFromObjectId(object->id()) : nullptr;
        for (int k = 0; timeline && k < timeline->keyCount(); ++k) {
            TimelineKey* key = timeline->key(k);
            File* file = key ? key->fileInfo().file(false) : nullptr;
            if (file && !shown.contains(file))
                shown.append(file);
        }
    }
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
