/*
 * Scales a watermark to the frame, places it by name and blends it over the pixels. Each frame
 * enters through paint, which runs prepare when the frame's size differs from the last one;
 * prepare in turn asks place for the corner. The scaled copy and its corner are kept for the
 * frames that follow, while the source stays untouched, so a new size is scaled from the full
 * image.
 */
#include "export/exportwatermark.h"

#include <QPainter>

ExportWatermark::ExportWatermark(const QImage& image, ExportSettings::WatermarkSize size, bool keepAspectRatio,
                                 const QString& positionName, double opacityPercent)
    : source(image), sizeMode(size), keepAspect(keepAspectRatio), position(positionName),
      opacity(opacityPercent / 100.0)
{
}

QPoint ExportWatermark::place(const QString& name, QSize frame, QSize mark)
{
    // Both differences are negative when the mark is larger than the frame, so it may start
    // outside: 100 - 160 = -60 gives x = -30 when centred.
    const int dx = frame.width() - mark.width();
    const int dy = frame.height() - mark.height();
    const auto half = [](int d) { return int(d * 0.5); };
    const int x = name.endsWith(QLatin1Char('l')) ? 0 : name.endsWith(QLatin1Char('r')) ? dx : half(dx);
    const bool top = name == QLatin1String("tl") || name == QLatin1String("t") || name == QLatin1String("tr");
    const bool bottom = name == QLatin1String("bl") || name == QLatin1String("b") || name == QLatin1String("br");
    // Without this test an unknown name that happens to end in l or r would go to a side instead
    // of the centre.
    const bool known = top || bottom || name == QLatin1String("l") || name == QLatin1String("r");
    if (!known)
        return QPoint(half(dx), half(dy));
    return QPoint(x, top ? 0 : bottom ? dy : half(dy));
}

void ExportWatermark::prepare(QSize frame)
{
    watermarkImage = source;
    const int w = watermarkImage.width(), h = watermarkImage.height();
    const bool larger = w > frame.width() || h > frame.height();
    const bool smaller = w < frame.width() || h < frame.height();
    bool scale = false;
    switch (sizeMode) {
    case ExportSettings::WatermarkKeep:
        break;
    case ExportSettings::WatermarkShrink:
        scale = larger;
        break;
    case ExportSettings::WatermarkExpand:
        scale = smaller;
        break;
    case ExportSettings::WatermarkShrinkOrExpand:
        scale = larger || smaller;
        break;
    }
    if (scale && !watermarkImage.isNull())
        watermarkImage = watermarkImage.scaled(frame, keepAspect ? Qt::KeepAspectRatio : Qt::IgnoreAspectRatio,
                                               Qt::FastTransformation);
    watermarkForWidth = frame.width();
    watermarkForHeight = frame.height();
    const QPoint at = place(position, frame, watermarkImage.size());
    watermarkX = at.x();
    watermarkY = at.y();
}

void ExportWatermark::paint(QImage* frame)
{
    if (!frame || frame->isNull() || source.isNull())
        return;
    // The remembered sizes start at -1, so the first frame never matches them.
    if (watermarkImage.isNull() || frame->width() != watermarkForWidth || frame->height() != watermarkForHeight)
        prepare(frame->size());
    if (watermarkImage.isNull())
        return;
    QPainter painter(frame);
    painter.setOpacity(opacity);
    painter.drawImage(QPoint(watermarkX, watermarkY), watermarkImage);
}
