#include "document/pictures/icodirectory.h"

#include <QMap>
#include <QPair>
#include <QVector>
#include <QtEndian>

#include "document/pictures/filewindow.h"
#include "document/pictures/pictureheader.h"

namespace {

const qint64 ICON_DIRECTORY_BYTES = 6;
const int ICON_ENTRY_BYTES = 16;
// A bitmap's header length, width, height, planes and bits a pixel.
const int ICON_BITMAP_HEADER_BYTES = 16;
// The largest side of a bitmap the icon reader decodes.
const int ICON_BITMAP_MOST_SIDE = 256;
// A directory size of 0 stands for 256.
const int ICON_ZERO_SIDE = 256;

// A bitmap's side: negative for a picture stored top down.
qint64 bitmapSide(qint32 stored)
{
    return qAbs(qint64(stored));
}

int clampedIconSide(qint64 bitmapSide)
{
    return int(qMin<qint64>(bitmapSide, INT_MAX));
}

struct IconEntry
{
    int width;
    int height;
    qint64 length;
};

// One picture of the icon: the size the reader makes of it for an entry, and its bytes decoded.
struct IconPicture
{
    bool png = false;
    QSize own;
    int bitsPerPixel = 32;
    // A bitmap's: its header's length and its bits a pixel.
    qint64 headerBytes = 0;
    int storedBits = 0;
};

// Whether the icon reader decodes the bitmap at offset at size, its header and rows in the file
// (its palette and mask are not counted): a reader would set aside the picture before it met
// the end. False with why where it does not.
bool bitmapFits(FileWindow& file, qint64 offset, const IconPicture& picture, const QSize& size, QString* why)
{
    if (size.width() > ICON_BITMAP_MOST_SIDE || size.height() > ICON_BITMAP_MOST_SIDE) {
        *why = QStringLiteral("its first picture is a bitmap of over %1 pixels a side").arg(ICON_BITMAP_MOST_SIDE);
        return false;
    }
    const qint64 rows = PictureHeader::imageBytes(size.width(), size.height(), qMax(1, picture.storedBits));
    if (PictureHeader::sum(PictureHeader::sum(offset, picture.headerBytes), rows) > file.size()) {
        *why = QStringLiteral("a picture lies past its end");
        return false;
    }
    return true;
}

}

bool IcoDirectory::judge(FileWindow& file, qint64 reach, PngChunkCheck::Tally* tally, QSize* size, qint64* bytes,
                         QString* why, int* firstBits)
{
    const QByteArray head = file.bytes(0, ICON_DIRECTORY_BYTES);
    const int count = head.size() == ICON_DIRECTORY_BYTES ? qFromLittleEndian<quint16>(head.constData() + 4) : 0;
    if (count > MaxEntries) {
        *why = QStringLiteral("its directory lists more than %1 pictures").arg(MaxEntries);
        return false;
    }
    const QByteArray entries = file.bytes(ICON_DIRECTORY_BYTES, count * ICON_ENTRY_BYTES);
    if (count == 0 || entries.size() != count * ICON_ENTRY_BYTES) {
        *why = QStringLiteral("its directory is cut short");
        return false;
    }
    // Each picture once, however many entries name it; the shortest length any of them gives it.
    QMap<qint64, qint64> pictures;
    QVector<QPair<qint64, IconEntry>> listed;
    for (int i = 0; i < count; ++i) {
        const char* entry = entries.constData() + i * ICON_ENTRY_BYTES;
        const qint64 length = qFromLittleEndian<quint32>(entry + 8);
        const qint64 offset = qFromLittleEndian<quint32>(entry + 12);
        const auto known = pictures.find(offset);
        if (known == pictures.end())
            pictures.insert(offset, length);
        else
            known.value() = qMin(known.value(), length);
        listed.append(qMakePair(offset, IconEntry{quint8(entry[0]), quint8(entry[1]), length}));
    }
    QMap<qint64, IconPicture> judged;
    for (auto at = pictures.cbegin(); at != pictures.cend(); ++at) {
        IconPicture picture;
        PngChunkCheck::Header png;
        if (PngChunkCheck::header(file, at.key(), &png)) {
            if (!PngChunkCheck::walk(file, at.key(), at.value(), reach, tally, why))
                return false;
            picture.png = true;
            picture.own = QSize(clampedIconSide(png.width), clampedIconSide(png.height));
            picture.bitsPerPixel = png.depth == 16 ? 64 : 32;
        } else {
            char bitmap[ICON_BITMAP_HEADER_BYTES];
            if (!file.read(at.key(), bitmap, ICON_BITMAP_HEADER_BYTES)) {
                *why = QStringLiteral("a picture lies past its end");
                return false;
            }
            picture.own = QSize(clampedIconSide(bitmapSide(qFromLittleEndian<qint32>(bitmap + 4))),
                                clampedIconSide(bitmapSide(qFromLittleEndian<qint32>(bitmap + 8))));
            picture.headerBytes = qFromLittleEndian<quint32>(bitmap);
            picture.storedBits = qFromLittleEndian<quint16>(bitmap + 14);
        }
        judged.insert(at.key(), picture);
    }
    qint64 most = 0;
    for (int i = 0; i < listed.size(); ++i) {
        const IconEntry& entry = listed.at(i).second;
        const IconPicture& picture = judged.value(listed.at(i).first);
        const int directoryWidth = entry.width ? entry.width : ICON_ZERO_SIDE;
        const int directoryHeight = entry.height ? entry.height : ICON_ZERO_SIDE;
        // A PNG decodes at its own size, its bytes read whole first; a bitmap at the directory's
        // size where it gives one, its height counting the picture and its mask.
        qint64 picked = 0;
        if (picture.png) {
            // The icon reader sets aside the whole length an entry claims for a PNG before reading
            // it; the first entry's, the one decoded, our own PNG reader reads as it streams.
            if (listed.at(i).first + entry.length > file.size()) {
                *why = QStringLiteral("a picture lies past its end");
                return false;
            }
            picked = PictureHeader::sum(
                PictureHeader::imageBytes(picture.own.width(), picture.own.height(), picture.bitsPerPixel),
                i == 0 ? 0 : entry.length);
        } else {
            picked = PictureHeader::imageBytes(qMax(directoryWidth, picture.own.width()),
                                               qMax(directoryHeight, picture.own.height()), 32);
        }
        most = qMax(most, picked);
        if (i == 0) {
            if (firstBits)
                *firstBits = picture.bitsPerPixel;
            *size = picture.png ? picture.own
                                : QSize(entry.width ? entry.width : picture.own.width(),
                                        entry.height ? entry.height : picture.own.height() / 2);
            if (!picture.png && !bitmapFits(file, listed.at(i).first, picture, *size, why))
                return false;
        }
    }
    *bytes = most;
    return true;
}

bool IcoDirectory::firstPicture(FileWindow& file, qint64* offset, qint64* length, bool* png)
{
    char entry[ICON_ENTRY_BYTES];
    if (!file.read(ICON_DIRECTORY_BYTES, entry, ICON_ENTRY_BYTES))
        return false;
    *length = qFromLittleEndian<quint32>(entry + 8);
    *offset = qFromLittleEndian<quint32>(entry + 12);
    PngChunkCheck::Header header;
    *png = PngChunkCheck::header(file, *offset, &header);
    return true;
}
