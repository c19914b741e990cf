#include "panels/paletteiconprovider.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>

#include "document/imagelimits.h"
#include "model/kelvanesettings.h"
#include "packing/spritesheetcollection.h"

PaletteIconProvider::PaletteIconProvider()
    : ThumbnailIconProvider([](const QString& path) { return ImageLimits::readThumbnail(path, ThumbnailSide); })
{
}

QIcon PaletteIconProvider::otherIcon(const QFileInfo& info) const
{
    // A loaded sheet's picture is in memory already: framed here, at most 128 pixels.
    SpriteSheetCollection* sheets = KelvaneSettings::spriteSheetCollection();
    if (info.suffix() == QLatin1String("json") && sheets) {
        QImage image = sheets->spriteSheetImageFromFileName(info.absoluteFilePath());
        if (!image.isNull()) {
            if (qMax(image.width(), image.height()) > 128)
                image = image.scaled(128, 128, Qt::KeepAspectRatio, Qt::FastTransformation);
            image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
            QPainter painter(&image);
            painter.setPen(QPen(Qt::blue, 4, Qt::DotLine, Qt::SquareCap, Qt::BevelJoin));
            painter.drawRect(image.rect());
            painter.end();
            return ThumbnailCache::untinted(
                QPixmap::fromImage(image).copy(0, 0, qMin(image.width(), 128), qMin(image.height(), 128)));
        }
    }
    return smallIcon(info);
}
