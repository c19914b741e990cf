// KelxData itself: its tree of folders and entities, look-ups, project paths and change signals.
#include "document/kelxdata.h"

#include <QDir>
#include <QUndoStack>

#include "document/copy.h"
#include "document/documentregistry.h"
#include "document/file.h"
#include "document/folder.h"
#include "document/pictures/imagelimits.h"
#include "document/pictures/pictureloader.h"
#include "document/sharedfunctions.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/kelvanesettings.h"
#include "model/lookupsteps.h"
#include "model/mainlinekey.h"
#include "model/modellists.h"
#include "model/object.h"
#include "model/objectref.h"
#include "model/timeline.h"
#include "model/timelinekey.h"
#include "packing/jsonspritesheet.h"
#include "packing/spritesheetcollection.h"

namespace {

// Whether the picture a project path names can be read, told from its header without decoding
// it; a sheet's frame, from the sheet's list of frames.
bool imageReadable(KelxData* document, const QString& relative)
{
    const QString sheetName = extractNameFromBrackets(relative);
    // Without a sheet name, a path that still holds a '<' is refused before the disk is touched.
    if (sheetName.isEmpty())
        return !relative.contains(QLatin1Char('<')) && ImageLimits::acceptable(document->filePath() + relative);
    JsonSpriteSheet* sheet = document->spriteSheetCollection()->spriteSheet(sheetName, true);
    return sheet && sheet->hasFrame(removeBeginningBracketDirectory(relative));
}

// Given to foldersById.remove() as its way to read a folder's id.
int folderIdOf(const Folder* folder)
{
    return folder->id();
}

}

KelxData::KelxData(QUndoStack* undoStack, const QString& name, QObject* window)
    : QObject(nullptr), window(window), documentName(name), undo(undoStack)
{
    setCachedModel(this);
    spriteSheets.setDocument(this);
    DocumentRegistry::instance().add(this);
    // A document named "clipboard" gets no Copy of its own, and copyType() answers 0 for it.
    if (name != QLatin1String("clipboard"))
        clipboard = new Copy(this);
}

KelxData::~KelxData()
{
    // Before the files go: no picture arrives for them.
    delete pictures;
    pictures = nullptr;
    DocumentRegistry::instance().remove(this);
    delete clipboard;
    clipboard = nullptr;
    clearAllLinksAndChildren();
}

// Each pass deletes the first child and relies on the child being taken out of the list as it is
// destroyed; otherwise the loop would meet the same pointer again. A null slot has no destructor
// to do that, so it is removed here.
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

// Takes the child out without deleting it. Its parent is cleared only if it really was in one of
// the lists, so a child of another document keeps its parent.
void KelxData::removeChildItem(KelvaneModelItem* child)
{
    if (!child)
        return;
    bool removed = false;
    if (Entity* entity = child->toEntity())
        removed = entities.removeOne(entity);
    else if (child->kelvaneItemType() == FolderItem) {
        Folder* folder = static_cast<Folder*>(child);
        removed = folders.removeOne(folder);
        // The list is changed first and the id index after it, here as in appendFolder() and
        // removeFolder(), because the index is handed the list as it now stands.
        if (removed)
            foldersById.remove(folder->id(), folder, folders, folderIdOf);
    }
    if (removed)
        child->setNewParentItem(nullptr);
}

// Entities and folders are counted separately, so the first entity and the first folder both give
// 0. Null, other kinds and items that are not in the lists give -1.
int KelxData::indexOfChild(const KelvaneModelItem* child) const
{
    if (!child)
        return -1;
    if (Entity* entity = child->toEntity())
        return entities.indexOf(entity);
    // The cast only satisfies the list's pointer type; nothing is changed through it.
    if (child->kelvaneItemType() == FolderItem)
        return folders.indexOf(static_cast<Folder*>(const_cast<KelvaneModelItem*>(child)));
    return -1;
}

