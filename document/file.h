#ifndef FILE_H
#define FILE_H

#include <QPixmap>
#include <QString>

#include "model/address.h"
#include "model/kelvanemodelitem.h"

class Folder;

// One image or sound file of the project.
class File : public KelvaneModelItem
{
public:
    static int nextUniqueId;

    explicit File(const QString& fileName = QString());
    ~File() override;

    int kelvaneItemType() const override { return FileItem; }
    void clearAllLinksAndChildren() override {}
    void removeChildItem(KelvaneModelItem*) override {}
    int indexOfChild(const KelvaneModelItem*) const override { return -1; }
    void removeLink(KelvaneModelItem*) override {}
    void addLink(KelvaneModelItem*) override {}

    Address address();
    Folder* parentFolder() const;
    int id() const { return fileId; }
    void setId(int id) { fileId = id; }
    QString fileName(bool withoutSheetPrefix) const;
    QString fullPath();
    QPixmap pixmap() const { return image; }

    double defaultPivotX() const { return pivotX; }
    double defaultPivotY() const { return pivotY; }
    void setDefaultPivotX(double x) { pivotX = x; }
    void setDefaultPivotY(double y) { pivotY = y; }

    // The file shown in this one's place; the file itself without a character map.
    AddressWrapper* charMapTarget() { return &charMapRedirect; }

private:
    int fileId;
    QString name;
    double pivotX = 0.0;
    double pivotY = 1.0;
    QPixmap image;
    AddressWrapper charMapRedirect;
};

#endif
