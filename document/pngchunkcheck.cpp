#include "document/pngchunkcheck.h"

#include "document/filereadlimits.h"
#include "document/imagelimits.h"

#include <QFile>
#include <QtEndian>

namespace {

const qint64 SIGNATURE_BYTES = 8;
// Length, type and checksum.
const qint64 CHUNK_FRAME_BYTES = 12;
const quint32 MAX_CHUNK_LENGTH = 0x7fffffffu;

bool refuse(const QString& path, bool report)
{
    if (report)
        qWarning("Image refused, a chunk claims more bytes than the file holds: %s", qUtf8Printable(path));
    return false;
}

}

bool PngChunkCheck::lengthsFit(const QString& path, bool report)
{
    if (FileReadLimits::check(path, ImageLimits::MaxFileBytes) != FileReadLimits::Allowed)
        return true;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.read(SIGNATURE_BYTES) != QByteArray("\x89PNG\r\n\x1a\n", 8))
        return true;
    const qint64 size = file.size();
    qint64 at = SIGNATURE_BYTES;
    while (at + 8 <= size) {
        if (!file.seek(at))
            return true;
        const QByteArray header = file.read(8);
        if (header.size() != 8)
            return true;
        const quint32 length = qFromBigEndian<quint32>(header.constData());
        const QByteArray type = header.mid(4);
        if (length > MAX_CHUNK_LENGTH)
            return refuse(path, report);
        if (qint64(length) + CHUNK_FRAME_BYTES > size - at)
            return type == "IDAT" ? true : refuse(path, report);
        if (type == "IEND")
            return true;
        at += CHUNK_FRAME_BYTES + length;
    }
    return true;
}