// Takes ownership of the command. QUndoStack::push() runs the command's redo() at once, so a
// caller must not make the change itself beforehand unless that redo() allows for it. With no
// stack the command is deleted without being run here.
void KelxData::pushUndo(QUndoCommand* command)
{
    if (!command)
        return;
    // undoInto, while set, receives the commands in place of the document's own stack; undoCount()
    // goes on counting the latter.
    if (QUndoStack* target = undoInto ? undoInto : undo)
        target->push(command);
    else
        delete command;
}

int KelxData::undoCount() const
{
    return undo ? undo->count() : 0;
}

// The answer comes from KelvaneSettings and not from currentEntityIndex, so it does not depend on
// which document is asked.
Entity* KelxData::currentEntity()
{
    return KelvaneSettings::currentMainEntity();
}

void KelxData::setCurrentEntity(const QModelIndex& index)
{
    currentEntityIndex = index;
    currentEntity();
}

void KelxData::refreshScene(bool refreshTransformBox, bool chooseAnimation)
{
    emit sceneChanged(refreshTransformBox, chooseAnimation, false, false);
}

void KelxData::fullRefresh()
{
    emit instanceStructureChanged();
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
    // The canvas lets go of its instances before the entities they show go.
    emit aboutToClear();
    // Stopped before clearFiles() deletes the files the pictures are meant for.
    if (pictures)
        pictures->cancelAll();
    reportOnArrival = false;
    refusedPictures.clear();
    clearEntities();
    clearFiles();
    // The history goes along with the content its commands were made for, and the emptied document
    // counts as clean.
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
    // Other methods join names to this path by plain concatenation, so it has to end with a slash.
    projectFolder = folderPathWithSlash(folder);
}

// With projectFolder "C:/game/", the path "C:/game/img\a.png" becomes "img/a.png". The folder is
// cut out before the backslashes are turned, so it is found only when spelled as projectFolder
// spells it.
QString KelxData::validatePath(QString path, bool relative) const
{
    if (relative && !projectFolder.isEmpty())
        path.remove(projectFolder);
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return File::removeLeadingSlashes(path);
}

// Tidies a project path in place and returns false, leaving it untouched, when it would lead out
// of the project folder. Null and empty paths are accepted. "<sheet>/a/../b" becomes "<sheet>/b",
// while "img/../../x.png" cleans to "../x.png" and is refused.
bool KelxData::cleanRelativePath(QString* path)
{
    if (!path || path->isEmpty())
        return true;
    // A sprite-sheet prefix "<sheet>/" stays as it is; the path after it must stay inside.
    const int bracket = path->lastIndexOf(QLatin1String(">/"));
    const QString prefix = path->startsWith(QLatin1Char('<')) && bracket >= 0 ? path->left(bracket + 2) : QString();
    const QString rest = path->mid(prefix.size());
    // Checked on the raw text, before cleaning. The colon test catches drive letters such as
    // "C:/x.png", which isAbsolutePath() does not take for absolute on Linux.
    if (rest.startsWith(QLatin1Char('/')) || rest.contains(QLatin1Char('\\')) || QDir::isAbsolutePath(rest)
        || (rest.size() > 1 && rest.at(1) == QLatin1Char(':')))
        return false;
    const QString cleaned = rest.isEmpty() ? rest : QDir::cleanPath(rest);
    // cleanPath() resolves each ".." it can and leaves the rest at the front, so looking at the
    // start is enough.
    if (cleaned == QLatin1String("..") || cleaned.startsWith(QLatin1String("../")))
        return false;
    *path = prefix + cleaned;
    return true;
}

Folder* KelxData::folder(QString path) const
{
    path = validatePath(path, true);
    qint64 walked = 0;
    Folder* found = nullptr;
    for (Folder* candidate : folders) {
        // Null slots count as steps too, and the total is reported whether or not a folder is
        // found.
        ++walked;
        if (candidate && candidate->name(false) == path) {
            found = candidate;
            break;
        }
    }
    LookupSteps::add(walked);
    return found;
}

