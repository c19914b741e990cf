/*
 * Reads the colour table of a palette image into a list of index and colour pairs, then writes
 * those pairs into the colour tables of other images. Pixels are never touched, so an image
 * without a table is left as it is.
 */
#include "charmaps/palettechangeentry.h"

#include <QImage>

#include "document/file.h"
#include "document/pictures/imagelimits.h"
#include "document/pictures/pngchunkcheck.h"

unsigned int PaletteChangeEntry::magicMagenta = 0xFFFF00FFu;

PaletteChangeEntry::PaletteChangeEntry(const QString& path)
{
    setFile(path);
}

void PaletteChangeEntry::setFile(const QString& path)
{
    // Cleared before the checks, so a file that is refused leaves no colours of the previous one
    // behind.
    colorChanges.clear();
    valid = false;
    if (!File::checkFileIndexed(path) || !PngChunkCheck::lengthsFit(path))
        return;
    const QImage palette = ImageLimits::readImage(path);
    for (int index = 1; index < palette.colorCount(); ++index) {
        const unsigned int color = palette.color(index);
        if (color != magicMagenta)
            colorChanges.append(qMakePair(index, color));
    }
    valid = true;
}

void PaletteChangeEntry::applyColorChanges(QImage* image) const
{
    if (!image)
        return;
    int capacity = 0;
    switch (image->format()) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
        capacity = 2;
        break;
    case QImage::Format_Indexed8:
        capacity = 256;
        break;
    default:
        return;
    }
    for (const QPair<int, unsigned int>& change : colorChanges) {
        // A two-colour image takes index 1 but skips index 5.
        if (change.first < 0 || change.first >= capacity)
            continue;
        // The table must be long enough before the entry is set: with 16 colours, a change at
        // index 20 first grows it to 21.
        if (change.first >= image->colorCount())
            image->setColorCount(change.first + 1);
        image->setColor(change.first, change.second);
    }
}
