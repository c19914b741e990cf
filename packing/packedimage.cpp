#include "packing/packedimage.h"

#include <QDebug>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QTransform>

#include "document/file.h"
#include "document/kelxdata.h"
#include "document/pictures/imagelimits.h"
#include "document/pictures/pictureloader.h"
#include "model/kelvanesettings.h"

namespace {

// The smallest rectangle around the pixels that are not fully transparent;
// empty for an image without any.
QRect visibleBounds(const QImage& image)
{
    if (!image.hasAlphaChannel())
        return image.rect();
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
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
    return QRect(left, top, right - left + 1, bottom - top + 1);
}

}

void PackedImage::setTo(const PackedImage& other)
{
    address = other.address;
    file = other.file;
    original = other.original;
    trimmedImage = other.trimmedImage;
    finalImage = other.finalImage;
    placedX = other.placedX;
    placedY = other.placedY;
    isTrimmed = other.isTrimmed;
    trimRect = other.trimRect;
    storedPadding = other.storedPadding;
    item = other.item;
}

bool PackedImage::operator<(const PackedImage& other) const
{
    if (largerSide() != other.largerSide())
        return largerSide() > other.largerSide();
    return smallerSide() > other.smallerSide();
}

int PackedImage::smallerSide() const
{
    return qMin(finalImage.width(), finalImage.height());
}

int PackedImage::largerSide() const
{
    return qMax(finalImage.width(), finalImage.height());
}

void PackedImage::setFile(const QString& fileName, QGraphicsScene* scene, bool trim)
{
    file = fileName;
    KelxData* document = KelvaneSettings::mainKelx();
    File* projectFile = document ? document->file(document->validatePath(fileName, true), false) : nullptr;
    // A sheet's frame is no file on disk: its picture is the one the project cut from the sheet.
    if (projectFile && projectFile->isSheetFrame()) {
        // Packing reads every picture: a frame whose sheet is on its way is waited for.
        if (projectFile->picturePending())
            document->pictureLoader()->takeNow(projectFile);
        original = projectFile->placeholderExtent().isEmpty() ? projectFile->pixmap().toImage() : QImage();
    } else {
        original = ImageLimits::readImage(fileName);
    }
    if (scene && !item) {
        item = new QGraphicsPixmapItem;
        scene->addItem(item);
    }
    isTrimmed = false;
    trimmedImage = original;
    if (item) {
        item->setPixmap(QPixmap::fromImage(original));
        if (trim) {
            isTrimmed = true;
            trimRect = visibleBounds(original);
            // A wholly transparent image keeps all of itself.
            if (!trimRect.isEmpty())
                trimmedImage = original.copy(trimRect);
            item->setPixmap(QPixmap::fromImage(trimmedImage));
        }
    }
    if (projectFile)
        address = projectFile->address();
    finalImage = trimmedImage;
}

void PackedImage::setFinalRect(rbp::Rect rect)
{
    if (rect.width != rect.height) {
        if (trimmedImage.width() + 2 * storedPadding != rect.width)
            finalImage = trimmedImage.transformed(QTransform().rotate(90), Qt::FastTransformation);
        else
            finalImage = trimmedImage;
        if (item)
            item->setPixmap(QPixmap::fromImage(finalImage));
    }
    placedX = rect.x;
    placedY = rect.y;
    if (item) {
        item->setPos(rect.x + storedPadding, rect.y + storedPadding);
        item->setVisible(rect.height != 0);
    }
}

void PackedImage::purgeImage()
{
    delete item;
    item = nullptr;
    isTrimmed = false;
}

void PackedImage::hidePixmapItem()
{
    if (item)
        item->hide();
}

bool PackedImage::fits() const
{
    return item && item->isVisible();
}

int PackedImage::trimmedWidth(int padding)
{
    storedPadding = padding;
    return trimmedWidth();
}

int PackedImage::trimmedHeight(int padding)
{
    storedPadding = padding;
    return trimmedHeight();
}

int PackedImage::trimmedOffsetX(int padding)
{
    storedPadding = padding;
    return trimmedOffsetX();
}

int PackedImage::trimmedOffsetY(int padding)
{
    storedPadding = padding;
    return trimmedOffsetY();
}

QString PackedImage::trimmedFileName() const
{
    return file.mid(KelvaneSettings::filePath().size());
}

QString PackedImage::trimmedFileNameQuarvel() const
{
    QString name = trimmedFileName();
    if (name.startsWith(QLatin1String("Assets/")))
        name.remove(0, 7);
    return name;
}

void PackedImage::debug() const
{
    qDebug() << original.width() << original.height() << placedX << placedY << file.mid(file.lastIndexOf('/'));
}
