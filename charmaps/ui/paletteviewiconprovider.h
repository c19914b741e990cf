#ifndef PALETTEVIEWICONPROVIDER_H
#define PALETTEVIEWICONPROVIDER_H

#include <QFileIconProvider>

// Palette previews: each image drawn over its folder's "_bg.png" when there is
// one; entries that are not images get the small stock icon.
class PaletteViewIconProvider : public QFileIconProvider
{
public:
    ~PaletteViewIconProvider() override;
    QIcon icon(const QFileInfo& info) const override;
    using QFileIconProvider::icon;
};

#endif
