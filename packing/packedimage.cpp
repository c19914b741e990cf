#include "packing/packedimage.h"

#include <QDebug>
#include <QScopeGuard>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QTransform>

#include <cmath>

#include "document/file.h"
#include "document/kelxdata.h"
#include "document/pictures/imagebudget.h"
#include "document/pictures/imagelimits.h"
#include "model/kelvanesettings.h"

void PackedImage::setTo(const PackedImage& other)
{
    address = other.address;
    file = other.file;
    originalSize = other.originalSize;
    trimmedSize = other.trimmedSize;
    turned = other.turned;
    preview = other.preview;
    held = other.held;
    frame = other.frame;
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
    return qMin(finalWidth(), finalHeight());
}

int PackedImage::largerSide() const
{
    return qMax(finalWidth(), finalHeight());
}

void PackedImage::setFile(const QString& fileName, const PackingPictures::Picture* picture, QGraphicsScene* scene,
                          bool trim)
{
    file = fileName;
    KelxData* document = KelvaneSettings::mainKelx();
    File* projectFile = document ? document->file(document->validatePath(fileName, true), false) : nullptr;
    originalSize = picture && picture->size.isValid() ? picture->size : QSize(0, 0);
    preview = picture ? picture->preview : QImage();
    held = picture ? picture->held : QImage();
    frame = picture && picture->frame;
    turned = false;
    if (scene && !item) {
        item = new QGraphicsPixmapItem;
        scene->addItem(item);
    }
    isTrimmed = false;
    trimmedSize = originalSize;
    if (item && trim) {
        isTrimmed = true;
        trimRect = picture ? picture->visible : QRect(0, 0, 0, 0);
        // A wholly transparent image keeps all of itself.
        if (!trimRect.isEmpty())
            trimmedSize = trimRect.size();
    }
    showPreview();
    if (projectFile)
        address = projectFile->address();
}

void PackedImage::showPreview()
{
    if (!item)
        return;
    QImage shown = preview;
    if (!shown.isNull() && isTrimmed && !trimRect.isEmpty() && trimRect.size() != originalSize) {
        // The trimmed part, in the preview's own pixels.
        const double sx = double(preview.width()) / originalSize.width();
        const double sy = double(preview.height()) / originalSize.height();
        const int left = int(trimRect.x() * sx);
        const int top = int(trimRect.y() * sy);
        const int right = qMax(left + 1, int(std::ceil((trimRect.x() + trimRect.width()) * sx)));
        const int bottom = qMax(top + 1, int(std::ceil((trimRect.y() + trimRect.height()) * sy)));
        shown = preview.copy(QRect(left, top, right - left, bottom - top));
    }
    if (turned && !shown.isNull())
        shown = shown.transformed(QTransform().rotate(90), Qt::FastTransformation);
    item->setPixmap(QPixmap::fromImage(shown));
    // Stretched over the place the picture takes.
    if (shown.isNull() || shown.size() == QSize(finalWidth(), finalHeight()))
        item->setTransform(QTransform());
    else
        item->setTransform(QTransform::fromScale(double(finalWidth()) / shown.width(),
                                                 double(finalHeight()) / shown.height()));
}

QImage PackedImage::result(QString* why, const std::atomic<bool>* cancelled, qint64* reserved) const
{
    const auto refuse = [why](const QString& text) {
        if (why)
            *why = text;
        return QImage();
    };
    qint64 set = 0;
    QString refusal;
    const QImage whole = frame ? held : ImageLimits::readImage(file, false, &refusal, cancelled, &set);
    const auto giveBack = qScopeGuard([&set, reserved]() {
        if (reserved)
            *reserved = set;
        else
            ImageBudget::release(set);
    });
    if (whole.isNull())
        return refuse(refusal.isEmpty() ? QStringLiteral("%1 cannot be read").arg(file)
                                        : QStringLiteral("%1 cannot be read: %2").arg(file, refusal));
    // Changed since it was packed: its place in the sheet no longer fits it.
    if (whole.size() != originalSize || (isTrimmed && PackingPictures::visibleBounds(whole) != trimRect))
        return refuse(QStringLiteral("%1 changed since it was packed").arg(file));
    QImage picture = isTrimmed && !trimRect.isEmpty() ? whole.copy(trimRect) : whole;
    if (turned)
        picture = picture.transformed(QTransform().rotate(90), Qt::FastTransformation);
    return picture;
}

qint64 PackedImage::drawingBytes() const
{
    // The decode, the trimmed copy and the turned one.
    return qint64(originalSize.width()) * originalSize.height() * 4 * 3;
}

void PackedImage::setFinalRect(rbp::Rect rect)
{
    if (rect.width != rect.height) {
        const bool turn = trimmedSize.width() + 2 * storedPadding != rect.width;
        if (turn != turned) {
            turned = turn;
            showPreview();
        }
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
    qDebug() << originalSize.width() << originalSize.height() << placedX << placedY << file.mid(file.lastIndexOf('/'));
}
