#ifndef PALETTEVIEWICONPROVIDER_H
#define PALETTEVIEWICONPROVIDER_H

#include "panels/thumbnailiconprovider.h"

// Palette previews: each image drawn over its folder's "_bg.png" when there is
// one; entries that are not images get the small stock icon. Previews are
// thumbnails made when their rows show. The file model asks for icons on the
// window's thread, for every file of every listing: they come from the name
// alone, and a picture over the image limits shows the small icon once its
// preview is refused.
class PaletteViewIconProvider : public ThumbnailIconProvider
{
public:
    PaletteViewIconProvider();
    ~PaletteViewIconProvider() override;

    // The preview of a palette image: on a worker thread, nothing decoded past thumbnail
    // size. A picture over the image limits is refused with its message.
    static QImage preview(const QString& path, const std::atomic<bool>* cancelled = nullptr);
};

#endif
