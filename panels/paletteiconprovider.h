#ifndef PALETTEICONPROVIDER_H
#define PALETTEICONPROVIDER_H

#include <QFileIconProvider>

// Thumbnails for the file palette: pictures shrunk to the largest zoom of the lists, loaded
// sprite sheets as their framed sheet image, everything else (and pictures a project would
// refuse) as the platform's small icon.
class PaletteIconProvider : public QFileIconProvider
{
public:
    static const int ThumbnailSide = 200;

    QIcon icon(const QFileInfo& info) const override;
    using QFileIconProvider::icon;
};

#endif
