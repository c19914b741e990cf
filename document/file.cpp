#include "document/file.h"

#include "document/folder.h"
#include "document/kelxdata.h"
#include "document/sharedfunctions.h"

int File::nextUniqueId = 0;

File::File(const QString& fileName) : fileId(nextUniqueId++), name(fileName) {}

File::~File()
{
    if (parent())
        parent()->removeChildItem(this);
}

Address File::address()
{
    Folder* folder = parentFolder();
    if (!folder)
        return Address(model(), QVector<int>(), this);
    return Address(model(), QVector<int>{folder->id(), fileId}, this);
}

Folder* File::parentFolder() const
{
    return parent() && parent()->kelvaneItemType() == FolderItem ? static_cast<Folder*>(parent()) : nullptr;
}

QString File::fileName(bool withoutSheetPrefix) const
{
    return withoutSheetPrefix ? removeBeginningBracketDirectory(name) : name;
}

QString File::fullPath()
{
    KelxData* document = model();
    return document ? document->filePath() + name : name;
}
