#ifndef PACKEDIMAGE_H
#define PACKEDIMAGE_H

#include <QImage>
#include <QRect>
#include <QString>

#include "model/address.h"
#include "packing/rect.h"

class QGraphicsPixmapItem;
class QGraphicsScene;

// One project image on its way into a sprite sheet: loaded, optionally
// trimmed of its transparent border, placed (maybe turned a quarter turn)
// and shown at its place on the packing scene. Copies share the preview item.
class PackedImage
{
public:
    PackedImage() = default;
    PackedImage(const PackedImage& other) { setTo(other); }
    PackedImage& operator=(const PackedImage& other)
    {
        if (this != &other)
            setTo(other);
        return *this;
    }

    // Biggest first when sorted ascending: the larger side, then the smaller.
    bool operator<(const PackedImage& other) const;

    void setFile(const QString& fileName, QGraphicsScene* scene, bool trim);
    void setFinalRect(rbp::Rect rect);
    // Deletes the preview item.
    void purgeImage();
    void hidePixmapItem();
    // Whether the last placement succeeded (the preview is shown).
    bool fits() const;

    int originalWidth() const { return original.width(); }
    int originalHeight() const { return original.height(); }
    int trimmedWidth(int padding);
    int trimmedHeight(int padding);
    int trimmedOffsetX(int padding);
    int trimmedOffsetY(int padding);
    int trimmedWidth() const { return trimmedImage.width() + 2 * storedPadding; }
    int trimmedHeight() const { return trimmedImage.height() + 2 * storedPadding; }
    int trimmedOffsetX() const { return storedPadding + trimRect.x(); }
    int trimmedOffsetY() const { return storedPadding + trimRect.y(); }
    int finalX() const { return placedX + storedPadding; }
    int finalY() const { return placedY + storedPadding; }
    int finalWidth() const { return finalImage.width(); }
    int finalHeight() const { return finalImage.height(); }
    int smallerSide() const;
    int largerSide() const;

    bool rotated() const { return finalImage.width() != trimmedImage.width(); }
    bool trimmed() const { return isTrimmed; }
    QImage result() const { return finalImage; }
    QString fileName() const { return file; }
    // The path relative to the project folder.
    QString trimmedFileName() const;
    // The same without a leading "Assets/".
    QString trimmedFileNameQuarvel() const;
    Address getAddress() const { return *address; }
    QRect trimRectangle() const { return trimRect; }
    QGraphicsPixmapItem* previewItem() const { return item; }
    void debug() const;

private:
    void setTo(const PackedImage& other);

    AddressWrapper address;
    QString file;
    QImage original;
    QImage trimmedImage;
    QImage finalImage;
    int placedX = 0;
    int placedY = 0;
    bool isTrimmed = false;
    QRect trimRect = QRect(0, 0, 0, 0);
    int storedPadding = 0;
    QGraphicsPixmapItem* item = nullptr;
};

#endif
