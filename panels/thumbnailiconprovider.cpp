/*
 * Picks a file's icon from its type and suffix alone, so no picture is decoded here. The
 * placeholder is drawn once, in the constructor, and shared by all files that want a thumbnail;
 * the rest go through otherIcon(), which a subclass may replace.
 */
#include "panels/thumbnailiconprovider.h"

#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QSet>

namespace {

QPixmap drawPlaceholder()
{
    const int side = ThumbnailIconProvider::ThumbnailSide;
    QPixmap picture(side, side);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setPen(QPen(QColor(128, 128, 128, 160), 6));
    // The pen is 6 wide and centred on the edge, so an inset of 3 keeps the whole stroke inside:
    // the edge at 3 is painted from 0 to 6.
    painter.drawRect(QRect(3, 3, side - 6, side - 6));
    return picture;
}

bool pictureSuffix(const QString& suffix)
{
    // Filled on the first call and kept. Both sides are lowered, so "PNG" matches "png".
    static const QSet<QString> suffixes = []() {
        QSet<QString> found;
        for (const QByteArray& format : QImageReader::supportedImageFormats())
            found.insert(QString::fromLatin1(format).toLower());
        return found;
    }();
    return suffixes.contains(suffix.toLower());
}

}

ThumbnailIconProvider::ThumbnailIconProvider(ThumbnailCache::Maker maker)
    : placeholder(ThumbnailCache::untinted(drawPlaceholder())), thumbnails(new ThumbnailCache(std::move(maker)))
{
}

ThumbnailIconProvider::~ThumbnailIconProvider() = default;

bool ThumbnailIconProvider::wantsThumbnail(const QFileInfo& info) const
{
    // A folder named like a picture fails isFile() and gets its platform icon.
    return info.isFile() && pictureSuffix(info.suffix());
}

QIcon ThumbnailIconProvider::icon(const QFileInfo& info) const
{
    return wantsThumbnail(info) ? placeholder : otherIcon(info);
}

QIcon ThumbnailIconProvider::otherIcon(const QFileInfo& info) const
{
    return smallIcon(info);
}

QIcon ThumbnailIconProvider::smallIcon(const QFileInfo& info) const
{
    return ThumbnailCache::untinted(QFileIconProvider::icon(info).pixmap(16, 16));
}
