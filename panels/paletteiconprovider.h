#ifndef PALETTEICONPROVIDER_H
#define PALETTEICONPROVIDER_H

#include <QFileIconProvider>

// Thumbnails for the file palette: pictures as themselves, loaded sprite sheets as their
// framed sheet image, everything else as the platform's small icon.
class PaletteIconProvider : public QFileIconProvider
{
public:
    QIcon icon(const QFileInfo& info) const override;
    using QFileIconProvider::icon;
};

#endif