// Finds the file a project path names and, with create set, adds it when it is not there. Null
// comes back for a path that is empty or leads out of the project, for a missing file without
// create, and for an unreadable picture in a folder already known.
File* KelxData::file(QString path, bool create)
{
    if (path.isEmpty())
        return nullptr;
    QString relative = validatePath(path, true);
    // Cleaning can leave just ".", for example from "img/..", which names the project folder and
    // not a file.
    if (!cleanRelativePath(&relative) || relative.isEmpty() || relative == QLatin1String("."))
        return nullptr;
    // "img/a.png" is looked for in the folder "img", and "a.png", having no slash, in the folder
    // named ".".
    const int slash = relative.lastIndexOf(QLatin1Char('/'));
    const QString directory = slash < 0 ? QStringLiteral(".") : relative.left(slash);

    // Several folders may bear the same name. All of them are searched before anything is created,
    // and a new file goes into the first.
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
    // In a known folder the content decides: a readable picture is an image even if its name ends
    // in wav, an unreadable file ending in wav stays a sound, and anything else is refused. For a
    // new folder the ending alone decides.
    if (target) {
        if (imageReadable(this, relative))
            type = File::ImageType;
        else if (!wav)
            return nullptr;
    } else {
        target = new Folder(directory, false);
        appendFolder(target);
    }
    // Where a canvas draws the pictures as they arrive, a new picture comes from the loader
    // too, which stands it at its header's (or its frame's) size meanwhile: nothing is decoded
    // on the caller's thread.
    const bool frame = !extractNameFromBrackets(relative).isEmpty();
    // Sounds, and paths with a '<' but no sheet name, take the direct constructor even where
    // pictures arrive later.
    const bool arrives = type == File::ImageType && (frame || !relative.contains(QLatin1Char('<')))
        && picturesArriveLater();
    File* created = arrives ? new File(relative) : new File(relative, 0.0, 0.0, type, projectFolder, false);
    if (arrives)
        created->setPivotPoint(0.0, 0.0);
    // The file joins its folder before its address is read, since an address, as fileFromAddress()
    // takes it, begins with the folder's id. The new file's map target is set to the file itself.
    target->appendFile(created);
    *created->charMapTarget() = created->address();
    // Asked for last, when the file already has its folder and address.
    if (arrives)
        created->refreshPixmapToFile(QString());
    return created;
}

// With folderEntries, a folder other than "." is listed by its own name in place of its files, and
// imagesOnly does not filter it. A folder "img" with a.png beside b.png in "." gives "img" and
// "b.png"; without folderEntries it gives "img/a.png" and "b.png".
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

// except leaves out one entity, so that a new name for it can be compared with the others' names
// alone.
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
    // Made unique before the entity is in the list; afterwards its own name would count as a
    // clash.
    entity->setName(uniqueName(wanted, entityNames(nullptr)));
    // Both -1 and the list's size mean the end. Any other index outside the list leaves the entity
    // out, already renamed and without this document as its parent.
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

// Hands the entity over to the caller, detached but not deleted; deleteEntity() is the one that
// destroys it.
Entity* KelxData::removeEntity(int index)
{
    Entity* entity = this->entity(index);
    if (!entity)
        return nullptr;
    // -1 stands for the last entity and has to become a real position for removeAt().
    entities.removeAt(index == -1 ? entities.size() - 1 : index);
    entity->setNewParentItem(nullptr);
    return entity;
}

void KelxData::deleteEntity(int index)
{
    Entity* entity = this->entity(index);
    if (!entity) {
        // The slot exists but holds null, so there is nothing to delete and only the slot goes.
        // clearEntities() needs this to get past such slots.
        if (index >= 0 && index < entities.size())
            entities.removeAt(index);
        return;
    }
    // The animations go one by one through deleteAnimation() while the entity is still whole and
    // in the list.
    while (entity->animationCount() > 0) {
        const int before = entity->animationCount();
        entity->deleteAnimation(0);
        // If a call removed nothing, the next would not either, and the loop would never end.
        if (entity->animationCount() == before)
            break;
    }
    delete entity;
}

void KelxData::clearEntities()
{
    // Raised before the first entity goes, and again in clearFiles(), so one clear() raises it by
    // two. Compare it for change, not for a step of one.
    ++clearGeneration;
    while (!entities.isEmpty())
        deleteEntity(0);
}

