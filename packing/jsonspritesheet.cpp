/*
 * Reads a sprite sheet described in JSON and hands out its frames as pixmaps of their untrimmed
 * size. Loading has two steps: setDescriptionFile fills frames and finds the picture's path, then
 * readPicture decodes the picture. frameSize works after the first step; pixmapFromFileName needs
 * both, draws a frame when it is first asked for and keeps the result in framePixmaps. budgetHold
 * ties the bytes of the sheet and its drawn frames to this sheet in ImageBudget until it is
 * released.
 */
#include "packing/jsonspritesheet.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QSize>
#include <QTransform>

#include <cmath>
#include <utility>

#include "document/json.h"
#include "document/pictures/imagebudget.h"
#include "document/pictures/imagelimits.h"
#include "document/pictures/pngchunkcheck.h"

namespace {

// Frame sizes beyond this are refused.
const int MAX_SIDE = 16384;
// What a sheet image and the frames drawn from it may take together, in bytes.
const qint64 MAX_SHEET_TOTAL_BYTES = qint64(512) * 1024 * 1024;
// A source side may be this many times the sheet's side, or this long at least.
const int SOURCE_SHEET_FACTOR = 4;
const int SOURCE_SIDE_FLOOR = 1024;

// Missing, non-numeric and infinite values count as 0, which the size checks later refuse. Halves
// round away from zero, so 2.5 gives 3.
int intValue(const QVariant& value)
{
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return 0;
    // Bounded before the conversion, since a double beyond the range of the integer type has no
    // defined result. The bound also keeps the byte product in pixmapFromFileName within 64 bits,
    // even for a frame of refused size.
    return int(std::lround(qBound(-1.0e9, number, 1.0e9)));
}

bool boolValue(const QVariant& value)
{
    switch (value.type()) {
    case QVariant::Bool:
        return value.toBool();
    case QVariant::String: {
        // Case does not matter: False, 0 and an empty string are false, and any other text is
        // true.
        const QString text = value.toString().toLower();
        return !text.isEmpty() && text != QLatin1String("0") && text != QLatin1String("false");
    }
    case QVariant::Invalid:
        return false;
    default:
        return value.toDouble() != 0.0;
    }
}

bool frameSizeAllowed(int width, int height)
{
    return width > 0 && height > 0 && width <= MAX_SIDE && height <= MAX_SIDE;
}

bool sourceSizeAllowed(int width, int height, const QSize& sheet)
{
    // Under this rule a sheet side of 512 allows a source side of 2048. A sheet side of 100 would
    // allow only 400, so the floor of 1024 applies.
    auto sideAllowed = [](int side, int sheetSide) {
        return side <= qMax(SOURCE_SIDE_FLOOR, SOURCE_SHEET_FACTOR * sheetSide);
    };
    return ImageLimits::sizeAllowed(QSize(width, height)) && sideAllowed(width, sheet.width())
        && sideAllowed(height, sheet.height());
}

// One reader shared by all sheets, made on first use. While it is unset, readPicture turns to
// ImageLimits::readImage.
JsonSpriteSheet::PictureReader& plantedReader()
{
    static JsonSpriteSheet::PictureReader reader;
    return reader;
}

}

// A failure is not reported here; isEmpty tells afterwards whether the sheet can be used.
JsonSpriteSheet::JsonSpriteSheet(QString fileName, const std::atomic<bool>* cancelled)
{
    setSpriteSheetFile(fileName, cancelled);
}

void JsonSpriteSheet::setPictureReader(const PictureReader& reader)
{
    plantedReader() = reader;
}

void JsonSpriteSheet::clear()
{
    sheet = QImage();
    budgetHold.reset();
    sheetImageFileName.clear();
    sheetFileName.clear();
    frames.clear();
    framePixmaps.clear();
}

bool JsonSpriteSheet::isEmpty() const
{
    // Also true after setDescriptionFile alone, as there is no picture yet.
    return frames.isEmpty() || sheet.isNull();
}

void JsonSpriteSheet::setSpriteSheetFile(QString fileName, const std::atomic<bool>* cancelled)
{
    if (setDescriptionFile(fileName))
        readPicture(cancelled);
}

bool JsonSpriteSheet::setDescriptionFile(const QString& fileName)
{
    // Cleared first, so each early return below leaves an empty sheet instead of the previous one.
    clear();
    const QVariantMap root = Json::fromFile(fileName);
    const QVariantMap frameObject = root.value(QStringLiteral("frames")).toMap();
    // Frames come either as an object keyed by frame name or as a list whose entries carry the
    // name in filename. toMap gives an empty map for a list, and only then is the list tried.
    const QVariantList frameList =
        frameObject.isEmpty() ? root.value(QStringLiteral("frames")).toList() : QVariantList();
    if (frameObject.isEmpty() && frameList.isEmpty())
        return false;
    const QVariantMap meta = root.value(QStringLiteral("meta")).toMap();
    if (meta.isEmpty())
        return false;

    const QString imagePath = imagePathIn(fileName, meta);
    if (imagePath.isEmpty())
        return false;
    // Both names are set only once the checks have passed; readPicture fails on an empty image
    // name.
    sheetFileName = fileName;
    sheetImageFileName = imagePath;

    if (!frameObject.isEmpty()) {
        for (auto it = frameObject.constBegin(); it != frameObject.constEnd(); ++it)
            frames.insert(it.key(), frameFromJson(it.value().toMap()));
    } else {
        for (const QVariant& value : frameList) {
            const QVariantMap entry = value.toMap();
            frames.insert(entry.value(QStringLiteral("filename")).toString(), frameFromJson(entry));
        }
    }
    return true;
}

