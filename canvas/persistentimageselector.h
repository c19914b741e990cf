#ifndef PERSISTENTIMAGESELECTOR_H
#define PERSISTENTIMAGESELECTOR_H

#include <QTableWidget>
#include <QVector>

#include "model/address.h"
#include "panels/thumbnailcache.h"

class BoneInheritanceSelector;
class File;
class ImageStripSourceForm;
class KelvaneCanvasScene;
class KelxData;
class ObjectGraphicsProxy;
class QGraphicsProxyWidget;
class QTimer;

// A strip of thumbnails under a sprite on the canvas: hovering one shows it
// on the sprite, releasing the button keeps the image shown as one undo step
// and the strip fades out. Lists the images of the sprite's folder or the
// ones its object already uses. Hidden, never deleted, between openings.
class PersistentImageSelector : public QTableWidget
{
    Q_OBJECT
public:
    explicit PersistentImageSelector(QWidget* parent = nullptr);

    void setup(KelvaneCanvasScene* scene, QGraphicsProxyWidget* proxy, BoneInheritanceSelector* inheritance);
    void populate(ObjectGraphicsProxy* item, int x, int y, bool refill);
    void repopulate();
    void initiateSelfDestruct(bool commit);
    // Hides the strip; an image previewed but not kept is taken back off the item.
    void fakeDestroy();

    bool hasMoreFiles();
    bool hasMorePersistents();
    void addFilesFromFolderToUniqueImages();
    void populateWithFiles();
    void populateWithPersistents();

    // The item the strip is open for, while it lives.
    ObjectGraphicsProxy* objectItem() const;
    // Has the cells' thumbnails made by maker from now on, in place of reading the pictures.
    void setThumbnailMaker(ThumbnailCache::Maker maker);
    ThumbnailCache* thumbnailCache() const { return thumbnails; }

    double popupX = 0.0;
    double popupY = 0.0;
    QVector<QString> uniqueImages;
    QTimer* checkTimer = nullptr;
    ImageStripSourceForm* sourceForm = nullptr;
    bool selfDestructing = false;
    double fadeOpacity = 0.6;
    int source = 0;
    QString startFilePath;
    QGraphicsProxyWidget* proxyWidget = nullptr;

public slots:
    void setCell(int row, int column);
    void checkForMouseOut();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    static KelvaneCanvasScene* canvas();
    static KelxData* document();
    // The project's file for a full path (or a sheet frame's name), added when it loads but is not listed.
    static File* fileForEntry(const QString& entry);
    // Shows the entry's image on the item without touching its key.
    void show(ObjectGraphicsProxy* item, const QString& entry);
    void fitAndPlace();
    // Whether the pointer lies over the strip, through the scene's first view.
    bool pointerInside() const;
    void hideInheritancePopup();
    // The folder part of the starting image's path, with its "/".
    QString startFolder() const;
    QVector<QString> persistentPaths(int enough);
    // Fills the column's cell with its entry's thumbnail, or asks the cache for it. False when
    // the column was dropped, its entry being no picture.
    bool fillCell(int column);
    // A thumbnail the cache made or threw away: its cell is filled, dropped or asked again.
    void thumbnailReady(const QString& path);
    void dropColumn(int column);

    Address item;
    // Thumbnails of the folder's pictures, made on workers.
    ThumbnailCache* thumbnails = nullptr;
};

#endif
