#ifndef JSONSPRITESHEET_H
#define JSONSPRITESHEET_H

#include <QImage>
#include <QMap>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <atomic>
#include <functional>
#include <memory>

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

// A JSON texture atlas whose frames serve as project images. A frame is
// drawn from the sheet image the first time it is asked for and kept; a
// frame whose source size lies far beyond the sheet has no picture.
class JsonSpriteSheet
{
public:
    JsonSpriteSheet() = default;
    // The picture's decode stops, leaving the sheet empty, once cancelled is set.
    explicit JsonSpriteSheet(QString fileName, const std::atomic<bool>* cancelled = nullptr);

    // The description, then its picture.
    void setSpriteSheetFile(QString fileName, const std::atomic<bool>* cancelled = nullptr);
    // Reads the description alone: the frames and the picture's path, no picture. False, the
    // sheet left empty, when it names no frames or no picture beside it.
    bool setDescriptionFile(const QString& fileName);
    // Reads the picture the description names and takes it from the image budget; a picture
    // that does not load (or a cancel) leaves the sheet empty, its frames dropped.
    void readPicture(const std::atomic<bool>* cancelled = nullptr);
    bool hasPicture() const { return !sheet.isNull(); }
    // For tests: each sheet's picture is read through reader; an empty one restores the
    // image readers. Set while no sheet is read.
    using PictureReader = std::function<QImage(const QString& path, const std::atomic<bool>* cancelled)>;
    static void setPictureReader(const PictureReader& reader);
    // The path of the picture the description fileName names, read from the
    // description alone; empty when it cannot be read or names a picture
    // outside its folder.
    static QString imageFileNameOf(const QString& fileName);
    void clear();
    bool isEmpty() const;

    JsonFrame frameFromJson(QMap<QString, QVariant> entry) const;
    // The upright source image of a frame; null when a size is not positive,
    // or the source size is far beyond the sheet's or too large to decode.
    QPixmap pixmapFromJsonFrame(JsonFrame frame) const;
    // The picture of exactly that frame name; null when the atlas has none.
    QPixmap pixmapFromFileName(const QString& frameName) const;
    // The size a frame is drawn at, told by the description alone; invalid for an unknown frame
    // or one that is not drawn.
    QSize frameSize(const QString& frameName) const;

    // Every frame name, in ascending order; frames without a picture too.
    QStringList frameNames() const { return frames.keys(); }
    bool hasFrame(const QString& frameName) const { return frames.contains(frameName); }

    QImage sheetImage() const { return sheet; }
    QString imageFileName() const { return sheetImageFileName; }
    QString fileName() const { return sheetFileName; }

private:
    // The picture meta names beside the description fileName; empty when it names none there.
    static QString imagePathIn(const QString& fileName, const QVariantMap& meta);

    QMap<QString, JsonFrame> frames;
    // The frames drawn so far.
    mutable QMap<QString, QPixmap> framePixmaps;
    QImage sheet;
    // Holds the sheet image and its drawn frames in the image budget; the
    // last copy of the sheet drops them.
    std::shared_ptr<const char> budgetHold;
    QString sheetImageFileName;
    QString sheetFileName;
};

#endif