// Needs a successful setDescriptionFile before it. A failure removes the frames as well, so
// another try has to start from the description again.
void JsonSpriteSheet::readPicture(const std::atomic<bool>* cancelled)
{
    // A sheet without its picture has no frames either.
    auto fail = [this]() {
        sheet = QImage();
        budgetHold.reset();
        frames.clear();
        framePixmaps.clear();
    };
    sheet = QImage();
    budgetHold.reset();
    framePixmaps.clear();
    if (sheetImageFileName.isEmpty() || !PngChunkCheck::lengthsFit(sheetImageFileName))
        return fail();
    const QImage read = plantedReader() ? plantedReader()(sheetImageFileName, cancelled)
                                        : ImageLimits::readImage(sheetImageFileName, true, nullptr, cancelled);
    // A picture that is complete when the cancel flag is found set is dropped like a failed read.
    if (read.isNull() || (cancelled && cancelled->load()))
        return fail();
    // The address of a single char serves as this sheet's identity in the budget. The deleter
    // drops what was taken under it before freeing the char; the other way round, a new allocation
    // could get the same address while the old entries still stood.
    budgetHold.reset(new char(0), [](const char* hold) {
        ImageBudget::dropAll(hold);
        delete hold;
    });
    if (!ImageBudget::take(budgetHold.get(), ImageBudget::keyOf(read), read.sizeInBytes())) {
        qWarning("Sheet %s not loaded: the open projects' images would take more than %lld MB",
                 qUtf8Printable(sheetFileName), ImageBudget::limit() / (1024 * 1024));
        return fail();
    }
    // Assigned last, so a sheet that is not null comes with a live budgetHold, which
    // pixmapFromFileName relies on.
    sheet = read;
}

// Checks only against MAX_SIDE, as the picture may not be read yet. A size given here can still be
// refused by sourceSizeAllowed when the frame is drawn.
QSize JsonSpriteSheet::frameSize(const QString& frameName) const
{
    const auto frame = frames.constFind(frameName);
    if (frame == frames.constEnd() || !frameSizeAllowed(frame->sourceWidth, frame->sourceHeight))
        return QSize();
    return QSize(frame->sourceWidth, frame->sourceHeight);
}

QString JsonSpriteSheet::imagePathIn(const QString& fileName, const QVariantMap& meta)
{
    // The sheet image lies in the description's folder and must stay there.
    const QString folder = QDir::cleanPath(QFileInfo(fileName).path());
    const QString image = meta.value(QStringLiteral("image")).toString();
    // cleanPath resolves the .. parts before the comparison: from /p/art, the image ../x.png
    // becomes /p/x.png and is refused, while sub/x.png passes. The slash after the compared folder
    // keeps a neighbour such as /p/art2 from matching.
    const QString imagePath = QDir::cleanPath(folder + QLatin1Char('/') + image);
    if (image.isEmpty() || QDir::isAbsolutePath(image) || image.contains(QLatin1Char('\\'))
        || !imagePath.startsWith(folder + QLatin1Char('/')))
        return QString();
    return imagePath;
}

// Reads only the description, not the picture, and is empty wherever imagePathIn is.
QString JsonSpriteSheet::imageFileNameOf(const QString& fileName)
{
    return imagePathIn(fileName, Json::fromFile(fileName).value(QStringLiteral("meta")).toMap());
}

// Values are taken as they come, absent ones as 0; the sizes are tested when they are used.
JsonFrame JsonSpriteSheet::frameFromJson(QMap<QString, QVariant> entry) const
{
    const QVariantMap frame = entry.value(QStringLiteral("frame")).toMap();
    const QVariantMap spriteSource = entry.value(QStringLiteral("spriteSourceSize")).toMap();
    const QVariantMap source = entry.value(QStringLiteral("sourceSize")).toMap();
    JsonFrame read;
    read.frameWidth = intValue(frame.value(QStringLiteral("w")));
    read.frameHeight = intValue(frame.value(QStringLiteral("h")));
    read.frameX = intValue(frame.value(QStringLiteral("x")));
    read.frameY = intValue(frame.value(QStringLiteral("y")));
    read.rotated = boolValue(entry.value(QStringLiteral("rotated")));
    read.trimmed = boolValue(entry.value(QStringLiteral("trimmed")));
    read.spriteSourceX = intValue(spriteSource.value(QStringLiteral("x")));
    read.spriteSourceY = intValue(spriteSource.value(QStringLiteral("y")));
    read.sourceWidth = intValue(source.value(QStringLiteral("w")));
    read.sourceHeight = intValue(source.value(QStringLiteral("h")));
    return read;
}

