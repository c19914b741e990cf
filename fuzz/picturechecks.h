#ifndef PICTURECHECKS_H
#define PICTURECHECKS_H

// The picture header reader and the image gate on one file, written under
// every name a picture may have, and what they must agree on; the check is
// empty when they did right. The fuzz target and the regression test of its
// finds share it.

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSet>
#include <QString>

#include "document/pictures/imagelimits.h"
#include "document/pictures/pictureheader.h"
#include "document/pictures/pngreader.h"

namespace PictureChecks {

// Every suffix a picture the program reads may have, and one it does not read.
const char* const SUFFIXES[] = {"png", "jpg", "gif", "bmp", "ico", "cur", "pbm", "pgm",
                                "ppm", "xbm", "xpm", "svg", "svgz", "tif"};

// Pictures whose decode the header says takes more are not decoded here: a
// decode of a screen of 8000 x 8000 is allowed, and takes seconds.
const qint64 DECODED_BYTES = qint64(16) << 20;

inline bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

inline QString describe(const PictureHeader& header)
{
    return QStringLiteral("%1 %2 %3x%4").arg(int(header.verdict)).arg(QString::fromLatin1(header.format))
        .arg(header.size.width()).arg(header.size.height());
}

// The gate on one file the header reader has judged: the check, the
// thumbnail and the decode agree with the header, and what they make is
// within the limits and no larger than the header said.
inline QString gateProblem(const QString& path, const PictureHeader& whole)
{
    const PictureHeader first = PictureHeader::read(path, PictureHeader::HeaderOnly);
    if (whole.verdict == PictureHeader::Accepted
        && (first.verdict != PictureHeader::Accepted || first.format != whole.format || first.size != whole.size))
        return QStringLiteral("the file's check says %1, the walk %2").arg(describe(first), describe(whole));
    if (first.verdict == PictureHeader::Refused && whole.verdict != PictureHeader::Refused)
        return QStringLiteral("the file's check refuses what the walk does not");
    const bool withinLimits = first.verdict == PictureHeader::Accepted
        && (first.sizedByDrawing()
            || (ImageLimits::sizeAllowed(first.size) && first.decodedBytes(PictureHeader::AsKept) <= ImageLimits::MaxBytes));
    if (ImageLimits::readable(path) != withinLimits)
        return QStringLiteral("readable() disagrees with the header %1").arg(describe(first));
    if (whole.verdict != PictureHeader::Accepted || whole.decodeBytes() > DECODED_BYTES)
        return QString();
    const QImage thumbnail = ImageLimits::readThumbnail(path, 32);
    if (thumbnail.width() > 32 || thumbnail.height() > 32)
        return QStringLiteral("a thumbnail of %1x%2").arg(thumbnail.width()).arg(thumbnail.height());
    const QImage image = ImageLimits::readImage(path);
    if (image.isNull())
        return QString();
    if (!ImageLimits::sizeAllowed(image.size()))
        return QStringLiteral("an image of %1x%2 beyond the limits").arg(image.width()).arg(image.height());
    if (whole.sizedByDrawing())
        return QString();
    if (image.size() != whole.size)
        return QStringLiteral("an image of %1x%2 for a header of %3")
            .arg(image.width()).arg(image.height()).arg(describe(whole));
    // A picture over the limit as read comes as it is kept.
    const PictureHeader::Form form =
        whole.decodedBytes() > ImageLimits::MaxBytes ? PictureHeader::AsKept : PictureHeader::AsRead;
    if (image.sizeInBytes() > whole.decodeBytes(form))
        return QStringLiteral("an image of %1 bytes for a header that counts %2")
            .arg(image.sizeInBytes()).arg(whole.decodeBytes(form));
    // The picture loader's decode, which our PNG reader makes in the form the picture is kept in:
    // the same picture, counted apart, never above the decode as read.
    if (whole.loadBytes(PictureHeader::AsKept) > whole.loadBytes())
        return QStringLiteral("a load as kept counted at %1 bytes, as read at %2")
            .arg(whole.loadBytes(PictureHeader::AsKept)).arg(whole.loadBytes());
    PngReader::setPremultiplied(true);
    const QImage kept = ImageLimits::readImage(path);
    PngReader::setPremultiplied(false);
    if (kept.size() != image.size())
        return QStringLiteral("an image as kept of %1x%2, as read of %3x%4")
            .arg(kept.width()).arg(kept.height()).arg(image.width()).arg(image.height());
    if (kept.sizeInBytes() > whole.decodeBytes(PictureHeader::AsKept))
        return QStringLiteral("an image as kept of %1 bytes for a header that counts %2")
            .arg(kept.sizeInBytes()).arg(whole.decodeBytes(PictureHeader::AsKept));
    return QString();
}

// bytes written in folder (a path with its slash) under every suffix: the
// header reader tells the same of each but an .svgz, and the gate agrees
// with it on each kind of file.
inline QString pictureProblem(const QString& folder, const QByteArray& bytes)
{
    QString problem;
    QString common;
    QSet<QString> gated;
    for (const char* suffix : SUFFIXES) {
        const QString path = folder + QStringLiteral("picture.") + QLatin1String(suffix);
        if (!writeBytes(path, bytes))
            return QStringLiteral("%1 not written").arg(path);
        const PictureHeader whole = PictureHeader::read(path, PictureHeader::Whole);
        const bool named = qstrcmp(suffix, "svgz") == 0;
        if (!named) {
            if (common.isNull())
                common = describe(whole);
            else if (describe(whole) != common)
                problem = QStringLiteral(".%1 read as %2, other names as %3")
                              .arg(QLatin1String(suffix), describe(whole), common);
        }
        const QString kind = describe(whole) + (named ? QStringLiteral(" named") : QString());
        if (problem.isEmpty() && !gated.contains(kind)) {
            gated.insert(kind);
            problem = gateProblem(path, whole);
            if (!problem.isEmpty())
                problem = QLatin1Char('.') + QLatin1String(suffix) + QStringLiteral(": ") + problem;
        }
        QFile::remove(path);
        if (!problem.isEmpty())
            return problem;
    }
    return QString();
}

}

#endif
