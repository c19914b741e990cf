#ifndef FILEINFO_H
#define FILEINFO_H

#include <QPixmap>

#include "model/address.h"

class File;
class Folder;

// A key's image (or sound) reference: a project file by address.
class FileInfo
{
public:
    explicit FileInfo(File* file = nullptr);

    void setFile(File* file);
    void setFolderFile(File* file) { setFile(file); }
    Address getFileAddress() const { return *fileAddress; }
    Folder* folder() const;
    // With followCharacterMap the file the active character maps show instead
    // (null when they hide it).
    File* file(bool followCharacterMap) const;
    bool isValid() const;
    QPixmap pixmap(bool followCharacterMap) const;
    // The size of what pixmap() stands for: the judged size of a picture on its way.
    QSize shownSize(bool followCharacterMap) const;

    bool operator==(const FileInfo& other) const { return *fileAddress == *other.fileAddress; }
    bool operator!=(const FileInfo& other) const { return !(*this == other); }

private:
    AddressWrapper fileAddress;
};

#endif
