#ifndef PACKEDIMAGE_H
#define PACKEDIMAGE_H

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <atomic>

#include "model/address.h"
#include "packing/packingpictures.h"
#include "packing/rect.h"

class QPainter;

// One project image on its way into a sprite sheet: known by its size and
// visible rectangle, optionally trimmed of its transparent border, placed
// (maybe turned a quarter turn) and shown at its place in its sheet's preview
// by its own preview, stretched to its size. The whole picture is read again
// only when the sheet is drawn. Plain data: a copy may be packed on any thread.
class PackedImage
{
public:
    // Biggest first when sorted ascending: the larger side, then the smaller.
    bool operator<(const PackedImage& other) const;

    // Takes what was read of the file's picture (null when it was not read).
    void setFile(const QString& fileName, const PackingPictures::Picture* picture, bool trim);
    void setFinalRect(rbp::Rect rect);
    void purgeImage();
    void hidePixmapItem() { shown = false; }
    // Whether the last placement succeeded and the image is not hidden since.
    bool fits() const { return shown; }
    // Draws its preview, trimmed and turned as placed, over its place (in the sheet's
    // coordinates scaled by scale).
    void drawPreview(QPainter& painter, int sheetX, int sheetY, double scale) const;

    int originalWidth() const { return originalSize.width(); }
    int originalHeight() const { return originalSize.height(); }
    int trimmedWidth(int padding);
    int trimmedHeight(int padding);
    int trimmedOffsetX(int padding);
    int trimmedOffsetY(int padding);
    int trimmedWidth() const { return trimmedSize.width() + 2 * storedPadding; }
    int trimmedHeight() const { return trimmedSize.height() + 2 * storedPadding; }
    int trimmedOffsetX() const { return storedPadding + trimRect.x(); }
    int trimmedOffsetY() const { return storedPadding + trimRect.y(); }
    int finalX() const { return placedX + storedPadding; }
    int finalY() const { return placedY + storedPadding; }
    int finalWidth() const { return turned ? trimmedSize.height() : trimmedSize.width(); }
    int finalHeight() const { return turned ? trimmedSize.width() : trimmedSize.height(); }
    int smallerSide() const;
    int largerSide() const;

    bool rotated() const { return finalWidth() != trimmedSize.width(); }
    bool trimmed() const { return isTrimmed; }
    // The picture read again, trimmed and turned as placed; null, with why, when it
    // cannot be read or is no longer the picture that was packed. Its decode is set
    // aside in the image budget until the caller gives it back (reserved). It ends
    // early once cancelled is set.
    QImage result(QString* why = nullptr, const std::atomic<bool>* cancelled = nullptr,
                  qint64* reserved = nullptr) const;
    // What drawing it takes at most: its decode and its trimmed and turned copies.
    qint64 drawingBytes() const;
    QString fileName() const { return file; }
    // The path relative to the project folder.
    QString trimmedFileName() const;
    // The same without a leading "Assets/".
    QString trimmedFileNameQuarvel() const;
    // The project file's address, looked up now: on the window's thread only.
    Address getAddress() const;
    QRect trimRectangle() const { return trimRect; }
    void debug() const;

private:
    QString file;
    QSize originalSize;
    QSize trimmedSize;
    bool turned = false;
    QImage preview;
    // A sheet frame's picture, shared with its file; a frame is never read from disk.
    QImage held;
    bool frame = false;
    int placedX = 0;
    int placedY = 0;
    bool isTrimmed = false;
    QRect trimRect = QRect(0, 0, 0, 0);
    int storedPadding = 0;
    bool shown = true;
};

#endif
