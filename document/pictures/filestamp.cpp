/*
 * Both ways in pass a stat result through fileStampOf; a failed call, a negative descriptor or
 * anything but a regular file yields the default stamp, so two such stamps compare equal.
 */
#include "document/pictures/filestamp.h"

#include <QFile>

#include <sys/stat.h>

namespace {

FileStamp fileStampOf(const struct stat& info)
{
    FileStamp stamp;
    if (!S_ISREG(info.st_mode))
        return stamp;
    // Seconds are widened before the multiplication, which then runs in 64 bits.
    const auto nanoseconds = [](const timespec& time) { return qint64(time.tv_sec) * 1000000000 + time.tv_nsec; };
    stamp.exists = true;
    stamp.size = info.st_size;
    stamp.modified = nanoseconds(info.st_mtim);
    stamp.changed = nanoseconds(info.st_ctim);
    stamp.device = info.st_dev;
    stamp.inode = info.st_ino;
    return stamp;
}

}

FileStamp FileStamp::of(const QString& path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? fileStampOf(info) : FileStamp();
}

FileStamp FileStamp::of(int descriptor)
{
    struct stat info;
    return descriptor >= 0 && ::fstat(descriptor, &info) == 0 ? fileStampOf(info) : FileStamp();
}
