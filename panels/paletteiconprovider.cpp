#include "panels/paletteiconprovider.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>

#include "document/imagelimits.h"
#include "model/kelvanesettings.h"
#include "packing/spritesheetcollection.h"

namespace {

// The icon with the same picture for the selected mode, so selection does not tint it.
QIcon untinted(const QPixmap& pixmap)
{
    QIcon icon(pixmap);
    icon.addPixmap(pixmap, QIcon::Selected);
    return icon;
}

}

QIcon PaletteIconProvider::icon(const QFileInfo& info) const
{
    // Asked on the model's loading thread as well as on this one, for every file it lists.
    if (info.isFile()) {
        const QImage thumbnail = ImageLimits::readThumbnail(info.absoluteFilePath(), ThumbnailSide);
        if (!thumbnail.isNull())
            return untinted(QPixmap::fromImage(thumbnail));
    }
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
            return untinted(QPixmap::fromImage(image).copy(0, 0, qMin(image.width(), 128), qMin(image.height(), 128)));
        }
    }
    const QPixmap small = QFileIconProvider::icon(info).pixmap(16, 16);
    return untinted(small);
}
