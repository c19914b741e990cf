#ifndef PALETTEICONPROVIDER_H
#define PALETTEICONPROVIDER_H

#include "panels/thumbnailiconprovider.h"

// Thumbnails for the file palette: pictures shrunk to the largest zoom of the lists, loaded
// sprite sheets as their framed sheet image, everything else (and pictures a project would
// refuse) as the platform's small icon.
class PaletteIconProvider : public ThumbnailIconProvider
{
public:
    PaletteIconProvider();

    QIcon otherIcon(const QFileInfo& info) const override;
};

#endif
