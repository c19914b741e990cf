#include "document/folder.h"

#include "document/file.h"
#include "document/sharedfunctions.h"
#include "model/modellists.h"

int Folder::nextUniqueId = 0;

Folder::Folder(const QString& name) : folderId(nextUniqueId++), folderName(name) {}

Folder::~Folder()
{
    clearAllLinksAndChildren();
    if (parent())
        parent()->removeChildItem(this);
}

void Folder::clearAllLinksAndChildren()
{
    while (!files.isEmpty())
        delete files.takeFirst();
}

void Folder::removeChildItem(KelvaneModelItem* child)
{
    File* file = child ? child->toFile() : nullptr;
    if (file && files.removeOne(file))
        child->setNewParentItem(nullptr);
}

int Folder::indexOfChild(const KelvaneModelItem* child) const
{
    File* file = child ? child->toFile() : nullptr;
    return file ? files.indexOf(file) : -1;
}

Address Folder::address()
{
    return Address(model(), QVector<int>{folderId}, this);
}

QString Folder::name(bool withoutSheetPrefix) const
{
    return withoutSheetPrefix ? removeBeginningBracketDirectory(folderName) : folderName;
}

File* Folder::file(int index) const
{
    return itemAt(files, index);
}

File* Folder::fileFromId(int id) const
{
    for (File* candidate : files) {
        if (candidate->id() == id)
            return candidate;
    }
    return nullptr;
}

void Folder::appendFile(File* file)
{
    files.append(file);
    file->setNewParentItem(this);
}
