/*
 * Answers the decoration role of a file listing from a thumbnail cache. Looking up and loading are
 * kept apart: data() only reads what the cache holds, rowShown() requests what is missing, and the
 * cache's ready signal reaches thumbnailReady(), which has the views ask data() again. All of it
 * hangs on one provider pointer that may be null, and pictures are then left to the base class.
 */
#include "panels/thumbnailfilemodel.h"

#include "panels/thumbnailiconprovider.h"

ThumbnailFileModel::ThumbnailFileModel(QObject* parent) : QFileSystemModel(parent)
{
    // A file replaced by one of the same size and time is no change to the model: the
    // cache judges the files of every folder listed again.
    connect(this, &QFileSystemModel::directoryLoaded, this, &ThumbnailFileModel::folderListed);
}

void ThumbnailFileModel::setThumbnailProvider(ThumbnailIconProvider* provider)
{
    // The old cache can live on with its provider, so its signals are cut before the pointer
    // changes.
    if (thumbnails)
        disconnect(thumbnails->cache(), nullptr, this, nullptr);
    thumbnails = provider;
    setIconProvider(provider);
    if (provider)
        connect(provider->cache(), &ThumbnailCache::ready, this, &ThumbnailFileModel::thumbnailReady);
}

QVariant ThumbnailFileModel::data(const QModelIndex& index, int role) const
{
    if (role == Qt::DecorationRole && index.column() == 0 && thumbnails) {
        QIcon icon;
        switch (thumbnails->cache()->find(filePath(index), &icon)) {
        case ThumbnailCache::Ready:
            return icon;
        case ThumbnailCache::NoThumbnail:
            return thumbnails->otherIcon(fileInfo(index));
        case ThumbnailCache::Missing:
            // The base class answers instead, with the icon of the provider given to
            // setIconProvider().
            break;
        }
    }
    return QFileSystemModel::data(index, role);
}

void ThumbnailFileModel::rowShown(const QModelIndex& index) const
{
    if (!thumbnails || !index.isValid() || index.model() != this)
        return;
    const QModelIndex first = index.siblingAtColumn(0);
    const QFileInfo info = fileInfo(first);
    const QString path = filePath(first);
    // Only Missing leads to a request, so repainting a row already Ready or known to have
    // NoThumbnail asks for no new work.
    if (thumbnails->wantsThumbnail(info) && thumbnails->cache()->find(path, nullptr) == ThumbnailCache::Missing)
        thumbnails->cache()->request(path);
}

void ThumbnailFileModel::folderListed(const QString& folder)
{
    if (thumbnails)
        thumbnails->cache()->recheck(folder);
}

void ThumbnailFileModel::thumbnailReady(const QString& path)
{
    // The path may have left the model while its thumbnail was being made; the index is then
    // invalid and no row is updated.
    const QModelIndex row = index(path);
    if (row.isValid())
        emit dataChanged(row, row, {Qt::DecorationRole});
}
