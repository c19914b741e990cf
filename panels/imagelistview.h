#ifndef IMAGELISTVIEW_H
#define IMAGELISTVIEW_H

#include <QPersistentModelIndex>
#include <QPointer>
#include <QTreeView>

#include <functional>

class DragPicture;
class File;
class FileViewEditor;
class ImageReplacementTarget;
class KelxData;
class QMenu;

// A palette list of images (the project folder, the frames of a sprite sheet): rows drag
// onto the canvas as images, zoom with Control and the wheel, and a row's context menu puts
// its image on the selected sprite or imports the selected images as one object.
class ImageListView : public QTreeView
{
    Q_OBJECT
public:
    explicit ImageListView(QWidget* parent = nullptr);

    // Sets the icon size, 16 to 200, and reports it.
    void setZoom(int newZoom);
    // Whether a dragged image becomes a sprite: the palette's "Drag new items as" reads "sprites".
    bool dropsAsSprite() const;
    // The context menu shown last; null once it closed.
    QMenu* lastMenu() const;

    // The character-map editor the list serves in; null in the palette.
    ImageReplacementTarget* createCharacterMapDialog = nullptr;
    // The path of the row the last menu was shown for.
    QString lastFilePath;
    // The canvas sprite the last menu offered to change, by its scene-wide id; 0 for none.
    unsigned int readySprite = 0;
    FileViewEditor* fileViewEditor = nullptr;
    DragPicture* dragPicture = nullptr;
    // The main window; null in the character-map editor.
    QWidget* window = nullptr;
    int zoom = 50;

signals:
    void zoomChanged(int zoom);

public slots:
    void setZoomNoSignal(int newZoom);
    void onFps();
    virtual void stopDrag();
    void replaceReadySprite();
    void openImportImagesDialog();

protected:
    // The project the rows belong to.
    virtual KelxData* shownDocument() const = 0;
    // The project path of a row's image; empty for a row with none to offer.
    virtual QString rowPath(const QModelIndex& index) const = 0;
    // Whether a row stands for a folder rather than an image.
    virtual bool isFolderRow(const QModelIndex& index) const = 0;
    // The picture a row drags, and its file; a null picture drags nothing.
    virtual QPixmap dragSource(const QModelIndex& index, File** file) const = 0;

    // Shows the row's menu at globalPos for the image at path.
    void showImageMenu(const QString& path, File* file, QPoint globalPos);
    // Opens the default-pivot editor of file, placed by where(editor), and waits for it.
    void editFile(QWidget* parent, File* file, QPoint at, const std::function<QPoint(const QWidget*)>& where);

    bool viewportEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& options, const QModelIndex& index) const override;

private:
    QPointer<QMenu> menu;
    // The row the left button went down on, while it is held: the drag takes that row's
    // image, wherever the pointer is by the time the list sees it move.
    QPersistentModelIndex pressedRow;
};

#endif
