#ifndef FILESTAMP_H
#define FILESTAMP_H

#include <QString>
#include <QtGlobal>

// What the file system says of a file, compared to tell whether it changed since: the raw
// times, so a file written again within a second, or put back with its old modification
// time, still changes its change time or its inode. One stat; no time zone is asked.
class FileStamp
{
public:
    // Not a regular file (or gone): exists is false and the rest is zero.
    static FileStamp of(const QString& path);
    // The same of a file open on descriptor.
    static FileStamp of(int descriptor);

    bool exists = false;
    qint64 size = 0;
    // Nanoseconds since the epoch.
    qint64 modified = 0;
    qint64 changed = 0;
    quint64 device = 0;
    quint64 inode = 0;

    bool operator==(const FileStamp& other) const
    {
        return exists == other.exists && size == other.size && modified == other.modified && changed == other.changed
               && device == other.device && inode == other.inode;
    }
    bool operator!=(const FileStamp& other) const { return !(*this == other); }
};

#endif
