/*
 * Keeps the files of one folder in order and owns them, with three lookups derived from the list:
 * by name, by id and by position. The lookups must change in step with the list, so a file whose
 * name or id has changed is reported with the old value, under which it is still indexed.
 * Positions are built when first asked for and dropped when an entry leaves. The XML and JSON
 * readers fill the list through shared helpers and note which ids the project's folder and file
 * numbers became.
 */
#include "document/folder.h"

#include <QXmlStreamReader>

#include "document/file.h"
#include "document/kelxdata.h"
#include "document/readcheckpoint.h"
#include "document/sharedfunctions.h"
#include "document/xmlchildren.h"
#include "model/entity.h"
#include "model/lookupsteps.h"
#include "model/modellists.h"
#include "packing/spritesheetcollection.h"

int Folder::nextUniqueId = 0;

namespace {

int fileIdOf(const File* file)
{
    return file->id();
}

}

// A folder being loaded starts at id -1 and leaves the counter alone; otherwise, with the counter
// at 4, it takes 4 and leaves 5.
Folder::Folder(const QString& name, bool loading) : folderId(loading ? -1 : nextUniqueId++), folderName(name) {}

Folder::~Folder()
{
    clearAllLinksAndChildren();
    if (parent())
        parent()->removeChildItem(this);
}

void Folder::clearAllLinksAndChildren()
{
    // Taken out first, all at once, so each file's destructor finds nothing to remove.
    QVector<File*> taken;
    taken.swap(files);
    filesByName.clear();
    filesById.clear();
    forgetPositions();
    qDeleteAll(taken);
}

void Folder::removeChildItem(KelvaneModelItem* child)
{
    // The name index answers whether the file is listed, without a scan.
    File* file = child ? child->toFile() : nullptr;
    // The file is sought under its present name, so a rename must have reached fileRenamed()
    // first.
    if (!file || !forgetName(file, file->fileName(false)))
        return;
    files.removeOne(file);
    forgetPositions();
    filesById.remove(file->id(), file, files, fileIdOf);
    child->setNewParentItem(nullptr);
}

bool Folder::forgetName(File* file, const QString& name)
{
    // Files may share a name, so the entries under it are walked until the pointer matches; one
    // entry goes per call.
    for (auto it = filesByName.find(name); it != filesByName.end() && it.key() == name; ++it) {
        if (it.value() == file) {
            filesByName.erase(it);
            return true;
        }
    }
    return false;
}

void Folder::fileRenamed(File* file, const QString& oldName)
{
    // Each entry of the file in the folder moves to the new name.
    int entries = 0;
    // The old entries are all taken out before any goes back: with equal names, doing both in one
    // loop would not end. An unlisted file counts 0 entries and is not added.
    while (file && forgetName(file, oldName))
        ++entries;
    for (int i = 0; i < entries; ++i)
        filesByName.insert(file->fileName(false), file);
}

void Folder::fileIdChanged(File* file, int oldId)
{
    if (!file || file->id() == oldId || !files.contains(file))
        return;
    filesById.remove(oldId, file, files, fileIdOf);
    filesById.add(file->id(), file, files);
}

int Folder::indexOfChild(const KelvaneModelItem* child) const
{
    File* file = child ? child->toFile() : nullptr;
    return file ? position(file) : -1;
}

Address Folder::address()
{
    return Address(model(), {folderId}, this);
}

void Folder::setId(int id)
{
    const int oldId = folderId;
    // The id changes first, so the document finds the new one on the folder and gets the old one
    // beside it.
    folderId = id;
    if (KelxData* document = parent() ? parent()->toModel() : nullptr)
        document->folderIdChanged(this, oldId);
}

QString Folder::name(bool withoutSheetPrefix) const
{
    return withoutSheetPrefix ? removeBeginningBracketDirectory(folderName) : folderName;
}

QString Folder::spriteSheetName() const
{
    return extractNameFromBrackets(folderName);
}

JsonSpriteSheet* Folder::spriteSheet()
{
    KelxData* document = model();
    return document ? document->spriteSheetCollection()->spriteSheet(spriteSheetName(), false) : nullptr;
}

Entity* Folder::parentEntity() const
{
    return parent() ? parent()->toEntity() : nullptr;
}

QString Folder::validatePath(QString path) const
{
    KelxData* document = const_cast<Folder*>(this)->model();
    return document ? document->validatePath(path, true) : path;
}

File* Folder::file(int index) const
{
    return itemAt(files, index);
}

File* Folder::file(QString path) const
{
    path = validatePath(path);
    KelxData::cleanRelativePath(&path);
    File* first = nullptr;
    int firstIndex = -1;
    LookupSteps::add(1);
    for (auto it = filesByName.constFind(path); it != filesByName.constEnd() && it.key() == path; ++it) {
        // Files of the same name: the first in the folder's order.
        if (!first) {
            first = it.value();
            continue;
        }
        // Positions are asked for once a second file of the name turns up. With files at 7 and 2,
        // firstIndex starts at 7 and the file at 2 takes over.
        if (firstIndex < 0)
            firstIndex = position(first);
        const int index = position(it.value());
        if (index < firstIndex) {
            first = it.value();
            firstIndex = index;
        }
    }
    return first;
}

