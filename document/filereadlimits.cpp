/*
 * Opens and reads files under two limits: the file must be regular and no larger than a given
 * number of bytes. A caller opens through open(), which on Unix examines the descriptor it has
 * just opened, then reads with readAll() and must itself compare the size of the result with the
 * limit. Refusals become text in reason().
 */
#include "document/filereadlimits.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

FileReadLimits::Refusal FileReadLimits::check(const QString& path, qint64 maxBytes)
{
    return check(QFileInfo(path), maxBytes);
}

FileReadLimits::Refusal FileReadLimits::check(const QFileInfo& info, qint64 maxBytes)
{
    // A missing file has size 0 and passes both tests.
    if (info.exists() && !info.isFile())
        return NotRegular;
    if (info.size() > maxBytes)
        return TooLarge;
    return Allowed;
}

QString FileReadLimits::open(QFile* file, const QString& what, qint64 maxBytes, QIODevice::OpenMode mode)
{
#ifdef Q_OS_UNIX
    // Non-blocking, so that a pipe with no writer opens at once; the descriptor is what is checked.
    const QByteArray name = QFile::encodeName(file->fileName());
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return qt_error_string(errno);
    struct stat info;
    Refusal refusal = Allowed;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        refusal = NotRegular;
    else if (info.st_size > maxBytes)
        refusal = TooLarge;
    const int flags = ::fcntl(fd, F_GETFL);
    // O_NONBLOCK was needed for the open alone; clearing that one bit keeps the other flags.
    if (refusal == Allowed && (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0))
        refusal = NotRegular;
    if (refusal != Allowed) {
        ::close(fd);
        return reason(refusal, what, maxBytes);
    }
    // Once this succeeds the QFile closes the descriptor; when it fails, closing is still up to
    // this method.
    if (!file->open(fd, mode, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return file->errorString();
    }
    return QString();
#else
    const Refusal refusal = check(file->fileName(), maxBytes);
    if (refusal != Allowed)
        return reason(refusal, what, maxBytes);
    return file->open(mode) ? QString() : file->errorString();
#endif
}

QString FileReadLimits::reason(Refusal refusal, const QString& what, qint64 maxBytes)
{
    switch (refusal) {
    case NotRegular:
        return QCoreApplication::translate("FileReadLimits", "not a regular file");
    case TooLarge:
        return QCoreApplication::translate("FileReadLimits", "the file is larger than %1 MB, the most %2 may be")
            .arg(maxBytes >> 20)
            .arg(what);
    case Allowed:
        break;
    }
    return QString();
}

QByteArray FileReadLimits::readAll(QIODevice* file, qint64 maxBytes)
{
    // Room for the size the file has; a buffer of the largest size allowed
    // would cost fresh pages on every read.
    const qint64 expected = qBound(qint64(0), file->size() - file->pos(), maxBytes);
    // The extra byte shows whether there is more than the size promised. With size 10 and limit
    // 100, up to 11 bytes are asked for; getting 11 leads to a second read of up to 90, so the
    // total stops at 101.
    QByteArray bytes = file->read(expected + 1);
    if (bytes.size() > expected)
        bytes += file->read(maxBytes + 1 - bytes.size());
    return bytes;
}