QPixmap JsonSpriteSheet::pixmapFromJsonFrame(JsonFrame frame) const
{
    if (sheet.isNull() || !frameSizeAllowed(frame.frameWidth, frame.frameHeight)
        || !sourceSizeAllowed(frame.sourceWidth, frame.sourceHeight, sheet.size()))
        return QPixmap();
    QImage canvas(frame.sourceWidth, frame.sourceHeight, QImage::Format_ARGB32);
    canvas.fill(Qt::transparent);

    // Drawn straight from the sheet: only the canvas is allocated, and the
    // parts of the frame outside the sheet stay transparent.
    QPainter painter(&canvas);
    // Moves the trimmed part back to its place within the source size; the border cut off around
    // it stays transparent.
    painter.translate(frame.spriteSourceX, frame.spriteSourceY);
    if (frame.rotated) {
        // Stored a quarter turn clockwise: sheet (u, v) of the stored
        // rectangle is upright (v, frame height - u).
        painter.setTransform(QTransform(0, -1, 1, 0, 0, frame.frameHeight), true);
        // Width and height are swapped on the sheet: an upright frame of 30 by 50 is stored 50
        // wide and 30 high. The transform takes the stored point (10, 4) to (4, 40), and being
        // combined with the translation above, it keeps the trim offset.
        painter.drawImage(QRectF(0, 0, frame.frameHeight, frame.frameWidth), sheet,
                          QRectF(frame.frameX, frame.frameY, frame.frameHeight, frame.frameWidth));
    } else {
        painter.drawImage(QRectF(0, 0, frame.frameWidth, frame.frameHeight), sheet,
                          QRectF(frame.frameX, frame.frameY, frame.frameWidth, frame.frameHeight));
    }
    // The painter must let go of the canvas before its data is moved away.
    painter.end();
    // Converted in place, without a second picture of the frame's size.
    return QPixmap::fromImage(std::move(canvas));
}

QPixmap JsonSpriteSheet::pixmapFromFileName(const QString& frameName) const
{
    // Nothing is drawn, nor kept as not drawn, before the sheet's picture is read.
    if (sheet.isNull())
        return QPixmap();
    // A null pixmap is kept for a frame that could not be drawn, so it is neither tried nor warned
    // about again until readPicture or clear empties the list.
    const auto drawn = framePixmaps.constFind(frameName);
    if (drawn != framePixmaps.constEnd())
        return drawn.value();
    const auto frame = frames.constFind(frameName);
    if (frame == frames.constEnd())
        return QPixmap();
    // Each frame is drawn at its source size: together they stay within a total.
    qint64 total = sheet.sizeInBytes();
    // Added up anew for each frame not yet kept; refused ones count 0. A sheet of 64 MB with
    // frames of 2048 by 2048 pixels, 16 MB each, has room for 28 frames, which reach 512 MB
    // exactly; the next is refused.
    for (const QPixmap& drawnFrame : qAsConst(framePixmaps))
        total += qint64(drawnFrame.width()) * drawnFrame.height() * 4;
    // A frame of refused size skips both limits below, since pixmapFromJsonFrame gives no picture
    // for it and nothing is allocated.
    const bool drawable = frameSizeAllowed(frame->sourceWidth, frame->sourceHeight);
    const qint64 bytes = qint64(frame->sourceWidth) * frame->sourceHeight * 4;
    if (drawable && total + bytes > MAX_SHEET_TOTAL_BYTES) {
        qWarning("Frame %s of %s not drawn: the sheet's frames would take more than %lld MB",
                 qUtf8Printable(frameName), qUtf8Printable(sheetFileName), MAX_SHEET_TOTAL_BYTES / (1024 * 1024));
        framePixmaps.insert(frameName, QPixmap());
        return QPixmap();
    }
    auto overBudget = [&]() {
        qWarning("Frame %s of %s not drawn: the open projects' images would take more than %lld MB",
                 qUtf8Printable(frameName), qUtf8Printable(sheetFileName), ImageBudget::limit() / (1024 * 1024));
        framePixmaps.insert(frameName, QPixmap());
        return QPixmap();
    };
    // The frames count in the open projects' image budget like any picture,
    // asked before a frame is drawn.
    if (drawable && !ImageBudget::fits(bytes))
        return overBudget();
    // The check above uses the computed size; take then enters the real pixmap under this sheet's
    // hold and can still refuse, in which case the drawn picture is discarded.
    const QPixmap picture = pixmapFromJsonFrame(frame.value());
    if (!picture.isNull()
        && !ImageBudget::take(budgetHold.get(), ImageBudget::keyOf(picture), ImageBudget::bytesOf(picture)))
        return overBudget();
    framePixmaps.insert(frameName, picture);
    return picture;
}
