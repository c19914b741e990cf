/*
 * Supplies the file palette's icons. The base class gets a reader that makes thumbnails through
 * ImageLimits, and otherIcon() draws a dotted blue frame round loaded sprite sheets or falls back
 * to the small icon.
 */
#include "panels/paletteiconprovider.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QThread>

#include "document/pictures/imagelimits.h"
#include "model/kelvanesettings.h"
#include "packing/spritesheetcollection.h"

PaletteIconProvider::PaletteIconProvider()
    : ThumbnailIconProvider([](const QString& path, const std::atomic<bool>* cancelled) {
          return ImageLimits::readThumbnail(path, ThumbnailSide, cancelled);
      })
{
}

QIcon PaletteIconProvider::otherIcon(const QFileInfo& info) const
{
    // A loaded sheet's picture is in memory already: framed here, at most 128 pixels. The
    // window's thread loads and drops sheets, so only it reads them; another thread gets
    // the platform's icon.
    const bool windowThread = QCoreApplication::instance()
                              && QThread::currentThread() == QCoreApplication::instance()->thread();
    SpriteSheetCollection* sheets = windowThread ? KelvaneSettings::spriteSheetCollection() : nullptr;
    // The comparison is case-sensitive, so a file ending in "JSON" gets the small icon.
    if (info.suffix() == QLatin1String("json") && sheets) {
        QImage image = sheets->spriteSheetImageFromFileName(info.absoluteFilePath());
        if (!image.isNull()) {
            // The longer side decides: 512 x 256 becomes 128 x 64. Smaller sheets keep their size.
            if (qMax(image.width(), image.height()) > 128)
                image = image.scaled(128, 128, Qt::KeepAspectRatio, Qt::FastTransformation);
            // QPainter cannot draw on indexed images, so the format is changed first.
            image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
            QPainter painter(&image);
            painter.setPen(QPen(Qt::blue, 4, Qt::DotLine, Qt::SquareCap, Qt::BevelJoin));
            // The pen is centred on the image's edge, so about half of its 4 pixels fall outside
            // and are cut off.
            painter.drawRect(image.rect());
            painter.end();
            return ThumbnailCache::untinted(
                QPixmap::fromImage(image).copy(0, 0, qMin(image.width(), 128), qMin(image.height(), 128)));
        }
    }
    return smallIcon(info);
}
