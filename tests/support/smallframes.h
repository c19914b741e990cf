#ifndef SMALLFRAMES_H
#define SMALLFRAMES_H

#include "export/exportsettings.h"

// Small numbered frames of a box around the example's walker.
inline ExportSettings smallFrames()
{
    ExportSettings settings;
    settings.fileType = ExportSettings::NumberedPngs;
    settings.sourceMode = ExportSettings::CustomRect;
    settings.customRect = QRectF(-200, -400, 400, 500);
    settings.widthPercent = 10;
    settings.heightPercent = 10;
    return settings;
}

#endif
