#include "document/icodirectory.h"

#include <QFile>
#include <QtEndian>

#include "document/pngchunkcheck.h"

namespace {

const qint64 DIRECTORY_BYTES = 6;
const qint64 ENTRY_BYTES = 16;
// The width and height of a bitmap's own header, after its length.
const qint64 BITMAP_HEADER_BYTES = 12;

// A bitmap's side: negative for a picture stored top down.
int side(qint32 stored)
{
    return int(qMin<qint64>(qAbs(qint64(stored)), INT_MAX));
}

}

bool IcoDirectory::largest(const QString& path, QSize* size, int* bitsPerPixel, QString* why)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *why = file.errorString();
        return false;
    }
    const QByteArray head = file.read(DIRECTORY_BYTES);
    const int count = head.size() == DIRECTORY_BYTES ? qFromLittleEndian<quint16>(head.constData() + 4) : 0;
    const QByteArray entries = file.read(count * ENTRY_BYTES);
    if (count == 0 || entries.size() != count * ENTRY_BYTES) {
        *why = QStringLiteral("its directory is cut short");
        return false;
    }
    int width = 0;
    int height = 0;
    // The icon reader makes 32-bit pictures of what it holds.
    int bits = 32;
    for (int i = 0; i < count; ++i) {
        const char* entry = entries.constData() + i * ENTRY_BYTES;
        const qint64 length = qFromLittleEndian<quint32>(entry + 8);
        const qint64 offset = qFromLittleEndian<quint32>(entry + 12);
        // A directory size of 0 stands for 256.
        QSize picture(quint8(entry[0]) ? quint8(entry[0]) : 256, quint8(entry[1]) ? quint8(entry[1]) : 256);
        QSize own;
        int ownBits = 0;
        if (PngChunkCheck::header(&file, offset, &own, &ownBits)) {
            if (!PngChunkCheck::lengthsFit(&file, offset, length, why))
                return false;
            bits = qMax(bits, ownBits > 32 ? 64 : 32);
        } else {
            if (!file.seek(offset + 4)) {
                *why = QStringLiteral("a picture lies past its end");
                return false;
            }
            const QByteArray bitmap = file.read(BITMAP_HEADER_BYTES - 4);
            if (bitmap.size() != BITMAP_HEADER_BYTES - 4) {
                *why = QStringLiteral("a picture lies past its end");
                return false;
            }
            // The height counts the picture and its mask; either may be what the reader takes.
            own = QSize(side(qFromLittleEndian<qint32>(bitmap.constData())),
                        side(qFromLittleEndian<qint32>(bitmap.constData() + 4)));
        }
        picture = picture.expandedTo(own);
        width = qMax(width, picture.width());
        height = qMax(height, picture.height());
    }
    *size = QSize(width, height);
    *bitsPerPixel = bits;
    return true;
}
