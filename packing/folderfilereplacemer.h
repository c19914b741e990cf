#ifndef FOLDERFILEREPLACEMER_H
#define FOLDERFILEREPLACEMER_H

#include <QHash>
#include <QMap>
#include <QPair>
#include <QString>
#include <QVariant>
#include <QVector>

#include "model/address.h"

class KelxData;
class PNGPacker;
class QXmlStreamWriter;

// A file's place in a rewritten folder and file table; (-1, -1, -1) for none.
struct FoldFileAdd
{
    FoldFileAdd() = default;
    FoldFileAdd(int folder, int file, int atlas) : folderIndex(folder), fileIndex(file), atlasIndex(atlas) {}
    bool operator==(const FoldFileAdd& other) const
    {
        return folderIndex == other.folderIndex && fileIndex == other.fileIndex && atlasIndex == other.atlasIndex;
    }

    int folderIndex = -1;
    int fileIndex = -1;
    int atlasIndex = -1;
};

struct OldToNewFoldFileAdd
{
    Address oldAddress;
    FoldFileAdd newAddress;
};

// Maps the open document's files to new folder and file numbers for a copy
// of the project whose table differs from the document's (a sheeted or a
// repaired copy). The document itself is never changed.
class FolderFileReplacemer
{
public:
    FolderFileReplacemer() = default;

    void appendSpriteSheet(const QString& name);
    void appendFolder(const QString& name);
    int indexOfFolderName(const QString& name) const;
    void appendReplacement(Address oldAddress, FoldFileAdd replacement);
    void appendReplacement(Address oldAddress, int folder, int file, int atlas);
    // One table folder per sheet and old folder, files in recording order.
    void autoAppendReplacementFile(Address oldAddress);
    // A file on no sheet (a sound, an image left out of the sheets) keeps a
    // real folder: one table folder per old folder, named like it, with no
    // sheet. Frames of a sheet folder are not recorded.
    void autoAppendUnpackedFile(Address oldAddress);
    // One table folder per directory part; files of the same name merge.
    void autoAppendReplacementFile2(Address oldAddress);
    // The first recording for the address, or (-1, -1, -1).
    FoldFileAdd getNewFile(Address oldAddress) const;

    void saveToFile(QXmlStreamWriter& writer, PNGPacker* packer);
    void saveToKeljFile(QMap<QString, QVariant>& root, PNGPacker* packer);

    int folderCount() const { return folderNames.size(); }
    int replacementCount() const { return replacements.size(); }

    // The "name" written for a file: "//" collapsed, a leading "./" dropped, sheet prefix removed.
    static QString writtenFileName(QString name);

private:
    // An address's identity: its document and its path.
    using AddressKey = QPair<const KelxData*, QVector<int>>;
    static AddressKey keyOf(const Address& address) { return AddressKey(address.document(), address.path()); }
    // Appends the entry to replacements; the first entry of an address answers for it.
    void record(const OldToNewFoldFileAdd& entry);
    // The table folder of the sheet atlas (-1: no sheet) that holds files of
    // the address's old folder; a new one named like that folder when none does.
    int tableFolderFor(Address oldAddress, int atlas);

    int firstAtlasFolder = -1;
    QVector<OldToNewFoldFileAdd> replacements;
    QVector<QVector<OldToNewFoldFileAdd>> folderFiles;
    QVector<QString> folderNames;
    QMap<QString, FoldFileAdd> newFileByName;
    QVector<QString> atlasNames;
    QHash<AddressKey, FoldFileAdd> firstByAddress;
};

#endif