Folder* KelxData::folder(int index) const
{
    return itemAt(folders, index);
}

// Answers from the id index without walking the list, so it is right only while each change to
// folders or to a folder's id also reaches foldersById.
Folder* KelxData::folderFromId(int id) const
{
    return foldersById.first(id);
}

// To be called after the id has changed: the folder already answers with the new one, and oldId
// tells where the index still has it. A folder not in the list is ignored, because appendFolder()
// will index it under the id it has by then.
void KelxData::folderIdChanged(Folder* folder, int oldId)
{
    if (!folder || folder->id() == oldId || !folders.contains(folder))
        return;
    foldersById.remove(oldId, folder, folders, folderIdOf);
    foldersById.add(folder->id(), folder, folders);
}

void KelxData::appendFolder(Folder* folder)
{
    if (!folder)
        return;
    folders.append(folder);
    foldersById.add(folder->id(), folder, folders);
    folder->setNewParentItem(this);
}

// Detaches the folder without deleting it. Null is accepted and removes the first null slot, if
// there is one.
void KelxData::removeFolder(Folder* folder)
{
    const int index = folders.indexOf(folder);
    if (index < 0)
        return;
    folders.removeAt(index);
    if (folder) {
        foldersById.remove(folder->id(), folder, folders, folderIdOf);
        folder->setNewParentItem(nullptr);
    }
}

// A found folder is only deleted here; its slot goes as it is destroyed, just as clearFiles()
// relies on. A null slot is removed directly.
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

// Ids stay with their items, whereas the indexes of fileFromIndexes() are positions that shift
// when an item before them is removed.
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

// In these look-ups each step asks the one above it, so a miss at any level comes out as null and
// not as a crash.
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

// An address lists ids from the outermost item inwards. Each of these methods checks the length it
// needs itself and hands the whole path to the one above, so a path longer than needed is accepted
// and its tail ignored.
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

// The third number is the id of the object the timeline belongs to, not an id or position of the
// timeline.
Timeline* KelxData::timelineFromAddress(QVector<int> path)
{
    Animation* animation = path.size() < 3 ? nullptr : animationFromAddress(path);
    return animation ? animation->timelineFromObjectId(path.at(2)) : nullptr;
}

// The last number is a position, not an id: {2, 0, 5, 1} is entity id 2, animation id 0, the
// timeline of object id 5, and its key at position 1.
TimelineKey* KelxData::keyFromAddress(QVector<int> path)
{
    Timeline* timeline = path.size() < 4 ? nullptr : timelineFromAddress(path);
    return timeline ? timeline->key(path.at(3)) : nullptr;
}

// The first three numbers lead to the mainline key; the fourth is the reference's type and the
// fifth its index, so both are needed to find it.
ObjectRef* KelxData::refFromAddress(QVector<int> path)
{
    MainlineKey* key = path.size() < 5 ? nullptr : mainlineKeyFromAddress(path);
    return key ? key->refFromTypeAndIndex(path.at(3), path.at(4)) : nullptr;
}

File* KelxData::fileFromAddress(QVector<int> path)
{
    return path.size() < 2 ? nullptr : fileFromIds(path.at(0), path.at(1));
}

void KelxData::emitEntityAnimationStructureChanged()
{
    // instanceStructureChanged goes out first, so directly connected listeners to it have run
    // before the second signal is sent.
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

// Keeps listeners in step with a removal: the first signal comes while the timeline still exists
// and can be looked at, the second after it is gone, which is why that one carries only the
// animation.
void KelxData::deleteTimelineWithItem(Animation* animation, Timeline* timeline)
{
    // -1 for a null argument or for a timeline of another animation; then neither signal is sent,
    // so listeners never see a start without its end.
    const int row = animation && timeline ? animation->indexOfChild(timeline) : -1;
    if (row < 0)
        return;
    emit timelineAboutToBeRemoved(animation, timeline);
    animation->deleteTimeline(row);
    emit timelineRemoved(animation);
}
