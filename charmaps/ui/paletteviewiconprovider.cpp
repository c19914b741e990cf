/*
 * Makes the preview picture of a palette file by laying its thumbnail over that of the background
 * image in the same folder. The base class gets preview as its function and calls it with a path
 * and a cancel flag. Without a readable background the plain thumbnail is the result.
 */
#include "charmaps/ui/paletteviewiconprovider.h"

#include <QDir>
#include <QImage>
#include <QPainter>

#include "document/pictures/imagelimits.h"

PaletteViewIconProvider::PaletteViewIconProvider()
    : ThumbnailIconProvider([](const QString& path, const std::atomic<bool>* cancelled) { return preview(path, cancelled); })
{
}

PaletteViewIconProvider::~PaletteViewIconProvider() = default;

QImage PaletteViewIconProvider::preview(const QString& path, const std::atomic<bool>* cancelled)
{
    // Only the header is read; the refusal is written on stderr.
    if (!ImageLimits::acceptable(path))
        return QImage();
    const QImage image = ImageLimits::readThumbnail(path, ThumbnailSide, cancelled);
    if (image.isNull())
        return image;
    QImage background = ImageLimits::readThumbnail(QFileInfo(path).absolutePath() + QStringLiteral("/_bg.png"),
                                                   ThumbnailSide, cancelled);
    if (background.isNull())
        return image;
    // An indexed background cannot be painted on: it then shows alone.
    if (background.format() == QImage::Format_Indexed8 || background.format() == QImage::Format_Mono
        || background.format() == QImage::Format_MonoLSB)
        return background;
    QPainter painter(&background);
    // The image is stretched over the whole background: a 128 by 64 thumbnail on a 128 by 128
    // background fills all of it.
    painter.drawImage(background.rect(), image, image.rect());
    // Painting ends before the image is returned, so no painter is still open on it.
    painter.end();
    return background;
}
