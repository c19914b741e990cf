#ifndef FOLDER_H
#define FOLDER_H

#include <QString>
#include <QVector>

#include "model/address.h"
#include "model/kelvanemodelitem.h"

class File;

// A folder of project files; a name in angle brackets is a sprite sheet.
class Folder : public KelvaneModelItem
{
public:
    static int nextUniqueId;

    explicit Folder(const QString& name = QString());
    ~Folder() override;

    int kelvaneItemType() const override { return FolderItem; }
    void clearAllLinksAndChildren() override;
    void removeChildItem(KelvaneModelItem* child) override;
    int indexOfChild(const KelvaneModelItem* child) const override;
    void removeLink(KelvaneModelItem*) override {}
    void addLink(KelvaneModelItem*) override {}

    Address address();
    int id() const { return folderId; }
    void setId(int id) { folderId = id; }
    QString name(bool withoutSheetPrefix) const;

    int fileCount() const { return files.size(); }
    File* file(int index) const;
    File* fileFromId(int id) const;
    void appendFile(File* file);

private:
    int folderId;
    QString folderName;
    QVector<File*> files;
};

#endif
