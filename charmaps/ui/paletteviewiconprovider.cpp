#include "charmaps/ui/paletteviewiconprovider.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include "document/imagelimits.h"

PaletteViewIconProvider::~PaletteViewIconProvider() = default;

QIcon PaletteViewIconProvider::icon(const QFileInfo& info) const
{
    QImage image;
    // Pictures over the image limits are not decoded; they get the stock icon.
    if (info.isFile())
        image = ImageLimits::readImage(info.absoluteFilePath());
    if (image.isNull()) {
        const QIcon stock = QFileIconProvider::icon(info);
        const QPixmap small = stock.pixmap(16, 16);
        QIcon made(small);
        made.addPixmap(small, QIcon::Selected);
        return made;
    }
    QPixmap picture;
    QImage background = ImageLimits::readImage(info.absolutePath() + QStringLiteral("/_bg.png"));
    if (!background.isNull()) {
        // An indexed background cannot be painted on: it then shows alone.
        if (background.format() == QImage::Format_Indexed8 || background.format() == QImage::Format_Mono
            || background.format() == QImage::Format_MonoLSB) {
            picture = QPixmap::fromImage(background);
        } else {
            QPainter painter(&background);
            painter.drawImage(background.rect(), image, image.rect());
            painter.end();
            picture = QPixmap::fromImage(background);
        }
    } else {
        picture = QPixmap::fromImage(image);
    }
    QIcon made(picture);
    made.addPixmap(picture, QIcon::Selected);
    return made;
}
