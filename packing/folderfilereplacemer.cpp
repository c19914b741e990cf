/*
 * Builds the folder and file table for a copy of the project and answers, for an address in the
 * open document, where its file lands in that table. Sheets are appended before the files that go
 * on them, since a file recorded automatically lands on the sheet appended last. folderNames and
 * folderFiles run in parallel, and the position of a folder or file in them is the id that the two
 * save methods write. Saving comes last: it walks folderFiles and asks the packer for each image's
 * place in its sheet.
 */
#include "packing/folderfilereplacemer.h"

#include <QXmlStreamWriter>

#include "document/file.h"
#include "document/folder.h"
#include "document/sharedfunctions.h"
#include "packing/pngpacker.h"

namespace {

// Six significant digits without trailing zeros: a third becomes 0.333333 and 0.5 stays 0.5. Only
// the XML goes through this; saveToKeljFile stores the doubles unrounded.
QString realString(double value)
{
    return QString::number(value, 'g', 6);
}

// An image's place in its sheet, as the sheet's description gives it; empty
// without a packer or for an image the packer's own sheet does not hold.
QVector<QPair<QString, QVariant>> atlasValues(PNGPacker* packer, const QString& name)
{
    PackedImage* image = packer ? packer->packedImageFromTrimmedFileName(name) : nullptr;
    if (!image)
        return {};
    // The position is taken relative to the packer's own x and y, then moved in by the padding: a
    // finalX of 110 with a packer x of 100 and a padding of 2 gives ax 12. The rotation is text
    // rather than a bool, so both formats carry the words true and false.
    return {{QStringLiteral("ax"), image->finalX() + packer->padding() - packer->x()},
            {QStringLiteral("ay"), image->finalY() + packer->padding() - packer->y()},
            {QStringLiteral("aw"), image->trimmedWidth()},
            {QStringLiteral("ah"), image->trimmedHeight()},
            {QStringLiteral("axoff"), image->trimmedOffsetX()},
            {QStringLiteral("ayoff"), image->trimmedOffsetY()},
            {QStringLiteral("arot"), image->rotated() ? QStringLiteral("true") : QStringLiteral("false")}};
}

}

QString FolderFileReplacemer::writtenFileName(QString name)
{
    // One pass is not enough, as replace does not look again at what it has just written: a///b
    // becomes a//b and only then a/b. This runs before the /./ step, which would otherwise turn
    // a/.//b into a//b and leave the double slash in.
    while (name.contains(QLatin1String("//")))
        name.replace(QLatin1String("//"), QLatin1String("/"));
    while (name.contains(QLatin1String("/./")))
        name.replace(QLatin1String("/./"), QLatin1String("/"));
    while (name.startsWith(QLatin1String("./")))
        name.remove(0, 2);
    return removeBeginningBracketDirectory(name);
}

void FolderFileReplacemer::appendSpriteSheet(const QString& name)
{
    // Set once, by the first sheet, to the index the next folder will get. appendReplacement
    // strips the sheet prefix only from folders it adds at or after this index.
    if (firstAtlasFolder == -1)
        firstAtlasFolder = folderNames.size();
    atlasNames.append(name);
}

void FolderFileReplacemer::appendFolder(const QString& name)
{
    // Both lists must grow together, because positions found in folderNames are used to index
    // folderFiles.
    folderNames.append(name);
    folderFiles.append(QVector<OldToNewFoldFileAdd>());
}

// Gives the first match, or -1. Names can repeat, since one old folder gets a table folder for
// each sheet its files are on.
int FolderFileReplacemer::indexOfFolderName(const QString& name) const
{
    return folderNames.indexOf(name);
}

// Adds the folder first when its index is exactly one past the last. An index further out adds
// none; the entry then answers lookups but is not written on saving. The file index should equal
// the number of entries already in the folder, because saving writes the position in the list as
// the id.
void FolderFileReplacemer::appendReplacement(Address oldAddress, FoldFileAdd replacement)
{
    if (replacement.folderIndex == folderNames.size()) {
        Folder* oldFolder = oldAddress.folder();
        if (!oldFolder)
            appendFolder(QString());
        else if (firstAtlasFolder >= 0 && firstAtlasFolder <= replacement.folderIndex
                 && replacement.atlasIndex < atlasNames.size())
            appendFolder(removeBeginningBracketDirectory(oldFolder->name(false)));
        else
            appendFolder(oldFolder->name(false));
    }
    File* file = oldAddress.file(false);
    if (!file)
        return;
    OldToNewFoldFileAdd entry;
    entry.oldAddress = oldAddress;
    entry.newAddress = replacement;
    record(entry);
    // A later file of the same name replaces the earlier one here, while firstByAddress keeps the
    // first recording of an address.
    newFileByName.insert(file->fileName(false), replacement);
    if (replacement.folderIndex >= 0 && replacement.folderIndex < folderFiles.size())
        folderFiles[replacement.folderIndex].append(entry);
}

