#include "document/filereadlimits.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QIODevice>

FileReadLimits::Refusal FileReadLimits::check(const QString& path, qint64 maxBytes)
{
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        return NotRegular;
    if (info.size() > maxBytes)
        return TooLarge;
    return Allowed;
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
    QByteArray bytes = file->read(expected + 1);
    if (bytes.size() > expected)
        bytes += file->read(maxBytes + 1 - bytes.size());
    return bytes;
}
