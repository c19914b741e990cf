/*
 * Looks up a key's file through its stored address on each call, so pixmap() and shownSize()
 * follow the character maps' current target.
 */
#include "model/fileinfo.h"

#include "document/file.h"
#include "document/folder.h"

FileInfo::FileInfo(File* file)
{
    setFile(file);
}

void FileInfo::setFile(File* file)
{
    // A null file leaves the stored address unchanged.
    if (file)
        file->placeAddress(fileAddress.address());
}

Folder* FileInfo::folder() const
{
    return fileAddress.isEmpty() ? nullptr : fileAddress->folder();
}

File* FileInfo::file(bool followCharacterMap) const
{
    return fileAddress.isEmpty() ? nullptr : fileAddress->file(followCharacterMap);
}

bool FileInfo::isValid() const
{
    return folder() && file(false);
}

QPixmap FileInfo::pixmap(bool followCharacterMap) const
{
    File* own = file(false);
    if (!own)
        return QPixmap();
    if (!followCharacterMap)
        return own->pixmap();
    // The target is already the mapped file, so it is looked up with false rather than mapped
    // again.
    File* shown = own->charMapTarget()->address()->file(false);
    if (!shown) {
        QPixmap hidden(50, 50);
        hidden.fill(Qt::transparent);
        return hidden;
    }
    return shown->pixmap();
}

QSize FileInfo::shownSize(bool followCharacterMap) const
{
    File* own = file(false);
    if (!own)
        return QSize(0, 0);
    if (!followCharacterMap)
        return own->shownSize();
    File* shown = own->charMapTarget()->address()->file(false);
    return shown ? shown->shownSize() : QSize(50, 50);
}
