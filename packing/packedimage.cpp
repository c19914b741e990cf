/*
 * Carries one picture through packing: setFile() takes its size, preview and visible bounds,
 * setFinalRect() records where the packer put it, and then drawPreview() paints it small while
 * result() produces the full pixels. Trimming comes before turning throughout, because the trim
 * rectangle is in the coordinates of the unturned picture. The padding handed to the trimmed size
 * and offset methods is stored, and setFinalRect() relies on it, so it must be set before a
 * placement arrives.
 */
#include "packing/packedimage.h"

#include <QDebug>
#include <QScopeGuard>
#include <QPainter>
#include <QTransform>

#include <cmath>

#include "document/file.h"
#include "document/kelxdata.h"
#include "document/pictures/imagebudget.h"
#include "document/pictures/imagelimits.h"
#include "model/kelvanesettings.h"

// Sorts big pictures to the front: a 100 x 20 picture comes before an 80 x 80 one, since the
// smaller side only breaks ties.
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

void PackedImage::setFile(const QString& fileName, const PackingPictures::Picture* picture, bool trim)
{
    file = fileName;
    originalSize = picture && picture->size.isValid() ? picture->size : QSize(0, 0);
    preview = picture ? picture->preview : QImage();
    held = picture ? picture->held : QImage();
    frame = picture && picture->frame;
    turned = false;
    shown = true;
    isTrimmed = false;
    trimmedSize = originalSize;
    if (trim) {
        isTrimmed = true;
        trimRect = picture ? picture->visible : QRect(0, 0, 0, 0);
        // A wholly transparent image keeps all of itself.
        if (!trimRect.isEmpty())
            trimmedSize = trimRect.size();
    }
}

// Gives a default Address when there is no main document or it has no such file.
Address PackedImage::getAddress() const
{
    KelxData* document = KelvaneSettings::mainKelx();
    File* projectFile = document ? document->file(document->validatePath(file, true), false) : nullptr;
    return projectFile ? projectFile->address() : Address();
}

void PackedImage::drawPreview(QPainter& painter, int sheetX, int sheetY, double scale) const
{
    if (!shown || preview.isNull())
        return;
    QImage shownPart = preview;
    if (isTrimmed && !trimRect.isEmpty() && trimRect.size() != originalSize) {
        // The trimmed part, in the preview's own pixels.
        const double sx = double(preview.width()) / originalSize.width();
        const double sy = double(preview.height()) / originalSize.height();
        // The near edges round down and the far ones up, with at least one pixel kept. With a
        // preview at a tenth of the size, a trim at x 333, 5 wide, spans 33 to 34.
        const int left = int(trimRect.x() * sx);
        const int top = int(trimRect.y() * sy);
        const int right = qMax(left + 1, int(std::ceil((trimRect.x() + trimRect.width()) * sx)));
        const int bottom = qMax(top + 1, int(std::ceil((trimRect.y() + trimRect.height()) * sy)));
        shownPart = preview.copy(QRect(left, top, right - left, bottom - top));
    }
    if (turned)
        shownPart = shownPart.transformed(QTransform().rotate(90), Qt::FastTransformation);
    // Stretched over the place the picture takes.
    const QRectF place((finalX() - sheetX) * scale, (finalY() - sheetY) * scale, finalWidth() * scale,
                       finalHeight() * scale);
    painter.drawImage(place, shownPart);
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
    // A frame comes from the image already held, so it reserves nothing here and set stays 0.
    const QImage whole = frame ? held : ImageLimits::readImage(file, false, &refusal, cancelled, &set);
    // Runs on every return, refusals included: the reserved amount goes either to the caller, who
    // then has to account for it, or back to the budget.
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
    // Turning is read off the width: a 30 x 50 picture with padding 2 is 34 wide upright, so a
    // width of 54 means turned. A square rectangle cannot tell, and turned keeps its value.
    if (rect.width != rect.height)
        turned = trimmedSize.width() + 2 * storedPadding != rect.width;
    placedX = rect.x;
    placedY = rect.y;
    // The packer's answer for a picture that fits nowhere has height 0, which hides it.
    shown = rect.height != 0;
}

// Only flags change; the preview and held images stay in memory.
void PackedImage::purgeImage()
{
    shown = false;
    isTrimmed = false;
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
    // Cuts by length alone, so file has to begin with that path.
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
