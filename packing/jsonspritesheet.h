#ifndef JSONSPRITESHEET_H
#define JSONSPRITESHEET_H

#include <QImage>
#include <QMap>
#include <QPixmap>
#include <QString>
#include <QVariant>

// One frame of a texture atlas as read.
struct JsonFrame
{
    int frameWidth = -1;
    int frameHeight = -1;
    int frameX = 0;
    int frameY = 0;
    bool rotated = false;
    bool trimmed = false;
    int spriteSourceX = 0;
    int spriteSourceY = 0;
    int sourceWidth = -1;
    int sourceHeight = -1;
};

// A JSON texture atlas whose frames serve as project images. Every frame is
// cut out of the sheet image when the atlas loads.
class JsonSpriteSheet
{
public:
    JsonSpriteSheet() = default;
    explicit JsonSpriteSheet(QString fileName);

    void setSpriteSheetFile(QString fileName);
    void clear();
    bool isEmpty() const;

    JsonFrame frameFromJson(QMap<QString, QVariant> entry) const;
    // The upright source image of a frame; null when a size is not positive
    // or too large.
    QPixmap pixmapFromJsonFrame(JsonFrame frame) const;
    // The picture of exactly that frame name; null when the atlas has none.
    QPixmap pixmapFromFileName(const QString& frameName) const;

    QImage sheetImage() const { return sheet; }
    QString imageFileName() const { return sheetImageFileName; }
    QString fileName() const { return sheetFileName; }

    QMap<QString, QPixmap> framePixmaps;

private:
    QImage sheet;
    QString sheetImageFileName;
    QString sheetFileName;
};

#endif
