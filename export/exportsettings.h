#ifndef EXPORTSETTINGS_H
#define EXPORTSETTINGS_H

#include <QImage>
#include <QRectF>
#include <QString>

// What an image export writes: the output kind, which frames, the source box, the scale,
// the background and the watermark. The export dialog fills it from its form; other
// callers start from the defaults.
struct ExportSettings
{
    enum FileType { NumberedPngs, SpriteSheet, Gif };
    // Where every frame's source rectangle comes from.
    enum SourceMode { CustomRect, TrimToEachFrame, TrimToAnimation, AnimationPreset, TrimToEntity, TrimToAllEntities };
    // Which sheet dimension a batch fixes; the other follows each animation's frame count.
    enum SheetFixed { FixedNone, FixedColumns, FixedRows };
    enum WatermarkSize { WatermarkKeep, WatermarkShrink, WatermarkExpand, WatermarkShrinkOrExpand };

    FileType fileType = NumberedPngs;
    bool keyframesOnly = false;
    // Outside a batch: the step between frames and the most frames taken.
    int interval = 16;
    int frameCount = 62;
    int columns = 1;
    int rows = 1;
    SheetFixed batchFixed = FixedColumns;
    SourceMode sourceMode = TrimToAnimation;
    // The rectangle of the custom mode, in scene coordinates.
    QRectF customRect;
    double widthPercent = 100.0;
    double heightPercent = 100.0;
    // Fill with the canvas view's background colour; transparent otherwise.
    bool fillBackground = false;

    bool watermark = false;
    QImage watermarkImage;
    double watermarkOpacity = 100.0; // per cent
    QString watermarkPosition = QStringLiteral("m");
    WatermarkSize watermarkSize = WatermarkKeep;
    bool watermarkKeepAspect = true;
};

#endif