void FolderFileReplacemer::appendReplacement(Address oldAddress, int folder, int file, int atlas)
{
    appendReplacement(oldAddress, FoldFileAdd(folder, file, atlas));
}

void FolderFileReplacemer::autoAppendReplacementFile(Address oldAddress)
{
    // Without a sheet this is -1, and the file goes to a table folder that has none.
    const int last = atlasNames.size() - 1;
    // A file of no folder goes to the last table folder.
    const int target = oldAddress.folder() ? tableFolderFor(oldAddress, last) : folderNames.size() - 1;
    // Negative only when the address has no folder and the table is still empty; at() must not get
    // such an index.
    if (target < 0)
        return;
    appendReplacement(oldAddress, target, folderFiles.at(target).size(), last);
}

void FolderFileReplacemer::autoAppendUnpackedFile(Address oldAddress)
{
    Folder* oldFolder = oldAddress.folder();
    // The folder check also meets the precondition of tableFolderFor, which names a new table
    // folder after the old one.
    if (!oldFolder || !oldAddress.file(false) || !oldFolder->spriteSheetName().isEmpty())
        return;
    const int target = tableFolderFor(oldAddress, -1);
    appendReplacement(oldAddress, target, folderFiles.at(target).size(), -1);
}

int FolderFileReplacemer::tableFolderFor(Address oldAddress, int atlas)
{
    for (int f = 0; f < folderFiles.size(); ++f) {
        const QVector<OldToNewFoldFileAdd>& entries = folderFiles.at(f);
        // The first entry speaks for the whole folder, so files of different sheets must not share
        // one. An old folder with images on sheets 0 and 1 thus gets two table folders, both named
        // after it. A folder without entries tells neither its sheet nor its old folder and is
        // passed over.
        if (entries.isEmpty() || entries.first().newAddress.atlasIndex != atlas)
            continue;
        for (const OldToNewFoldFileAdd& entry : entries) {
            if (entry.oldAddress.folderId() == oldAddress.folderId())
                return f;
        }
    }
    // The address must have a folder here; both callers check that first.
    appendFolder(oldAddress.folder()->name(false));
    return folderNames.size() - 1;
}

void FolderFileReplacemer::autoAppendReplacementFile2(Address oldAddress)
{
    File* file = oldAddress.file(false);
    if (!file)
        return;
    const QString name = file->fileName(false);
    const auto known = newFileByName.constFind(name);
    // A name already placed only gets another recording: both addresses then answer with the same
    // place, and the file is written once.
    if (known != newFileByName.constEnd()) {
        OldToNewFoldFileAdd entry;
        entry.oldAddress = oldAddress;
        entry.newAddress = known.value();
        record(entry);
        return;
    }
    // The folder is everything before the last slash: art/hero/arm.png goes to art/hero.
    const int slash = name.lastIndexOf(QLatin1Char('/'));
    // A file of the project folder itself goes into the root folder ".".
    const QString directory = slash < 0 ? QStringLiteral(".") : name.left(slash);
    int folder = indexOfFolderName(directory);
    // Added before the call below, so the index is already within the table and appendReplacement
    // adds no folder of its own.
    if (folder < 0) {
        appendFolder(directory);
        folder = folderNames.size() - 1;
    }
    appendReplacement(oldAddress, folder, folderFiles.at(folder).size(), -1);
}

void FolderFileReplacemer::record(const OldToNewFoldFileAdd& entry)
{
    replacements.append(entry);
    const AddressKey key = keyOf(entry.oldAddress);
    // An address recorded twice stands in replacements twice, and replacementCount counts both,
    // but only its first place is kept here.
    if (!firstByAddress.contains(key))
        firstByAddress.insert(key, entry.newAddress);
}

FoldFileAdd FolderFileReplacemer::getNewFile(Address oldAddress) const
{
    return firstByAddress.value(keyOf(oldAddress));
}

