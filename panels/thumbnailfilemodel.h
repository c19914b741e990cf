#ifndef THUMBNAILFILEMODEL_H
#define THUMBNAILFILEMODEL_H

#include <QFileSystemModel>

class ThumbnailIconProvider;

// A folder listing whose pictures show thumbnails made off the main thread: a row shows
// its provider's placeholder until the view paints it and its thumbnail is made, then
// the row is updated.
class ThumbnailFileModel : public QFileSystemModel
{
    Q_OBJECT
public:
    explicit ThumbnailFileModel(QObject* parent = nullptr);

    // The provider stays the caller's; it must outlive the model.
    void setThumbnailProvider(ThumbnailIconProvider* provider);
    ThumbnailIconProvider* thumbnailProvider() const { return thumbnails; }
    // A view paints the row: its thumbnail is made if it is not held.
    void rowShown(const QModelIndex& index) const;

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    void thumbnailReady(const QString& path);
    void folderListed(const QString& folder);

    ThumbnailIconProvider* thumbnails = nullptr;
};

#endif
