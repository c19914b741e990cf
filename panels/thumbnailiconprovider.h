#ifndef THUMBNAILICONPROVIDER_H
#define THUMBNAILICONPROVIDER_H

#include <QFileIconProvider>

#include <memory>

#include "panels/thumbnailcache.h"

// Icons for a file list that never decode a picture on the caller's thread: a file
// named like a picture gets a plain placeholder, the cache makes its thumbnail on a
// worker when its row is shown (ThumbnailFileModel asks), anything else gets the
// platform's small icon. Qt 5.15 asks for icons on the window's thread only; an icon
// asked on another thread must still read nothing the window's thread writes.
class ThumbnailIconProvider : public QFileIconProvider
{
public:
    static const int ThumbnailSide = 200;

    explicit ThumbnailIconProvider(ThumbnailCache::Maker maker);
    ~ThumbnailIconProvider() override;

    QIcon icon(const QFileInfo& info) const override;
    using QFileIconProvider::icon;

    ThumbnailCache* cache() const { return thumbnails.get(); }
    // Whether the file is one to make a thumbnail of: a file with a picture's suffix.
    virtual bool wantsThumbnail(const QFileInfo& info) const;
    // The icon of a file without a thumbnail.
    virtual QIcon otherIcon(const QFileInfo& info) const;
    // The platform's icon for the file at 16 x 16, so it does not grow with the zoom.
    QIcon smallIcon(const QFileInfo& info) const;

private:
    QIcon placeholder;
    std::unique_ptr<ThumbnailCache> thumbnails;
};

#endif
