#ifndef PALETTEVIEWICONPROVIDER_H
#define PALETTEVIEWICONPROVIDER_H

#include "panels/thumbnailiconprovider.h"

// Palette previews: each image drawn over its folder's "_bg.png" when there is
// one; entries that are not images get the small stock icon. Previews are
// thumbnails made when their rows show.
class PaletteViewIconProvider : public ThumbnailIconProvider
{
public:
    PaletteViewIconProvider();
    ~PaletteViewIconProvider() override;

    // A picture over the image limits is refused here, once per listing, with its message.
    QIcon icon(const QFileInfo& info) const override;
    using QFileIconProvider::icon;

    // The preview of a palette image: on a worker thread, nothing decoded past thumbnail size.
    static QImage preview(const QString& path);
};

#endif
