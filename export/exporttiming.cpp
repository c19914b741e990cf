#include "export/exporttiming.h"

#include <QtMath>
#include <cmath>
#include <limits>

#include "document/sharedfunctions.h"

namespace {

int clampField(double value)
{
    if (!(value >= 1.0))
        return 1;
    if (value >= ExportTiming::MaximumField)
        return ExportTiming::MaximumField;
    return int(value);
}

}

ExportTiming::Frames ExportTiming::fromInterval(int length, int interval)
{
    Frames frames;
    frames.interval = clampField(interval);
    frames.fps = 1000.0 / frames.interval;
    frames.images = clampField(length / frames.interval);
    return frames;
}

ExportTiming::Frames ExportTiming::fromImages(int length, int images)
{
    Frames frames;
    frames.images = clampField(images);
    frames.interval = clampField(length / frames.images);
    frames.fps = 1000.0 / frames.interval;
    return frames;
}

ExportTiming::Frames ExportTiming::fromFps(int length, double fps)
{
    Frames frames;
    frames.fps = fps;
    // A tiny rate asks for an interval past the field's top, which takes the top.
    frames.interval = fps > 0.0 ? clampField(std::trunc(1000.0 / fps)) : 1;
    frames.images = clampField(length / frames.interval);
    return frames;
}

QString ExportTiming::leftoverText(int length, int interval)
{
    const int rest = interval > 0 ? length % interval : 0;
    return rest != 0 ? QStringLiteral("trimming ") + QString::number(rest) + QStringLiteral(" ms") : QString();
}

int ExportTiming::otherTiles(int tiles, int frames)
{
    if (tiles <= 0)
        return 0;
    return frames / tiles + (frames % tiles > 0 ? 1 : 0);
}

int ExportTiming::gifDelay(int startMs, int endMs)
{
    return std::max(0, qRound(endMs / 10.0) - qRound(startMs / 10.0));
}

QRectF ExportTiming::pixelSnapped(const QRectF& rect)
{
    const double left = std::floor(rect.left());
    const double top = std::floor(rect.top());
    return QRectF(left, top, std::ceil(rect.left() + rect.width()) - left + 1,
                  std::ceil(rect.top() + rect.height()) - top + 1);
}

QSize ExportTiming::renderedSize(const QRectF& target, bool pixelArt)
{
    const QRectF rect = pixelArt ? pixelSnapped(target) : target;
    const auto truncated = [](double value) {
        return std::isfinite(value) && value > 0 ? int(std::min(value, double(std::numeric_limits<int>::max()))) : 0;
    };
    return QSize(truncated(rect.width()), truncated(rect.height()));
}

bool ExportTiming::imageSizeFits(qint64 width, qint64 height, QString* why)
{
    // The painter works in 16-bit device coordinates, and an image's bytes must fit an int.
    const qint64 side = 32767;
    const bool fits = width > 0 && height > 0 && width <= side && height <= side
        && width * height * 4 <= std::numeric_limits<int>::max();
    if (!fits && why)
        *why = QStringLiteral("An image of %1 x %2 pixels is too large to make.").arg(width).arg(height);
    return fits;
}

QString ExportTiming::safeNamePart(const QString& name)
{
    QString safe;
    safe.reserve(name.size());
    for (const QChar c : name)
        safe += (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            ? QLatin1Char('_') : c;
    safe.replace(QStringLiteral(".."), QStringLiteral("__"));
    return safe;
}

QString ExportTiming::frameFileName(const QString& base, int frame)
{
    return base + paddedNumber(frame, 3, QStringLiteral("_")) + QStringLiteral(".png");
}
