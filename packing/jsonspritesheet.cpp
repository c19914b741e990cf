#include "packing/jsonspritesheet.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QTransform>

#include <cmath>

#include "document/json.h"

namespace {

// Frame and source sizes beyond these are refused rather than allocated.
const int MAX_SIDE = 16384;
const qint64 MAX_PIXELS = qint64(8192) * 8192;

int intValue(const QVariant& value)
{
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return 0;
    return int(std::lround(qBound(-1.0e9, number, 1.0e9)));
}

bool boolValue(const QVariant& value)
{
    switch (value.type()) {
    case QVariant::Bool:
        return value.toBool();
    case QVariant::String: {
        const QString text = value.toString().toLower();
        return !text.isEmpty() && text != QLatin1String("0") && text != QLatin1String("false");
    }
    case QVariant::Invalid:
        return false;
    default:
        return value.toDouble() != 0.0;
    }
}

bool sizeAllowed(int width, int height)
{
    return width > 0 && height > 0 && width <= MAX_SIDE && height <= MAX_SIDE
        && qint64(width) * height <= MAX_PIXELS;
}

}

JsonSpriteSheet::JsonSpriteSheet(QString fileName)
{
    setSpriteSheetFile(fileName);
}

void JsonSpriteSheet::clear()
{
    sheet = QImage();
    sheetImageFileName.clear();
    sheetFileName.clear();
    framePixmaps.clear();
}

bool JsonSpriteSheet::isEmpty() const
{
    return framePixmaps.isEmpty() || sheet.isNull();
}

void JsonSpriteSheet::setSpriteSheetFile(QString fileName)
{
    clear();
    const QVariantMap root = Json::fromFile(fileName);
    const QVariantMap frameObject = root.value(QStringLiteral("frames")).toMap();
    const QVariantList frameList =
        frameObject.isEmpty() ? root.value(QStringLiteral("frames")).toList() : QVariantList();
    if (frameObject.isEmpty() && frameList.isEmpty())
        return;
    const QVariantMap meta = root.value(QStringLiteral("meta")).toMap();
    if (meta.isEmpty())
        return;

    // The sheet image lies in the description's folder and must stay there.
    const QString folder = QDir::cleanPath(QFileInfo(fileName).path());
    const QString image = meta.value(QStringLiteral("image")).toString();
    const QString imagePath = QDir::cleanPath(folder + QLatin1Char('/') + image);
    if (image.isEmpty() || QDir::isAbsolutePath(image) || image.contains(QLatin1Char('\\'))
        || !imagePath.startsWith(folder + QLatin1Char('/')))
        return;
    sheetFileName = fileName;
    sheetImageFileName = imagePath;

    QImageReader reader(imagePath);
    reader.setDecideFormatFromContent(true);
    sheet = reader.read();
    if (sheet.isNull())
        return;

    if (!frameObject.isEmpty()) {
        for (auto it = frameObject.constBegin(); it != frameObject.constEnd(); ++it)
            framePixmaps.insert(it.key(), pixmapFromJsonFrame(frameFromJson(it.value().toMap())));
    } else {
        for (const QVariant& value : frameList) {
            const QVariantMap entry = value.toMap();
            framePixmaps.insert(entry.value(QStringLiteral("filename")).toString(),
                                pixmapFromJsonFrame(frameFromJson(entry)));
        }
    }
}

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
    if (sheet.isNull() || !sizeAllowed(frame.frameWidth, frame.frameHeight)
        || !sizeAllowed(frame.sourceWidth, frame.sourceHeight))
        return QPixmap();
    QImage canvas(frame.sourceWidth, frame.sourceHeight, QImage::Format_ARGB32);
    canvas.fill(Qt::transparent);

    QImage cut;
    if (frame.rotated) {
        // Stored a quarter turn clockwise: turn it back.
        cut = sheet.copy(frame.frameX, frame.frameY, frame.frameHeight, frame.frameWidth)
                  .transformed(QTransform().rotate(-90), Qt::FastTransformation);
    } else {
        cut = sheet.copy(frame.frameX, frame.frameY, frame.frameWidth, frame.frameHeight);
    }
    QPainter painter(&canvas);
    painter.drawImage(QPoint(frame.spriteSourceX, frame.spriteSourceY), cut);
    painter.end();
    return QPixmap::fromImage(canvas);
}

QPixmap JsonSpriteSheet::pixmapFromFileName(const QString& frameName) const
{
    return framePixmaps.value(frameName);
}
