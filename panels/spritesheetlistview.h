#ifndef SPRITESHEETLISTVIEW_H
#define SPRITESHEETLISTVIEW_H

#include <QIcon>
#include <QPointer>
#include <QTreeView>

class FileViewEditor;
class ImageReplacementTarget;
class KelxData;
class QLabel;
class QMenu;
class QStandardItem;
class QStandardItemModel;
class QTimer;

// The frames of one loaded sprite sheet, used like loose image files: dragged onto the
// canvas, given a default pivot, put on the selected sprite or imported as one sprite.
class SpriteSheetListView : public QTreeView
{
    Q_OBJECT
public:
    explicit SpriteSheetListView(QWidget* parent = nullptr);

    // The character-map editor the list serves in; null in the palette.
    ImageReplacementTarget* createCharacterMapDialog = nullptr;
    // The canvas sprite the last menu offered to change, by its scene-wide id; 0 for none.
    unsigned int readySprite = 0;
    FileViewEditor* fileViewEditor = nullptr;
    QLabel* dragLabel = nullptr;
    QTimer* fpsTimer = nullptr;
    QWidget* window = nullptr;
    QString spriteSheetFileName;
    int dragOffsetX = 0;
    int dragOffsetY = 0;
    int zoom = 50;
    QIcon folderIcon;
    QString lastFilePath;

    QStandardItemModel* model() const;
    KelxData* kelxData() const;
    void setZoom(int newZoom);
    bool isDirectory(const QModelIndex& index) const;
    // Whether the row is the ".." row, which stands for no frame.
    bool isParentRow(const QModelIndex& index) const;
    QString filePathFromIndex(const QModelIndex& index) const;
    QStandardItem* directory(const QString& path, bool create);
    // The context menu shown last; null once it closed.
    QMenu* lastMenu() const;

signals:
    void backToParentDirectoryDoubleClicked();
    void zoomChanged(int zoom);

public slots:
    void setSpriteSheet(QString newSpriteSheetFileName);
    void on_doubleClicked(QModelIndex index);
    void setZoomNoSignal(int newZoom);
    void onFps();
    void stopDrag();
    void replaceReadySprite();
    void openImportImagesDialog();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& options, const QModelIndex& index) const override;

private:
    QStandardItemModel* frames;
    QPointer<QMenu> menu;
};

#endif
