/*
 * Turns image paths into the table packing works from, with a size, a visible rectangle and a
 * small preview for a picture. The work is split so that decoding can leave the window's thread:
 * sourcesOf() asks the project document where a picture comes from, and read() then needs only the
 * resulting Source. The table's address is also the holder under which its previews are booked in
 * the image budget, so the table must exist before the first read() and gives up all its bookings
 * when it is destroyed.
 */
#include "packing/packingpictures.h"

#include <QtMath>

#include "document/file.h"
#include "document/folder.h"
#include "document/kelxdata.h"
#include "document/pictures/imagebudget.h"
#include "document/pictures/imagelimits.h"
#include "document/pictures/pictureloader.h"
#include "model/kelvanesettings.h"
#include "packing/jsonspritesheet.h"

namespace {

// The smallest share a preview gets, however many pictures there are: 64 x 64 pixels.
const qint64 MIN_PREVIEW_BYTES = 64 * 64 * 4;

// The picture, or a copy of it shrunk to at most bytes at four bytes a pixel.
QImage previewOf(const QImage& picture, qint64 bytes)
{
    // Multiplied in 64 bits, as 30000 x 30000 pixels at four bytes already pass what an int holds.
    const qint64 whole = qint64(picture.width()) * picture.height() * 4;
    if (whole <= bytes)
        return picture;
    // Both sides shrink by the square root of the byte ratio, so the area shrinks by the ratio
    // itself: 512 x 512 pixels take 1048576 bytes, and with 262144 allowed the scale is 0.5 and
    // the copy 256 x 256. A very thin picture keeps at least one pixel a side.
    const double scale = qSqrt(double(bytes) / double(whole));
    const int w = qMax(1, int(picture.width() * scale));
    const int h = qMax(1, int(picture.height() * scale));
    return picture.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

}

PackingPictures::~PackingPictures()
{
    ImageBudget::dropAll(this);
}

QVector<PackingPictures::Source> PackingPictures::sourcesOf(const QStringList& paths)
{
    QVector<Source> sources;
    sources.reserve(paths.size());
    KelxData* document = KelvaneSettings::mainKelx();
    // The picture each sheet that did not load names, by description.
    QHash<QString, QString> sheetSources;
    for (const QString& path : paths) {
        Source source;
        source.path = path;
        source.standsFor = path;
        File* file = document ? document->file(document->validatePath(path, true), false) : nullptr;
        // A sheet's frame is no file on disk: its picture is the one the project cut from the sheet.
        if (file && file->isSheetFrame()) {
            source.frame = true;
            // The pixmap must have arrived before it is copied below, as read() works from held
            // alone for a frame.
            if (file->picturePending())
                document->pictureLoader()->takeNow(file);
            // A frame that still has a placeholder extent leaves held null, and read() then gives
            // it no size.
            if (file->placeholderExtent().isEmpty())
                source.held = file->pixmap().toImage();
            Folder* folder = file->parentFolder();
            // The sheet did not load: its frames are not what is missing.
            if (folder && !folder->spriteSheet()) {
                const QString description = document->filePath() + folder->spriteSheetName();
                // The frames of one sheet share this answer, so its description is asked for its
                // picture once.
                auto known = sheetSources.find(description);
                if (known == sheetSources.end()) {
                    const QString picture = JsonSpriteSheet::imageFileNameOf(description);
                    known = sheetSources.insert(description, picture.isEmpty() ? description : picture);
                }
                source.standsFor = known.value();
            }
        }
        sources.append(source);
    }
    return sources;
}

PackingPictures::Picture PackingPictures::read(const Source& source, qint64 previewBytes, const void* holder,
                                               const std::atomic<bool>* cancelled)
{
    Picture picture;
    // Filled in before anything can fail, so that a picture that was not read still tells what to
    // name in its place.
    picture.frame = source.frame;
    picture.standsFor = source.standsFor;
    qint64 reserved = 0;
    QImage whole = source.frame ? source.held : ImageLimits::readImage(source.path, false, nullptr, cancelled, &reserved);
    // A failed or cancelled decode gives back what it set aside and leaves the size invalid.
    if (whole.isNull() || (cancelled && cancelled->load())) {
        ImageBudget::release(reserved);
        return picture;
    }
    picture.size = whole.size();
    picture.visible = visibleBounds(whole);
    picture.held = source.held;
    const QImage preview = previewOf(whole, previewBytes);
    // Lets go of the decode before the preview is booked; a preview that was not shrunk shares its
    // pixels and keeps them alive.
    whole = QImage();
    // Without room for it, the preview shows nothing; the sheets are packed all the same.
    if (ImageBudget::take(holder, ImageBudget::keyOf(preview), preview.sizeInBytes(), reserved))
        picture.preview = preview;
    return picture;
}

qint64 PackingPictures::previewBytesFor(int count)
{
    // 1000 pictures get 67108864 / 1000 = 67108 bytes each; for 10000 the quotient is 6710, so the
    // floor of 16384 applies.
    return qMax(MIN_PREVIEW_BYTES, PreviewTotalBytes / qMax(1, count));
}

std::shared_ptr<PackingPictures> PackingPictures::readNow(const QVector<Source>& sources)
{
    auto table = std::make_shared<PackingPictures>();
    const qint64 share = previewBytesFor(sources.size());
    for (const Source& source : sources)
        table->insert(source.path, read(source, share, table.get()));
    return table;
}

QRect PackingPictures::visibleBounds(const QImage& image)
{
    if (!image.hasAlphaChannel())
        return image.rect();
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    // The bounds start inside out, so the first visible pixel sets all four, and right is still -1
    // when there was none.
    int left = argb.width();
    int right = -1;
    int top = argb.height();
    int bottom = -1;
    for (int y = 0; y < argb.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            if (qAlpha(line[x]) == 0)
                continue;
            left = qMin(left, x);
            right = qMax(right, x);
            top = qMin(top, y);
            bottom = qMax(bottom, y);
        }
    }
    if (right < 0)
        return QRect(0, 0, 0, 0);
    // Both ends are inclusive: visible columns 2 to 5 make a width of 4.
    return QRect(left, top, right - left + 1, bottom - top + 1);
}

const PackingPictures::Picture* PackingPictures::find(const QString& path) const
{
    const auto it = pictures.constFind(path);
    return it == pictures.constEnd() ? nullptr : &it.value();
}