// Writes into whatever element the caller has open, and neither starts nor ends the document.
void FolderFileReplacemer::saveToFile(QXmlStreamWriter& writer, PNGPacker* packer)
{
    if (!atlasNames.isEmpty()) {
        writer.writeStartElement(QStringLiteral("atlas"));
        for (const QString& name : atlasNames) {
            writer.writeStartElement(QStringLiteral("i"));
            writer.writeAttribute(QStringLiteral("name"), name);
            writer.writeEndElement();
        }
        writer.writeEndElement();
    }
    for (int f = 0; f < folderFiles.size(); ++f) {
        const QVector<OldToNewFoldFileAdd>& entries = folderFiles.at(f);
        writer.writeStartElement(QStringLiteral("folder"));
        writer.writeAttribute(QStringLiteral("id"), QString::number(f));
        // A folder without entries is still written with its id, so the folders after it keep the
        // numbers that getNewFile gives out.
        if (!entries.isEmpty()) {
            writer.writeAttribute(QStringLiteral("name"), folderNames.at(f));
            if (entries.first().newAddress.atlasIndex >= 0)
                writer.writeAttribute(QStringLiteral("atlas"), QString::number(entries.first().newAddress.atlasIndex));
            for (int j = 0; j < entries.size(); ++j) {
                Address address = entries.at(j).oldAddress;
                File* file = address.file(false);
                // Skipping leaves a gap in the ids instead of moving later files up: if file 1 is
                // gone, 0 and 2 are written and still match the recorded indexes.
                if (!file)
                    continue;
                writer.writeStartElement(QStringLiteral("file"));
                writer.writeAttribute(QStringLiteral("id"), QString::number(j));
                const QString name = writtenFileName(file->fileName(false));
                writer.writeAttribute(QStringLiteral("name"), name);
                if (!file->isImage()) {
                    writer.writeAttribute(QStringLiteral("type"), file->typeString());
                } else {
                    const QSize image = file->shownSize();
                    writer.writeAttribute(QStringLiteral("width"), QString::number(image.width()));
                    writer.writeAttribute(QStringLiteral("height"), QString::number(image.height()));
                    writer.writeAttribute(QStringLiteral("pivot_x"), realString(file->defaultPivotX()));
                    // The vertical pivot is written from the opposite edge: 0.25 becomes 0.75.
                    writer.writeAttribute(QStringLiteral("pivot_y"), realString(1.0 - file->defaultPivotY()));
                    for (const auto& value : atlasValues(packer, name))
                        writer.writeAttribute(value.first, value.second.toString());
                }
                writer.writeEndElement();
            }
        }
        writer.writeEndElement();
    }
}

// Puts the same table under the keys atlas and folder of root, replacing what they held. Ids,
// sizes and pivots stay numbers here instead of becoming text.
void FolderFileReplacemer::saveToKeljFile(QMap<QString, QVariant>& root, PNGPacker* packer)
{
    if (!atlasNames.isEmpty()) {
        QList<QVariant> atlas;
        for (const QString& name : atlasNames) {
            QMap<QString, QVariant> entry;
            entry.insert(QStringLiteral("name"), name);
            atlas.append(entry);
        }
        root.insert(QStringLiteral("atlas"), atlas);
    }
    QList<QVariant> folders;
    for (int f = 0; f < folderFiles.size(); ++f) {
        const QVector<OldToNewFoldFileAdd>& entries = folderFiles.at(f);
        QMap<QString, QVariant> folder;
        folder.insert(QStringLiteral("id"), f);
        QList<QVariant> files;
        if (!entries.isEmpty()) {
            folder.insert(QStringLiteral("name"), folderNames.at(f));
            if (entries.first().newAddress.atlasIndex >= 0)
                folder.insert(QStringLiteral("atlas"), entries.first().newAddress.atlasIndex);
            for (int j = 0; j < entries.size(); ++j) {
                Address address = entries.at(j).oldAddress;
                File* file = address.file(false);
                if (!file)
                    continue;
                QMap<QString, QVariant> entry;
                entry.insert(QStringLiteral("id"), j);
                const QString name = writtenFileName(file->fileName(false));
                entry.insert(QStringLiteral("name"), name);
                if (!file->isImage()) {
                    entry.insert(QStringLiteral("type"), file->typeString());
                } else {
                    const QSize image = file->shownSize();
                    entry.insert(QStringLiteral("width"), image.width());
                    entry.insert(QStringLiteral("height"), image.height());
                    entry.insert(QStringLiteral("pivot_x"), file->defaultPivotX());
                    entry.insert(QStringLiteral("pivot_y"), 1.0 - file->defaultPivotY());
                    for (const auto& value : atlasValues(packer, name))
                        entry.insert(value.first, value.second);
                }
                files.append(entry);
            }
        }
        // Set for an empty folder too, as an empty list.
        folder.insert(QStringLiteral("file"), files);
        folders.append(folder);
    }
    root.insert(QStringLiteral("folder"), folders);
}
