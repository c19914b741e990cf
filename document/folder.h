#ifndef FOLDER_H
#define FOLDER_H

#include <QHash>
#include <QMap>
#include <QMultiHash>
#include <QPair>
#include <QString>
#include <QVariant>
#include <QVector>

#include "model/address.h"
#include "model/kelvanemodelitem.h"
#include "model/orderedkeyindex.h"

class Entity;
class File;
class JsonSpriteSheet;
class QXmlStreamReader;

// (folder position, file position) as written -> (folder id, file id) as stored.
using FileIdMap = QMap<QPair<int, int>, QPair<int, int>>;

// A folder of project files; a name that starts with "<sheet>/" is a sprite
// sheet whose files are its frames.
class Folder : public KelvaneModelItem
{
public:
    static int nextUniqueId;

    explicit Folder(const QString& name = QString(), bool loading = false);
    ~Folder() override;

    int kelvaneItemType() const override { return FolderItem; }
    void clearAllLinksAndChildren() override;
    void removeChildItem(KelvaneModelItem* child) override;
    int indexOfChild(const KelvaneModelItem* child) const override;
    void removeLink(KelvaneModelItem*) override {}
    void addLink(KelvaneModelItem*) override {}

    Address address();
    int id() const { return folderId; }
    void setId(int id);
    QString name(bool withoutSheetPrefix) const;
    QString spriteSheetName() const;
    // The loaded sheet of a sprite-sheet folder; never loads one.
    JsonSpriteSheet* spriteSheet();
    Entity* parentEntity() const;
    QString validatePath(QString path) const;

    int fileCount() const { return files.size(); }
    File* file(int index) const;
    // The first file whose relative name equals the path.
    File* file(QString path) const;
    File* fileFromId(int id) const;
    int indexOfFile(File* file) const;
    void appendFile(File* file);
    // Takes the file out without deleting it; null when it is not here.
    File* removeFile(File* file);
    void deleteFile(int index);
    // Keeps the look-up by name in step with a file of this folder that
    // took a new name (File::setFileName calls it).
    void fileRenamed(File* file, const QString& oldName);
    // Keeps the look-up by id in step with a file of this folder that took a new id.
    void fileIdChanged(File* file, int oldId);

    // Asks again for every image of the folder; no event is handled meanwhile.
    void refreshAllPixmaps();

    // The content of one "folder" element or JSON folder entry. Files are
    // numbered by position, whatever ids the file gives them; a file whose
    // name would leave the project folder is skipped but still counted.
    void loadFromStream(QXmlStreamReader* reader, QString name, FileIdMap& fileIdMap, int folderNumber);
    void loadFromJsonMap(QMap<QString, QVariant> folderObject, QString name, FileIdMap& fileIdMap, int folderNumber);

private:
    // The project-relative name of a folder being read; "." when empty.
    bool takeReadName(const QString& name);
    File* fileForReading(const QString& path);

    // Drops one entry of the file under the name; false when there is none.
    bool forgetName(File* file, const QString& name);

    int folderId;
    QString folderName;
    QVector<File*> files;
    // The files by relative name, for look-ups by name.
    QMultiHash<QString, File*> filesByName;
    // The first file of each id in the folder's order.
    OrderedKeyIndex<int, File> filesById;
    // Each file's first position, made again on the first question after a removal.
    int position(const File* file) const;
    void forgetPositions() { positionsKnown = false; }
    mutable QHash<const File*, int> positions;
    mutable bool positionsKnown = false;
};

#endif