File* Folder::fileFromId(int id) const
{
    return filesById.first(id);
}

int Folder::indexOfFile(File* file) const
{
    return position(file);
}

int Folder::position(const File* file) const
{
    if (!positionsKnown) {
        positions.clear();
        positions.reserve(files.size());
        // Filled from the end, so a file listed at both 1 and 4 keeps 1: the later insert replaces
        // the earlier.
        for (int i = files.size() - 1; i >= 0; --i)
            positions.insert(files.at(i), i);
        positionsKnown = true;
        LookupSteps::add(files.size());
    }
    LookupSteps::add(1);
    return positions.value(file, -1);
}

void Folder::appendFile(File* file)
{
    if (!file)
        return;
    files.append(file);
    // An append moves no other entry, so a known table is extended, not dropped; a file already in
    // it keeps its earlier position.
    if (positionsKnown && !positions.contains(file))
        positions.insert(file, files.size() - 1);
    filesByName.insert(file->fileName(false), file);
    filesById.add(file->id(), file, files);
    file->setNewParentItem(this);
    // A file that stands for itself gets its address taken afresh now that it has this parent; a
    // redirect to another file is left alone.
    if (file->charMapTarget()->address()->cachedNode() == file)
        *file->charMapTarget() = file->address();
}

// Hands the file back undeleted and without a parent, or gives null when it is not listed. Entries
// after it move down by one, so the known positions no longer hold.
File* Folder::removeFile(File* file)
{
    const int index = indexOfFile(file);
    if (index < 0)
        return nullptr;
    files.remove(index);
    forgetPositions();
    if (file) {
        forgetName(file, file->fileName(false));
        filesById.remove(file->id(), file, files, fileIdOf);
        file->setNewParentItem(nullptr);
    }
    return file;
}

void Folder::deleteFile(int index)
{
    if (File* found = file(index)) {
        delete found;
        return;
    }
    // Reached when there is no file at the index. An empty slot has no destructor to take it out
    // of the list, so that is done here; an index out of range changes nothing.
    if (index >= 0 && index < files.size()) {
        files.remove(index);
        forgetPositions();
    }
}

void Folder::refreshAllPixmaps()
{
    // Each picture is only asked for here: the workers decode it, and the window draws it
    // when it arrives. No event is handled meanwhile, so the folder stays as it is.
    for (int i = 0; i < fileCount(); ++i) {
        if (File* current = file(i))
            current->refreshPixmapToFile(QString());
    }
}

bool Folder::takeReadName(const QString& name)
{
    QString path = validatePath(name);
    const bool inside = KelxData::cleanRelativePath(&path);
    folderName = path.isEmpty() ? QStringLiteral(".") : path;
    return inside;
}

File* Folder::fileForReading(const QString& path)
{
    // A path met twice in a project gives the same File, so both file numbers lead to one id and
    // the later entry is loaded over the earlier.
    if (File* existing = file(path))
        return existing;
    appendFile(new File(QString(), 0.0, 0.0, File::ImageType, QString(), false));
    return file(-1);
}

void Folder::loadFromStream(QXmlStreamReader* reader, QString name, FileIdMap& fileIdMap, int folderNumber)
{
    if (!reader)
        return;
    const bool inside = takeReadName(name);
    int fileNumber = 0;
    readChildElementsInside(reader, QStringLiteral("folder"), [&](const QStringRef& child) {
        if (child != QLatin1String("file"))
            return XmlChild::Skip;
        // The number is taken before the path is judged, so a skipped file still uses one up. With
        // three files and the second skipped, 0 and 2 are mapped and 1 has no entry.
        const int number = fileNumber++;
        QString path = validatePath(reader->attributes().value(QLatin1String("name")).toString());
        if (!inside || !KelxData::cleanRelativePath(&path))
            return XmlChild::Skip;
        File* read = fileForReading(path);
        read->loadFromStream(reader);
        // The folder's id is copied into the map here, so it must be settled before the files are
        // read.
        fileIdMap.insert(qMakePair(folderNumber, number), qMakePair(folderId, read->id()));
        return XmlChild::Read;
    });
}

void Folder::loadFromJsonMap(QMap<QString, QVariant> folderObject, QString name, FileIdMap& fileIdMap,
                             int folderNumber)
{
    const bool inside = takeReadName(name);
    const QVariantList list = folderObject.value(QStringLiteral("file")).toList();
    // A long read hands the thread back between files too, or stops.
    for (int i = 0; i < list.size() && ReadCheckpoint::goOn(); ++i) {
        const QVariantMap entry = list.at(i).toMap();
        QString path = validatePath(entry.value(QStringLiteral("name")).toString());
        if (!inside || !KelxData::cleanRelativePath(&path))
            continue;
        File* read = fileForReading(path);
        read->loadFromJson(entry);
        // The index in the list serves as the file number, so skipped entries leave gaps here too.
        // A read that stops early keeps the files and mappings made so far.
        fileIdMap.insert(qMakePair(folderNumber, i), qMakePair(folderId, read->id()));
    }
}
