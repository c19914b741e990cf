#ifndef EXPORTWATERMARK_H
#define EXPORTWATERMARK_H

#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>

#include "export/exportsettings.h"

// The watermark drawn over every exported frame: prepared (scaled and placed) for a frame
// size the first time a frame of that size comes, and again whenever the size changes.
class ExportWatermark
{
public:
    ExportWatermark() = default;
    ExportWatermark(const QImage& image, ExportSettings::WatermarkSize size, bool keepAspect,
                    const QString& position, double opacityPercent);

    // Draws the watermark onto the frame; nothing without an image.
    void paint(QImage* frame);

    // Where the prepared watermark goes and how large it is, for the last frame size.
    QPoint corner() const { return QPoint(watermarkX, watermarkY); }
    QSize preparedSize() const { return watermarkImage.size(); }

    // The top-left corner of a mark on a frame at a position name ("tl" ... "br"); any
    // other name centres it.
    static QPoint place(const QString& position, QSize frame, QSize mark);

private:
    void prepare(QSize frame);

    QImage source;
    ExportSettings::WatermarkSize sizeMode = ExportSettings::WatermarkKeep;
    bool keepAspect = true;
    QString position;
    double opacity = 1.0;

    QImage watermarkImage;
    int watermarkForWidth = -1;
    int watermarkForHeight = -1;
    int watermarkX = 0;
    int watermarkY = 0;
};

#endif
